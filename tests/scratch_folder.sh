# Sourced by the shell tests: $work, a scratch folder removed on exit, and
# fail MESSAGE [LOG], which says what went wrong, shows the log, and fails.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$1"
  [ -n "${2:-}" ] && cat "$2"
  exit 1
}
