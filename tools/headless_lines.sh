#!/bin/sh
# The headless outcome line of every shipped level played with its stored solution, one per line, in
# level order. With a file argument, compares against it instead and exits 1 on any difference: run it
# once before a change that must not alter play, keep the output, and again after.
#   tools/headless_lines.sh [BINARY] > lines.txt
#   tools/headless_lines.sh [BINARY] lines.txt
set -u
root=$(dirname "$0")/..
bin=${1:-build/spanfolk-bridges}
expected=${2:-}
lines() {
  for sol in $(ls "$root"/assets/Solutions/Level*.json | sed 's/.*Level\([0-9]*\)\.json/\1/' | sort -n); do
    line=$("$bin" --headless --level "$sol" --solution "$root/assets/Solutions/Level$sol.json" 2>/dev/null)
    echo "$line exit=$?"
  done
}
if [ -z "$expected" ]; then
  lines
  exit 0
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
lines >"$out"
if diff -u "$expected" "$out"; then
  echo "headless lines identical ($(wc -l <"$out") levels)" >&2
else
  echo "headless lines differ" >&2
  exit 1
fi
