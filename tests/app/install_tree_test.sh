#!/bin/sh
# Installs the finished build tree as `make install PREFIX=... DESTDIR=...` does (a prefix other than
# the default, staged under a temporary DESTDIR), then plays level 1 headless from the staged copy, run
# from elsewhere: the installed game must find its assets under <prefix>/share, not in the checkout.
set -eu
build=$(cd "$1" && pwd)
prefix=/opt/spanfolk-test
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! DESTDIR="$tmp/stage" cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAILED: cmake --install could not stage the game"
  exit 1
fi
root=$tmp/stage$prefix
game=$root/bin/spanfolk-bridges
share=$root/share/spanfolk-bridges
for f in "$game" "$share/Scenes/build.json" "$share/Solutions/Level1.json" \
         "$root/share/applications/com.spanfolk.bridges.desktop" \
         "$root/share/icons/hicolor/scalable/apps/com.spanfolk.bridges.svg" \
         "$root/share/metainfo/com.spanfolk.bridges.metainfo.xml"; do
  [ -e "$f" ] || { echo "FAILED: the install has no $f"; exit 1; }
done
# DESTDIR only stages: nothing may land under the real prefix.
[ ! -e "$prefix" ] || { echo "FAILED: $prefix exists outside the staging root"; exit 1; }
# Secrets and local settings of the checkout never ship.
if find "$share" -name 'settings.local.json' -o -name 'secrets.json' | grep -q .; then
  echo "FAILED: a local settings or secrets file was installed"; exit 1
fi

cd "$tmp"
line=$(env -u SPANFOLK_ASSETS "$game" --headless --level 1 --solution "$share/Solutions/Level1.json" 2>"$tmp/game.log") || {
  cat "$tmp/game.log"; echo "$line"; echo "FAILED: level 1 was not won from the installed tree"; exit 1; }
echo "$line"
case "$line" in *'"won":true'*) ;; *) echo "FAILED: no win in the line"; exit 1 ;; esac
# Without its level in the installed tree the same run is refused: the assets came from there.
rm "$share/Resources/Level/Level1.json"
status=0
env -u SPANFOLK_ASSETS "$game" --headless --level 1 >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "FAILED: exit $status without the installed level 1 (the checkout's assets were used?)"; exit 1; }
echo "OK"
