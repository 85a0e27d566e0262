#!/bin/sh
# Builds the .deb once from the finished build tree (no rebuild), unpacks it into a temporary root and
# plays level 1 headless from there; the shipped desktop entry and metainfo must validate.
# Exit 77 (skipped) when the Debian packaging tools are missing.
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is missing (install dpkg-dev) - the .deb cannot be built here"
    exit 77
  fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAILED: cpack could not build the .deb"
  exit 1
fi
deb=$(ls "$tmp"/out/*.deb)
echo "== $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Depends
echo "== files"
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | grep -v '/share/spanfolk-bridges/' || true
echo "   + $(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | grep -c '/share/spanfolk-bridges/') asset files under usr/share/spanfolk-bridges"

depends=$(dpkg-deb -f "$deb" Depends)
for need in libsdl2 libbox2d fonts-dejavu-core; do
  case "$depends" in *"$need"*) ;; *) echo "FAILED: Depends lacks $need: $depends"; exit 1 ;; esac
done

dpkg -x "$deb" "$tmp/root"
root=$tmp/root/usr
sh "$here/installed_tree_plays.sh" "$root"

# The files as the package ships them validate (each check skips itself without its tool).
for pair in "desktop $root/share/applications/com.spanfolk.bridges.desktop" \
            "metainfo $root/share/metainfo/com.spanfolk.bridges.metainfo.xml"; do
  status=0
  sh "$here/validate_desktop_files.sh" $pair || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit 1
done
echo "OK"
