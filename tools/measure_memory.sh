#!/bin/sh
# Peak memory (VmHWM, as /usr/bin/time -v reports it) of the game in a real window under Xvfb: the home
# screen and levels 1-10, each left running for a few seconds, repeated; prints the median per target.
#   tools/measure_memory.sh [BINARY] [DISPLAY] [SECONDS] [REPEATS]
# Defaults: build/spanfolk-bridges, :72, 6 seconds, 3 repeats. Starts Xvfb on DISPLAY when none answers
# there (a 1080x1400 screen, so the 720x1280 window fits unscaled) and stops it afterwards.
set -u
bin=${1:-build/spanfolk-bridges}
display=${2:-:72}
seconds=${3:-6}
repeats=${4:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT

if ! DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; then
  Xvfb "$display" -screen 0 1080x1400x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
fi

# A player record past level 1, so the plain launch goes splash -> home rather than into level 1.
"$bin" --headless --level 1 --solution "$(dirname "$0")/../assets/Solutions/Level1.json" --data "$work/home" >/dev/null 2>&1

peak() {  # peak resident kB of one run of the game with the given arguments
  /usr/bin/time -v -o "$work/time" timeout -s TERM "$seconds" env DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-}" \
    "$bin" "$@" >/dev/null 2>"$work/err"
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time"
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

printf "%-8s %s\n" target "peak MB (median of $repeats; runs in kB)"
for target in home 1 2 3 4 5 6 7 8 9 10; do
  runs=""
  for r in $(seq "$repeats"); do
    if [ "$target" = home ]; then kb=$(peak --data "$work/home"); else kb=$(peak --level "$target"); fi
    runs="$runs $kb"
  done
  med=$(for k in $runs; do echo "$k"; done | median)
  printf "%-8s %s (%s)\n" "$target" "$(awk -v k="$med" 'BEGIN {printf "%.1f", k / 1024}')" "$(echo $runs)"
done
echo "load: $(uptime | sed 's/.*load average/load average/')"
