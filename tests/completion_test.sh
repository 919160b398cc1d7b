#!/usr/bin/env bash
# The bash completions of rdk14-contacts and rdk14, as bash calls them: the
# words of the command line so far, the one being completed last.
# Usage: completion_test.sh COMPLETIONS_FOLDER
set -uo pipefail
source "$1/rdk14-contacts" || exit 1
source "$1/rdk14" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub "sub folder"
touch a.vcf B.CSV phone.VCard notes.txt "my contacts.vcf" sub/c.csv

failures=0
# expect "ANSWERS, sorted, joined by |" WORD... (rdk14-contacts's words);
# program=rdk14 expect ... for rdk14's.
program=rdk14-contacts
expect() {
  local expected=$1
  shift
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_${program//-/_}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|')
  if [[ $got != "$expected" ]]; then
    echo "$program $*<TAB>: expected [$expected], got [$got]"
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
expect "B.CSV|a.vcf|my contacts.vcf|notes.txt|phone.VCard|sub|sub folder" --charset=UTF-16 import ""
expect "sub|sub folder" --dir ""
expect "sub|sub folder" --dir = ""
expect "sub|sub folder" sync --vdir ""
expect "sub|sub folder" export --vdir = ""
# Files whose extension tells the format, and folders to go into.
expect "B.CSV|a.vcf|my contacts.vcf|notes.txt|phone.VCard|sub|sub folder" --dir sub import ""
expect "B.CSV|a.vcf|my contacts.vcf|phone.VCard|sub|sub folder" --dir=sub --dry-run export ""
expect "sub/c.csv" import a.vcf sub/
# With --format every file will do; after -- an option-like word is a file.
expect "B.CSV|a.vcf|my contacts.vcf|notes.txt|phone.VCard|sub|sub folder" --format csv import ""
expect "B.CSV|a.vcf|my contacts.vcf|notes.txt|phone.VCard|sub|sub folder" --format=csv import ""
touch -- -odd.csv
expect "-odd.csv" import -- -
# Nothing to offer after a word that is no command.
expect "" list ""

# rdk14: its switches in either case, its folder, its long options.
program=rdk14
expect "/1200" /1
expect "/9600" /N /9
# A switch typed in small letters is offered in capitals, beside folders.
COMP_WORDS=(rdk14 /c)
COMP_CWORD=1
_rdk14
[[ " ${COMPREPLY[*]} " == *" /C "* ]] || { echo "rdk14 /c<TAB>: no /C in [${COMPREPLY[*]}]"; failures=$((failures + 1)); }
expect "sub|sub folder" ""
expect "sub|sub folder" /N s
expect "--help|--version" --
[[ $(complete -p rdk14) == *_rdk14* ]] || { echo "rdk14 has no completion"; failures=$((failures + 1)); }

[[ $failures == 0 ]] || exit 1
echo "completion: all cases pass"
