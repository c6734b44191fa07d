#!/usr/bin/env bash
# The quote files' type as a desktop would take it: the package file goes into a MIME database of its
# own, which update-mime-database builds (and refuses when the file is malformed); the database then
# maps *.raschet to application/x-raschet, and the menu entry opens that type.
#   mime_test.sh MIME_PACKAGE_XML DESKTOP_FILE
set -euo pipefail
package=$1
desktop=$2
fail() { echo "mime_test: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/mime/packages"
cp "$package" "$scratch/mime/packages/"
errors=$(XDG_DATA_HOME="$scratch" XDG_DATA_DIRS="$scratch" update-mime-database "$scratch/mime" 2>&1) || fail "update-mime-database refused the package: $errors"
[ -z "$errors" ] || fail "update-mime-database: $errors"

grep -qxE '[0-9]+:application/x-raschet:\*\.raschet' "$scratch/mime/globs2" ||
  fail "no glob *.raschet in the database: $(cat "$scratch/mime/globs2")"
[ -f "$scratch/mime/application/x-raschet.xml" ] || fail "the database has no application/x-raschet"
grep -q 'xml:lang="ru"' "$scratch/mime/application/x-raschet.xml" || fail "the type has no Russian comment"

# Every type the package defines is one the menu entry opens, with a file for the program to take.
for type in $(grep -o 'mime-type type="[^"]*"' "$package" | cut -d'"' -f2); do
  grep -qE "^MimeType=(.*;)?$type;" "$desktop" || fail "the menu entry does not open $type"
done
grep -qE '^Exec=raschet %[fF]$' "$desktop" || fail "the menu entry passes no file: $(grep ^Exec= "$desktop")"
echo "mime_test: *.raschet is application/x-raschet, opened by $(basename "$desktop")"
