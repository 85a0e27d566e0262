#!/bin/sh
# Launch to first frame of the game in a window under Xvfb: the time from starting the process to its
# "first frame shown" line, median of REPEATS runs, for the plain launch (splash) and --level 1.
#   tools/measure_launch.sh [BINARY] [DISPLAY] [REPEATS]
# Defaults: build/spanfolk-bridges, :72, 7. Starts Xvfb on DISPLAY when none answers there.
set -u
bin=${1:-build/spanfolk-bridges}
display=${2:-:72}
repeats=${3:-7}
if ! DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; then
  Xvfb "$display" -screen 0 1080x1400x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  sleep 1
fi
DISPLAY=$display python3 - "$bin" "$repeats" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
binary, repeats = sys.argv[1], int(sys.argv[2])
def once(args):
    with tempfile.TemporaryDirectory() as data:
        start = time.monotonic()
        p = subprocess.Popen([binary, "--data", data] + args, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        shown = None
        for line in p.stderr:
            if "first frame shown" in line:
                shown = time.monotonic() - start
                break
        p.terminate()
        p.wait()
        return shown
for label, args in (("launch", []), ("--level 1", ["--level", "1"])):
    runs = [once(args) for _ in range(repeats)]
    ok = [r * 1000 for r in runs if r is not None]
    if not ok:
        print(f"{label:10s} no first frame"); continue
    print(f"{label:10s} median {statistics.median(ok):6.0f} ms  (runs: {' '.join(f'{r:.0f}' for r in ok)})")
print("load:", os.getloadavg())
PY
