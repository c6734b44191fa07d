#!/usr/bin/env bash
# The Debian package as a user gets it: made with CPack from the build, checked for its version, its
# maintainer, its dependencies and its files (the copyright and changelog Debian expects among them),
# checked by Debian's own checker (lintian: no error; its warnings are shown), unpacked into a scratch
# root with dpkg -x, and the installed raschet-sheet run on a settings file (Qt comes from the system,
# as after apt-get install).
#   package_test.sh BUILD_DIR VERSION APP_ID SETTINGS_FILE
set -euo pipefail
build=$1
version=$2
app=$3
settings=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack did not make the package"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb: ${debs[*]}"
deb=${debs[0]}
[ "$(basename "$deb")" = "raschet_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = raschet ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), not $version"
# A maintainer with an address: "Name <user@host>".
maintainer=$(dpkg-deb -f "$deb" Maintainer)
grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[^<>@ ]+>$' <<<"$maintainer" || fail "maintainer without an address: $maintainer"
# The package names of a relation field, one a line, without their versions.
names() { dpkg-deb -f "$deb" "$1" | sed -E 's/ *\([^)]*\)//g; s/ *[,|] */\n/g'; }
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libjpeg62-turbo; do
  names Depends | grep -qxF "$package" || fail "Depends does not name $package: $depends"
done
for package in fonts-liberation qt6-wayland qt6-translations-l10n xdg-utils; do
  names Recommends | grep -qxF "$package" || fail "Recommends does not name $package: $(dpkg-deb -f "$deb" Recommends)"
done

dpkg -x "$deb" "$scratch/root"
for file in usr/bin/raschet usr/bin/raschet-sheet \
  "usr/share/applications/$app.desktop" "usr/share/metainfo/$app.metainfo.xml" \
  "usr/share/mime/packages/$app.xml" \
  "usr/share/icons/hicolor/scalable/apps/$app.svg" \
  "usr/share/icons/hicolor/16x16/apps/$app.png" "usr/share/icons/hicolor/256x256/apps/$app.png"; do
  [ -f "$scratch/root/$file" ] || fail "the package does not install /$file"
done
for file in usr/share/doc/raschet/copyright usr/share/doc/raschet/changelog.gz \
  usr/share/man/man1/raschet.1.gz usr/share/man/man1/raschet-sheet.1.gz; do
  [ -f "$scratch/root/$file" ] || fail "the package does not install /$file"
done
grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$scratch/root/usr/share/doc/raschet/copyright" || fail "the copyright is not in Debian's machine-readable form"
gzip -dc "$scratch/root/usr/share/doc/raschet/changelog.gz" >"$scratch/changelog"
logged=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[ "$logged" = "$version" ] || fail "the changelog's latest entry is $logged, not $version"
grep -q "^Icon=$app$" "$scratch/root/usr/share/applications/$app.desktop" || fail "the menu entry's icon"
grep -q "<release version=\"$version\"" "$scratch/root/usr/share/metainfo/$app.metainfo.xml" || fail "the metainfo's release"
# Stripped, yet the program still carries the version record its caption is read from.
# (Read whole before they are searched: grep -q stops at the first match, and with pipefail the reader's
# broken pipe would fail the check.)
kind=$(file -L "$scratch/root/usr/bin/raschet")
sections=$(readelf -S "$scratch/root/usr/bin/raschet")
grep -q ", stripped" <<<"$kind" || fail "raschet is not stripped: $kind"
grep -q "\.raschet_version" <<<"$sections" || fail "raschet lost its version record"

# Debian's checker: no error. What it warns of, or notes, is shown (the package's notes: the programs
# are built without Debian's hardening flags, and keep the compiler's .comment section).
command -v lintian >/dev/null || fail "lintian is missing (scripts/setup installs it)"
lintian --tag-display-limit 0 --display-info --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log"; fail "lintian found errors"; }
grep -v "running with root privileges" "$scratch/lintian.log" || true

export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
sheet="$scratch/root/usr/bin/raschet-sheet"
[ "$("$sheet" --version)" = "raschet-sheet $version" ] || fail "--version: $("$sheet" --version)"
"$sheet" --settings "$settings" >"$scratch/sheet.csv" || fail "raschet-sheet exited with $?"
grep -qF "2,Кордилат 'Тормель plus',530*750*2,1.8,4.5,100,,180,6.75" "$scratch/sheet.csv" || fail "the roof's row: $(cat "$scratch/sheet.csv")"
grep -qF ",Итого,,,,,,180.00,6.750" "$scratch/sheet.csv" || fail "the totals: $(cat "$scratch/sheet.csv")"
"$sheet" --settings "$settings" --pdf "$scratch/sheet.pdf" || fail "raschet-sheet --pdf exited with $?"
[ "$(head -c 5 "$scratch/sheet.pdf")" = "%PDF-" ] || fail "no PDF written"

echo "$(basename "$deb"): Version $(dpkg-deb -f "$deb" Version)"
echo "Depends: $depends"
