#!/bin/sh
# Validates a shipped desktop entry or AppStream metainfo file with the desktop's own checker:
#   validate_desktop_files.sh desktop FILE   (desktop-file-validate; a warning fails too)
#   validate_desktop_files.sh metainfo FILE  (appstreamcli validate, offline, pedantic)
# Exit 77 (skipped) with a message when the checker is not installed.
set -u
kind=$1
file=$2
case "$kind" in
  desktop) tool=desktop-file-validate package=desktop-file-utils ;;
  metainfo) tool=appstreamcli package=appstream ;;
  *) echo "FAILED: unknown kind $kind (desktop or metainfo)"; exit 2 ;;
esac
if ! command -v "$tool" >/dev/null 2>&1; then
  echo "SKIPPED: $tool is missing (install $package) - ${file##*/} not validated"
  exit 77
fi
[ -f "$file" ] || { echo "FAILED: no $file"; exit 1; }
if [ "$kind" = desktop ]; then
  out=$(desktop-file-validate "$file" 2>&1)
  status=$?
  [ -n "$out" ] && echo "$out"
  # It exits 0 on warnings; a shipped entry has none.
  if [ "$status" -ne 0 ] || printf '%s\n' "$out" | grep -qi 'error\|warning'; then
    echo "FAILED: ${file##*/} does not validate"
    exit 1
  fi
else
  appstreamcli validate --no-net --pedantic "$file" || { echo "FAILED: ${file##*/} does not validate"; exit 1; }
fi
echo "OK: ${file##*/} validates"
