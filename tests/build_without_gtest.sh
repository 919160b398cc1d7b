#!/usr/bin/env bash
# Configures and builds the program the way the README's first command does,
# on a machine without GoogleTest: the build must succeed, say once that the
# tests are left out, print no warning, and give a working rdk14.
# Usage: build_without_gtest.sh CMAKE SOURCE_DIR CXX_COMPILER
set -euo pipefail
cmake=$1 source_dir=$2 compiler=$3
source "$(dirname "$0")/scratch_folder.sh"

"$cmake" -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  >"$work/configure.log" 2>&1 || fail "configure failed:" "$work/configure.log"
messages=$(grep -c 'GoogleTest' "$work/configure.log" || true)
[ "$messages" = 1 ] || fail "expected one configure message about GoogleTest, got $messages:" \
  "$work/configure.log"
! grep -q 'CMake Warning' "$work/configure.log" || fail "configure warned:" "$work/configure.log"

"$cmake" --build "$work/build" -j4 >"$work/build.log" 2>&1 || fail "build failed:" "$work/build.log"
! grep -qi 'warning' "$work/build.log" || fail "the build printed warnings:" "$work/build.log"
[ ! -e "$work/build/tests" ] || fail "tests were configured without GoogleTest"

# Words without a switch: the usage text on standard error, exit code 2.
status=0
usage=$("$work/build/rdk14" help 2>&1) || status=$?
[ "$status" = 2 ] || fail "rdk14 help exited with $status"
grep -q 'Type RDK14 /C for color' <<<"$usage" || fail "rdk14 help printed: $usage"
