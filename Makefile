# The two commands of the README: `make play` and `make test`.
BUILD_DIR ?= build
# The second test tree: AddressSanitizer and UndefinedBehaviorSanitizer, any report fails the test.
SANITIZE_DIR ?= build-asan
JOBS ?= $(shell nproc)
PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
  nlohmann-json3-dev libglm-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev libbox2d-dev \
  libpugixml-dev libtweeny-dev libcpp-httplib-dev libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev \
  libsdl2-mixer-dev libimgui-dev libfontconfig-dev fonts-dejavu-core ca-certificates xvfb xdotool libx11-dev \
  libwebp-dev dpkg-dev desktop-file-utils appstream
# Where `make install` puts the game.
PREFIX ?= /usr/local

.PHONY: deps configure build play test test-sanitize bench install package clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

play: build
	./$(BUILD_DIR)/spanfolk-bridges $(ARGS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-sanitize

test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DSPANFOLK_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench_*; do echo "== $$b"; $$b; done

# The executable, its assets, the desktop entry, icon and metainfo under $(PREFIX) (DESTDIR honoured).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# A .deb in $(BUILD_DIR), installing under /usr.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
