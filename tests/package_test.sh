#!/usr/bin/env bash
# Builds the Debian package as README says, unpacks it into a scratch root
# and checks what a user gets: every program runs, every manual page renders
# without a single warning, the help document, the completions, the
# changelog and the licence are where they belong. Then builds and packages
# the same source in a second folder: the programs and the package must come
# out byte for byte the same, with no folder of either build inside them,
# with nothing set by hand (SOURCE_DATE_EPOCH left unset). Built as
# configured by default, that is with debugging information, which is where
# folders would hide. The package is left as DEB_COPY, for lintian.
# Usage: package_test.sh CMAKE CPACK SOURCE_DIR CXX_COMPILER DEB_COPY
set -euo pipefail
cmake=$1 cpack=$2 source_dir=$3 compiler=$4 deb_copy=$5
unset SOURCE_DATE_EPOCH
rm -f "$deb_copy"
skip() {
  echo "skipped: $1"
  exit 77
}
for tool in dpkg-deb groff man; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
source "$(dirname "$0")/scratch_folder.sh"

build() {
  "$cmake" -S "$source_dir" -B "$1" -DRINGDECK_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_COMPILER="$compiler" >"$work/configure.log" 2>&1 ||
    fail "configure of $1 failed:" "$work/configure.log"
  "$cmake" --build "$1" -j4 >"$work/build.log" 2>&1 || fail "build in $1 failed:" "$work/build.log"
}

build "$work/one"
(cd "$work/one" && "$cpack" -G DEB) >"$work/cpack.log" 2>&1 || fail "cpack failed:" "$work/cpack.log"
deb=$(ls "$work"/one/ringdeck_*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'libncursesw6' || fail "the package does not depend on ncursesw"
root=$work/root
dpkg-deb -x "$deb" "$root"

for f in usr/bin/rdk14 usr/bin/rdk14-contacts usr/bin/rdk14-softmodem usr/share/ringdeck/README.DOC \
  usr/share/doc/ringdeck/copyright usr/share/doc/ringdeck/changelog.gz \
  usr/share/bash-completion/completions/rdk14 usr/share/bash-completion/completions/rdk14-contacts \
  usr/share/man/man1/rdk14.1.gz usr/share/man/man1/rdk14-contacts.1.gz \
  usr/share/man/man1/rdk14-softmodem.1.gz usr/share/applications/rdk14.desktop; do
  [ -f "$root/$f" ] || fail "the package holds no /$f"
done
! find "$root" -path '*/local/*' | grep -q . || fail "the package installs into /usr/local"
# The desktop's tel: handler runs the packaged desk; the handlers' cache is
# the system's to rebuild.
grep -qx 'Exec=/usr/bin/rdk14 %u' "$root/usr/share/applications/rdk14.desktop" ||
  fail "rdk14.desktop does not run /usr/bin/rdk14:" "$root/usr/share/applications/rdk14.desktop"
[ ! -e "$root/usr/share/applications/mimeinfo.cache" ] || fail "the package holds a mimeinfo.cache"

for program in rdk14 rdk14-contacts rdk14-softmodem; do
  "$root/usr/bin/$program" --version >"$work/out" 2>&1 || fail "$program --version failed:" "$work/out"
  grep -qx "$program [0-9][0-9.]*" "$work/out" || fail "$program --version printed:" "$work/out"
done

for page in rdk14 rdk14-contacts rdk14-softmodem; do
  file=$root/usr/share/man/man1/$page.1.gz
  gzip -dc "$file" | groff -ww -man -Tutf8 -z 2>"$work/groff.log"
  [ ! -s "$work/groff.log" ] || fail "groff -ww warns about $page.1:" "$work/groff.log"
  MANWIDTH=80 man --warnings -l "$file" >"$work/page.txt" 2>"$work/man.log"
  [ ! -s "$work/man.log" ] || fail "man -l warns about $page.1:" "$work/man.log"
  for section in NAME SYNOPSIS ENVIRONMENT FILES 'EXIT STATUS' EXAMPLES; do
    grep -q "^$section" "$work/page.txt" || fail "$page.1 has no $section section"
  done
done

# The same source from another folder.
build "$work/another/folder"
(cd "$work/another/folder" && "$cpack" -G DEB) >"$work/cpack.log" 2>&1 || fail "cpack failed:" "$work/cpack.log"
cmp "$deb" "$work"/another/folder/ringdeck_*.deb >"$work/cmp.log" 2>&1 ||
  fail "the package differs between builds in two folders:" "$work/cmp.log"
for program in rdk14 rdk14-contacts rdk14-softmodem; do
  cmp -s "$work/one/$program" "$work/another/folder/$program" ||
    fail "$program differs between builds in two folders"
  for path in "$work" "$source_dir"; do
    ! grep -qaF "$path" "$work/one/$program" || fail "$program holds the folder $path"
  done
done
cp "$deb" "$deb_copy"
echo "package: all checks pass"
