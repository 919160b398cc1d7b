#!/usr/bin/env bash
# Installs the build into a scratch folder as `cmake --install` does and
# checks that the desktop then knows the desk as its handler of tel:
# links: with XDG_DATA_HOME at the installed copy (and no other desktop
# files), xdg-mime names rdk14.desktop, whose command is the installed
# rdk14 in a terminal.
# Usage: desktop_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$2
skip() {
  echo "skipped: $1"
  exit 77
}
command -v xdg-mime >/dev/null || skip "xdg-mime (xdg-utils) is not installed"
command -v update-desktop-database >/dev/null ||
  skip "update-desktop-database (desktop-file-utils) is not installed"
source "$(dirname "$0")/scratch_folder.sh"

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed:" "$work/install.log"
entry=$prefix/share/applications/rdk14.desktop
[ -f "$entry" ] || fail "the install holds no share/applications/rdk14.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" >"$work/validate.log" 2>&1 || fail "rdk14.desktop is not valid:" "$work/validate.log"
fi
grep -qx "Exec=$prefix/bin/rdk14 %u" "$entry" || fail "rdk14.desktop runs something else:" "$entry"
grep -qx 'Terminal=true' "$entry" || fail "rdk14.desktop runs without a terminal:" "$entry"
"$prefix/bin/rdk14" --version >"$work/out" 2>&1 || fail "the installed rdk14 does not run:" "$work/out"

# Only the installed copy: no system desktop files, no one's choices.
mkdir -p "$work/none" "$work/config"
handler=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION \
  -u GNOME_DESKTOP_SESSION_ID XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$work/none" \
  XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/none" \
  xdg-mime query default x-scheme-handler/tel)
[ "$handler" = rdk14.desktop ] || fail "xdg-mime names \"$handler\" for tel: links"
echo "desktop: rdk14.desktop handles tel: links"
