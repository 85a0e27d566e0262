#!/bin/sh
# Checks an installed tree (a prefix holding bin/ and share/, unpacked or staged anywhere) and plays
# level 1 headless from it, run from elsewhere with no asset override: the game must find its assets
# under <prefix>/share. Then removes the installed level 1 and expects the run refused (exit 2), which
# shows the checkout's assets were not used. Changes the tree; give it a throwaway copy.
set -eu
root=$1
game=$root/bin/spanfolk-bridges
share=$root/share/spanfolk-bridges
for f in "$game" "$share/Scenes/build.json" "$share/Solutions/Level1.json" \
         "$root/share/applications/com.spanfolk.bridges.desktop" \
         "$root/share/icons/hicolor/scalable/apps/com.spanfolk.bridges.svg" \
         "$root/share/metainfo/com.spanfolk.bridges.metainfo.xml"; do
  [ -e "$f" ] || { echo "FAILED: the installed tree has no $f"; exit 1; }
done
# Secrets and local settings of the checkout never ship.
if find "$share" -name 'settings.local.json' -o -name 'secrets.json' | grep -q .; then
  echo "FAILED: a local settings or secrets file was installed"; exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
cd /
line=$(env -u SPANFOLK_ASSETS "$game" --headless --level 1 --solution "$share/Solutions/Level1.json" 2>"$log") || {
  cat "$log"; echo "$line"; echo "FAILED: level 1 was not won from the installed tree"; exit 1; }
echo "$line"
case "$line" in *'"won":true'*) ;; *) echo "FAILED: no win in the line"; exit 1 ;; esac
rm "$share/Resources/Level/Level1.json"
status=0
env -u SPANFOLK_ASSETS "$game" --headless --level 1 >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "FAILED: exit $status without the installed level 1 (the checkout's assets were used?)"; exit 1; }
