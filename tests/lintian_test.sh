#!/usr/bin/env bash
# Runs lintian on the package the package test made: it must report no
# error and no warning (the tags lintian prints, whatever they are, are
# shown).
# Usage: lintian_test.sh DEB
set -uo pipefail
deb=$1
command -v lintian >/dev/null || { echo "skipped: lintian is not installed"; exit 77; }
[ -f "$deb" ] || { echo "skipped: no package (the package test was skipped)"; exit 77; }
source "$(dirname "$0")/scratch_folder.sh"
# lintian leaves caches of its own under $TMPDIR: they go with the scratch
# folder. It warns when run as root, which CI is; that line is no finding.
report=$work/report
TMPDIR=$work lintian --info "$deb" >"$report" 2>&1
status=$?
grep -v '^running with root privileges' "$report"
if grep -q '^[EW]: ' "$report"; then
  echo "lintian reports errors or warnings"
  exit 1
fi
[ "$status" = 0 ] || { echo "lintian failed (status $status)"; exit 1; }
echo "lintian: no error, no warning"
