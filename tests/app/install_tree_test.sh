#!/bin/sh
# Installs the finished build tree as `make install PREFIX=... DESTDIR=...` does (a prefix other than
# the default, staged under a temporary DESTDIR), then plays level 1 headless from the staged copy.
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
prefix=/opt/spanfolk-test
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! DESTDIR="$tmp/stage" cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAILED: cmake --install could not stage the game"
  exit 1
fi
# DESTDIR only stages: nothing may land under the real prefix.
[ ! -e "$prefix" ] || { echo "FAILED: $prefix exists outside the staging root"; exit 1; }
sh "$here/installed_tree_plays.sh" "$tmp/stage$prefix"
echo "OK"
