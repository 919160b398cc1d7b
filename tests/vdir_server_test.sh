#!/usr/bin/env bash
# Two desks share one address book on a CardDAV server, as an office runs
# them: Radicale serves it on 127.0.0.1, vdirsyncer keeps a vdir of it for
# each desk, and rdk14-contacts syncs each desk's PHONELIS with its vdir.
# Every one of them runs as a process of its own.
# Usage: vdir_server_test.sh RDK14_CONTACTS
# Exits 77 (skipped) when radicale, vdirsyncer, curl or python3 is missing.
set -euo pipefail
contacts=$1
for tool in radicale vdirsyncer curl python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (apt-get install radicale vdirsyncer curl)"
    exit 77
  fi
done

# vobject, which Radicale and khard read cards with: the python that runs
# Radicale has it.
vobject_python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import vobject' 2>/dev/null; then
    vobject_python=$candidate
    break
  fi
done
if [[ -z $vobject_python ]]; then
  echo "skipped: python3-vobject is not installed (apt-get install python3-vobject)"
  exit 77
fi

work=$(mktemp -d)
server=""
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
book="http://127.0.0.1:$port/office/book/"
cat >"$work/radicale.conf" <<EOF
[server]
hosts = 127.0.0.1:$port
[auth]
type = none
[storage]
filesystem_folder = $work/collections
[logging]
level = warning
EOF
radicale --config "$work/radicale.conf" >"$work/radicale.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  curl -sf -o /dev/null -u office:x "http://127.0.0.1:$port/.web/" && break
  kill -0 "$server" 2>/dev/null || fail "radicale did not start: $(cat "$work/radicale.log")"
  sleep 0.1
done

dav() { curl -sS -u office:x "$@"; }
dav -f -X MKCOL "$book" -H 'Content-Type: application/xml' --data '<?xml version="1.0"?>
<mkcol xmlns="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav"><set><prop>
<resourcetype><collection/><CR:addressbook/></resourcetype></prop></set></mkcol>' >/dev/null
put_card() {
  dav -f -X PUT -H 'Content-Type: text/vcard' --data-binary @- "$book$1.vcf" >/dev/null
}
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann-lee\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nTEL;TYPE=CELL:555 0100\r\nEMAIL:ann@example.com\r\nEND:VCARD\r\n' |
  put_card ann-lee
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bob-ray\r\nFN:Bob Ray\r\nTEL;TYPE=WORK:555 0200\r\nTEL;TYPE=CELL:555 0201\r\nEND:VCARD\r\n' |
  put_card bob-ray

# A desk: its folder, its vdir and vdirsyncer's configuration for it.
make_desk() {
  mkdir -p "$work/$1/desk" "$work/$1/vdir"
  cat >"$work/$1/vdirsyncer.conf" <<EOF
[general]
status_path = "$work/$1/status/"

[pair book]
a = "desk"
b = "server"
collections = null
conflict_resolution = "b wins"

[storage desk]
type = "filesystem"
path = "$work/$1/vdir/"
fileext = ".vcf"

[storage server]
type = "carddav"
url = "$book"
username = "office"
password = "x"
EOF
  vdirsyncer -c "$work/$1/vdirsyncer.conf" discover book >/dev/null </dev/null
}
# The three commands of the README, run as its timer runs them; what
# rdk14-contacts says goes to $work/$1/said.
vdirsyncer_sync() {
  vdirsyncer -c "$work/$1/vdirsyncer.conf" -v WARNING sync >"$work/$1/vdirsyncer.log" 2>&1 ||
    fail "vdirsyncer sync failed for $1: $(cat "$work/$1/vdirsyncer.log")"
}
desk_sync() {
  "$contacts" --dir "$work/$1/desk" --quiet sync --vdir "$work/$1/vdir" 2>"$work/$1/said" ||
    fail "rdk14-contacts sync failed for $1: $(cat "$work/$1/said")"
}
sync_desk() {
  vdirsyncer_sync "$1"
  desk_sync "$1"
  vdirsyncer_sync "$1"
}
record() { printf '%-21s%-30s%-38s' "$1" "$2" "$3"; }
holds() { grep -qF "$(record "$2" "$3" "$4")" "$work/$1/desk/PHONELIS"; }
server_cards() { dav -X PROPFIND -H 'Depth: 1' "$book" | grep -o '\.vcf</href>' | wc -l; }

make_desk first
sync_desk first
holds first "Ann Lee" "555 0100" "CELL ann@example.com" || fail "Ann Lee is not in the directory"
holds first "Bob Ray" "555 0200" "WORK" || fail "Bob Ray's work number is not in the directory"
holds first "Bob Ray" "555 0201" "CELL" || fail "Bob Ray's mobile is not in the directory"

# The desk changes a number: PHONELIS rewritten whole, through a file
# renamed over it, as rdk14 saves it.
desk_changes() { # desk name old-number new-number
  python3 - "$work/$1/desk/PHONELIS" "$2" "$3" "$4" <<'EOF'
import os, sys
path, name, old, new = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode(), sys.argv[4].encode()
data = open(path, "rb").read()
before = name.ljust(21) + old.ljust(30)
after = name.ljust(21) + new.ljust(30)
assert data.count(before) == 1, data
open(path + ".new", "wb").write(data.replace(before, after))
os.rename(path + ".new", path)
EOF
}
# Quiet when nothing changed: the timer's mail is news.
sync_desk first
[[ ! -s $work/first/said ]] || fail "a sync with nothing to do said: $(cat "$work/first/said")"

desk_changes first "Bob Ray" "555 0200" "555 0299"
sync_desk first
grep -q 'the vdir 0 added, 1 changed' "$work/first/said" ||
  fail "the change was not told: $(cat "$work/first/said")"
card=$(dav -f "${book}bob-ray.vcf")
grep -q '555 0299' <<<"$card" || fail "the server's card lacks the new number: $card"
grep -q '555 0200' <<<"$card" && fail "the server's card still holds the old number: $card"
grep -q 'TYPE=WORK' <<<"$card" || fail "the server's card lost the number's type: $card"
[[ $(server_cards) == 2 ]] || fail "the server holds $(server_cards) cards, not 2"

# A second desk syncing the same server sees the change.
make_desk second
sync_desk second
holds second "Bob Ray" "555 0299" "WORK" || fail "the second desk lacks the change"
cmp -s "$work/first/desk/PHONELIS" "$work/second/desk/PHONELIS" ||
  fail "the two desks' directories differ"
# And nothing more moves: no card doubled by the second desk's sync.
sync_desk first
[[ $(server_cards) == 2 ]] || fail "the server holds $(server_cards) cards after both desks synced"
# A desk's change that has not reached the server yet (the third command
# did not run) while a colleague changes the same card there: vdirsyncer's
# "b wins" brings the server's card into the vdir, and the desk's change is
# merged into it, not undone.
server_ann() { # number title
  printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann-lee\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nTEL;TYPE=CELL:%s\r\nEMAIL:ann@example.com\r\nTITLE:%s\r\nEND:VCARD\r\n' "$1" "$2" |
    put_card ann-lee
}
desk_changes first "Ann Lee" "555 0100" "555 0111"
desk_sync first
server_ann "555 0100" "Head of sales"
sync_desk first
card=$(dav -f "${book}ann-lee.vcf")
grep -q '555 0111' <<<"$card" || fail "the desk's new number was undone on the server: $card"
grep -q 'Head of sales' <<<"$card" || fail "the colleague's change was lost: $card"
holds first "Ann Lee" "555 0111" "CELL ann@example.com" || fail "the desk's new number was undone at the desk"

# Both change the same number before the desk's reaches the server: both
# versions kept on both sides, and the summary names the person.
desk_changes first "Ann Lee" "555 0111" "555 0122"
desk_sync first
server_ann "555 0133" "Head of sales"
sync_desk first
grep -q 'Ann Lee (ann-lee.vcf): changed here and in the vdir: both kept' "$work/first/said" ||
  fail "the conflict was not named: $(cat "$work/first/said")"
card=$(dav -f "${book}ann-lee.vcf")
grep -q '555 0122' <<<"$card" && grep -q '555 0133' <<<"$card" || fail "a version was lost on the server: $card"
grep -q '555 0122' "$work/first/desk/PHONELIS" || fail "the desk's version was lost"
grep -q '555 0133' "$work/first/desk/PHONELIS" || fail "the server's version did not reach the desk"
[[ $(server_cards) == 2 ]] || fail "the server holds $(server_cards) cards, not 2"
sync_desk first
[[ ! -s $work/first/said ]] || fail "the sync after the conflict still had work: $(cat "$work/first/said")"


# An extension survives the server: its commas escaped, the number reads
# whole through vobject (as Radicale and khard read it), and an edit of
# another field of the card on the server brings back no cut number.
python3 - "$work/first/desk/PHONELIS" <<'EOF'
import os, sys
path = sys.argv[1]
data = open(path, "rb").read()
old = b"Bob Ray".ljust(21) + b"555 0201".ljust(30)
new = b"Bob Ray".ljust(21) + b"+1 201 555 0123,,1234".ljust(30)
assert data.count(old) == 1, data
open(path + ".new", "wb").write(data.replace(old, new))
os.rename(path + ".new", path)
EOF
sync_desk first
dav -f "${book}bob-ray.vcf" >"$work/bob.vcf"
"$vobject_python" - "$work/bob.vcf" <<'EOF' || fail "vobject cuts the extension: $(cat "$work/bob.vcf")"
import sys, vobject
card = vobject.readOne(open(sys.argv[1]).read())
numbers = [tel.value for tel in card.contents["tel"]]
assert "+1 201 555 0123,,1234" in numbers, numbers
# The edit a vobject-based client makes: read, change a field, write it all.
card.add("email").value = "bob@example.com"
open(sys.argv[1], "w").write(card.serialize())
EOF
dav -f -X PUT -H 'Content-Type: text/vcard' --data-binary @"$work/bob.vcf" "${book}bob-ray.vcf" >/dev/null
sync_desk first
holds first "Bob Ray" "+1 201 555 0123,,1234" "CELL" ||
  fail "the extension was lost after an edit on the server: $(cat "$work/first/desk/PHONELIS")"
grep -qF "$(record "Bob Ray" "+1 201 555 0123" "")" "$work/first/desk/PHONELIS" &&
  fail "the number came back cut: $(cat "$work/first/desk/PHONELIS")"
dav -f "${book}bob-ray.vcf" | grep -q 'bob@example.com' || fail "the server's edit was lost"

# A file export reads back whole through vobject too.
"$contacts" --dir "$work/first/desk" export "$work/all.vcf" 2>/dev/null
"$vobject_python" - "$work/all.vcf" <<'EOF' || fail "vobject cuts an exported extension"
import sys, vobject
numbers = [tel.value for card in vobject.readComponents(open(sys.argv[1]).read())
           for tel in card.contents.get("tel", [])]
assert "+1 201 555 0123,,1234" in numbers, numbers
EOF
echo "vdir sync through radicale and vdirsyncer: all steps pass"
