#!/usr/bin/env bash
# The bash completion of rdk14-contacts, as bash calls it: the words of the
# command line so far, the one being completed last.
# Usage: completion_test.sh COMPLETION_FILE
set -uo pipefail
source "$1" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub "sub folder"
touch a.vcf B.CSV phone.VCard notes.txt "my contacts.vcf" sub/c.csv

failures=0
# expect "ANSWERS, sorted, joined by |" WORD...
expect() {
  local expected=$1
  shift
  COMP_WORDS=(rdk14-contacts "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _rdk14_contacts
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|')
  if [[ $got != "$expected" ]]; then
    echo "rdk14-contacts $*<TAB>: expected [$expected], got [$got]"
    failures=$((failures + 1))
  fi
}

expect "export|import|sync" ""
expect "import" im
expect "--|--charset|--dir|--dry-run|--format|--help|--quiet|--vdir|--version" --
expect "--dir|--dry-run" import --d
expect "csv|vcard" --format ""
expect "csv|vcard" --format = ""
expect "vcard" --dir sub --format v
expect "UTF-16|UTF-16BE|UTF-16LE" --charset UTF-16
expect "B.CSV|a.vcf|my contacts.vcf|phone.VCard|sub|sub folder" --charset=UTF-16 import ""
expect "sub|sub folder" --dir ""
expect "sub|sub folder" --dir = ""
expect "sub|sub folder" sync --vdir ""
expect "sub|sub folder" export --vdir = ""
# Files whose extension tells the format, and folders to go into.
expect "B.CSV|a.vcf|my contacts.vcf|phone.VCard|sub|sub folder" --dir sub import ""
expect "B.CSV|a.vcf|my contacts.vcf|phone.VCard|sub|sub folder" --dir=sub --dry-run export ""
expect "sub/c.csv" import a.vcf sub/
# With --format every file will do; after -- an option-like word is a file.
expect "B.CSV|a.vcf|my contacts.vcf|notes.txt|phone.VCard|sub|sub folder" --format csv import ""
expect "B.CSV|a.vcf|my contacts.vcf|notes.txt|phone.VCard|sub|sub folder" --format=csv import ""
touch -- -odd.csv
expect "-odd.csv" import -- -
# Nothing to offer after a word that is no command.
expect "" list ""

[[ $failures == 0 ]] || exit 1
echo "completion: all cases pass"
