#!/bin/sh
# One PNG sheet of every shipped level's building phase as the player first sees it, drawn by the
# game's own headless screenshots at 720 x 1280 and laid out by build/contact_sheet.
#   tools/contact_sheet.sh [OUT.png] [BUILD_DIR] [COLUMNS]
# Defaults: BUILD_DIR/test-output/contact_sheet.png, build, 8. The levels are the
# assets/Resources/Level/LevelN.json files, in level order; SPANFOLK_CONTACT_AT (default 6) is the game
# time of each screenshot in seconds (by 6 s a boss level's introduction glide is over).
# SPANFOLK_CONTACT_STAGES=1 draws every stage instead: the level's stored solution (assets/Solutions)
# is played to each stage and the tile is the moment that stage's building phase opens, one tile a
# stage, levels in order (a level without a stored solution shows its first stage only).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$here/build}
out=${1:-$build/test-output/contact_sheet.png}
columns=${3:-8}
at=${SPANFOLK_CONTACT_AT:-6}
stages=${SPANFOLK_CONTACT_STAGES:-0}
game=$build/spanfolk-bridges
sheet=$build/contact_sheet
for tool in "$game" "$sheet"; do
  if [ ! -x "$tool" ]; then
    echo "contact_sheet.sh: $tool is not built (cmake --build $build --target spanfolk-bridges contact_sheet)" >&2
    exit 2
  fi
done
shots=$(mktemp -d "${TMPDIR:-/tmp}/contact-sheet-XXXXXX") || exit 2
trap 'rm -rf "$shots"' EXIT
levels=$(ls "$here/assets/Resources/Level" | sed -n 's/^Level\([0-9][0-9]*\)\.json$/\1/p' | sort -n)
if [ -z "$levels" ]; then
  echo "contact_sheet.sh: no levels under $here/assets/Resources/Level" >&2
  exit 2
fi
failed=0
set --
shoot() {  # shoot N AT PNG [solution arguments...]
  n=$1 when=$2 png=$3
  shift 3
  # Unbuilt, the level is lost (status 1): only bad input (2) or a missing picture is a fault.
  "$game" --headless --level "$n" "$@" --screenshot "$png" --at "$when" --size 720x1280 >/dev/null 2>"$png.log"
  rc=$?
  if [ $rc -ge 2 ] || [ ! -s "$png" ]; then
    # A level that cannot be played still gets its (blank) tile, so the sheet keeps level order.
    echo "contact_sheet.sh: level $n at $when s: $(tail -n 1 "$png.log")" >&2
    failed=1
  fi
}
for n in $levels; do
  solution=$here/assets/Solutions/Level$n.json
  if [ "$stages" = 1 ] && [ -f "$solution" ]; then
    # One play names the moment each stage opens for building; each tile replays up to its moment.
    times=$("$game" --headless --level "$n" --solution "$solution" 2>&1 >/dev/null |
      sed -n 's/.*Headless: stage \([0-9][0-9]*\) ready for building at \([0-9.][0-9.]*\) s.*/\1 \2/p')
    if [ -z "$times" ]; then
      echo "contact_sheet.sh: level $n: its solution reached no stage" >&2
      failed=1
      set -- "$@" "$shots/Level$n-none.png"
      continue
    fi
    while read -r stage when; do
      png=$shots/Level$n-$stage.png
      shoot "$n" "$when" "$png" --solution "$solution"
      set -- "$@" "$png"
    done <<EOF
$times
EOF
  else
    png=$shots/Level$n.png
    shoot "$n" "$at" "$png"
    set -- "$@" "$png"
  fi
done
mkdir -p "$(dirname "$out")"
"$sheet" --columns "$columns" "$out" "$@" || failed=1
exit $failed
