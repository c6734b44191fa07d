#!/usr/bin/env bash
# The Windows program as a user meets it, in a Wine of its own (a machine where nothing is installed
# yet) on an X server of its own, driven with the keyboard through xdotool:
#  - the installer installs silently: the programs, the Start-menu entry «Расчет материалов», the
#    .raschet file type;
#  - the start window opens; the calculation window takes a typed dimension and a typed price, over
#    the stored values found in the registry;
#  - the car is saved as a quote in Documents\Расчёты, and the stored values (the open quote, the
#    shop's prices) land in the registry under HKEY_CURRENT_USER\Software\Brovalin when the window
#    closes;
#  - the quote, opened through its file type as Explorer opens it, is printed to a PDF file whose
#    words stand where the Linux build's raschet-sheet puts them, within 1 pt;
#  - the uninstaller removes the program and leaves the user's quotes and settings.
#   smoke_test.sh WINE_RUN INSTALLER VERSION LINUX_SHEET
# With RASCHET_WINE_SCREENSHOTS naming a folder, the start and calculation windows are pictured into
# it (start_window_wine.png, calculation_window_wine.png).
set -euo pipefail
# The Windows programs take the platform's own windows: none of the Linux suite's Qt settings (the
# headless platform) reach those started here without wine-run.
for name in $(compgen -e); do
  case "$name" in
    QT_*) unset "$name" ;;
  esac
done
wine_run=$1
installer=$2
version=$3
linux_sheet=$4
shots=${RASCHET_WINE_SCREENSHOTS:-}
[ -x "$linux_sheet" ] || { echo "FAIL: no Linux raschet-sheet at $linux_sheet (build the Linux tree first)" >&2; exit 1; }
[ -f "$installer" ] || { echo "FAIL: no installer $installer" >&2; exit 1; }

scratch=$(mktemp -d)
export RASCHET_WINE_DIR="$scratch/wine"
cleanup() {
  "$wine_run" --stop >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A Russian user, whose decimal separator is a comma, when the machine has the locale.
if locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8
else
  export LC_ALL=C.UTF-8 LANG=C.UTF-8
fi

step() { echo "--- $*"; }
picture() { # WINDOW FILE
  xwd -id "$1" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$2"
}
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then
    local shot="${TMPDIR:-/tmp}/raschet-smoke-failure.png"
    xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng >"$shot" 2>/dev/null &&
      echo "the screen at the failure: $shot" >&2
  fi
  [ -f "$scratch/program.log" ] && sed -n 1,40p "$scratch/program.log" >&2
  exit 1
}
# The first visible window whose name matches REGEX, waited for up to 60 s.
wait_window() {
  local id
  for _ in $(seq 240); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.25
  done
  fail "no window named /$1/ came"
}
wait_gone() {
  for _ in $(seq 240); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.25
  done
  fail "the window named /$1/ stayed"
}
# Gives WINDOW the keyboard, then sends the keys (xdotool key syntax) or, with --type, the text.
keys() {
  local window=$1
  shift
  xdotool windowfocus --sync "$window"
  sleep 0.3
  if [ "$1" = --type ]; then
    xdotool type --delay 60 "$2"
  else
    xdotool key --delay 80 "$@"
  fi
  sleep 0.3
}
# A registry value's data, read from the key exported by `reg export` (UTF-16, whatever the console's
# code page: `reg query` writes in it, CP866 for a Russian user); a text unescaped, other types as
# exported; empty when there is none.
reg_value() { # KEY NAME ("" for the key's default value)
  local file="$scratch/value.reg"
  rm -f "$file"
  wine reg export "$1" "Z:${file//\//\\}" /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | awk -v name="$2" '
    /^\[/ { if (seen++) exit; next }
    {
      prefix = name == "" ? "@=" : "\"" name "\"="
      if (index($0, prefix) != 1) next
      value = substr($0, length(prefix) + 1)
      if (value ~ /^".*"$/) {
        text = ""
        for (i = 2; i < length(value); ++i) {
          c = substr(value, i, 1)
          if (c == "\\") c = substr(value, ++i, 1)
          text = text c
        }
        value = text
      }
      print value
      exit
    }'
}
# Waits until the path exists (or, with !, until it is gone), up to 60 s.
wait_path() {
  local negate=
  [ "$1" = '!' ] && { negate=1; shift; }
  for _ in $(seq 240); do
    if [ -z "$negate" ]; then [ -e "$1" ] && return 0; else [ -e "$1" ] || return 0; fi
    sleep 0.25
  done
  return 1
}

eval "$("$wine_run" --env)"
drive_c="$WINEPREFIX/drive_c"
programs_unix="$drive_c/Program Files/Расчет материалов"
programs='C:\Program Files\Расчет материалов'

step "the installer, silently"
"$wine_run" "$installer" /S >"$scratch/install.log" 2>&1 || fail "the installer ended with $?"
for file in raschet.exe raschet-sheet.exe uninstall.exe; do
  [ -f "$programs_unix/$file" ] || fail "not installed: $programs\\$file"
done
menu_entry="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Расчет материалов.lnk"
[ -f "$menu_entry" ] || fail "no Start-menu entry «Расчет материалов»"
[ "$(reg_value 'HKLM\Software\Classes\.raschet' '')" = Brovalin.Raschet ] || fail ".raschet is not the program's type"
open_command=$(reg_value 'HKLM\Software\Classes\Brovalin.Raschet\shell\open\command' '')
[ "$open_command" = "\"$programs\\raschet.exe\" \"%1\"" ] || fail "the type opens with: $open_command"
[ "$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Raschet' DisplayVersion)" = "$version" ] ||
  fail "the installed programs do not list version $version"
sheet_version=$("$wine_run" "$programs\\raschet-sheet.exe" --version 2>/dev/null | tr -d '\r')
[ "$sheet_version" = "raschet-sheet $version" ] || fail "raschet-sheet.exe --version: $sheet_version"

step "stored values in the registry, as an earlier run left them"
wine reg add 'HKCU\Software\Brovalin' /v CbRoofVibro.Text /d 'КД plus 2' /f >/dev/null
wine reg add 'HKCU\Software\Brovalin' /v StStorePrice.Caption \
  /d '0:0;0:100;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;' /f >/dev/null

step "the start window"
"$wine_run" "$programs\\raschet.exe" >"$scratch/program.log" 2>&1 &
program=$!
start_window=$(wait_window '^Расчет материалов$')
sleep 1
[ -z "$shots" ] || picture "$start_window" "$shots/start_window_wine.png"

step "the calculation window: a typed dimension and a typed price"
keys "$start_window" Tab space # from «справка» to «расчет»
calculation=$(wait_window 'ТОРМЕЛЬ')
sleep 1
# The focus starts in the roof's length; before it in the tab order stand «Журнал» and the grid.
keys "$calculation" --type 1500
keys "$calculation" Tab
keys "$calculation" --type 1200
keys "$calculation" shift+Tab shift+Tab shift+Tab
keys "$calculation" Right Right Right Right Right
keys "$calculation" --type 150
keys "$calculation" Return
sleep 1
[ -z "$shots" ] || picture "$calculation" "$shots/calculation_window_wine.png"

step "saved as a quote"
keys "$calculation" ctrl+s
dialog=$(wait_window '^Сохранить расчет$')
keys "$dialog" --type Ivanov
keys "$dialog" Tab
keys "$dialog" --type '+7 900 000-00-00'
keys "$dialog" Tab
keys "$dialog" --type 'Lada Vesta'
keys "$dialog" Return
wait_gone '^Сохранить расчет$'

step "the window closes and stores into the registry; the program ends with its start window"
keys "$calculation" alt+F4
wait_gone 'ТОРМЕЛЬ'
start_window=$(wait_window '^Расчет материалов$')
keys "$start_window" alt+F4
wait "$program" || fail "the program ended with $?"
# The car went into the quote, which comes back with the window; the values kept for the next new
# calculation are an empty car with the shop's prices, the typed one among them (the grid's current
# row is its last).
open_quote=$(reg_value 'HKCU\Software\Brovalin\MainForm' OpenQuote)
case "$open_quote" in
  C:/users/*/Documents/Расчёты/"$(date +%Y)-001 Ivanov - Lada Vesta.raschet") ;;
  *) fail "the open quote is not stored in the registry (OpenQuote holds \"$open_quote\")" ;;
esac
for stored in 'EdRoofL.Text=     ' 'CbRoofVibro.Text=' \
              'StStorePrice.Caption=0:0;0:100;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:0;0:150;'; do
  value=$(reg_value 'HKCU\Software\Brovalin' "${stored%%=*}")
  [ "$value" = "${stored#*=}" ] || fail "${stored%%=*} is not stored in the registry (it holds \"$value\")"
done
[ -n "$(reg_value 'HKCU\Software\Brovalin\MainForm' Placement)" ] || fail "the window's placement is not stored"

quotes=("$drive_c"/users/*/Documents/Расчёты/*.raschet)
[ ${#quotes[@]} -eq 1 ] && [ -f "${quotes[0]}" ] || fail "no one quote in Documents\\Расчёты: ${quotes[*]}"
quote=${quotes[0]}
case "$(basename "$quote")" in
  "$(date +%Y)-001 Ivanov - Lada Vesta.raschet") ;;
  *) fail "the quote's file is named $(basename "$quote")" ;;
esac
json=$(env -i PATH="$PATH" HOME="$scratch" XDG_CONFIG_HOME="$scratch/linux" XDG_RUNTIME_DIR="$scratch" \
  QT_QPA_PLATFORM=offscreen "$linux_sheet" --json "$quote")
for part in '"Customer":"Ivanov"' '"Car":"Lada Vesta"' '"AmountS":1.8,' '"Id":2,' '"PriceN":150,'; do
  case "$json" in
    *"$part"*) ;;
    *) fail "the quote's sheet lacks $part: $json" ;;
  esac
done

step "the quote opened as Explorer opens it, printed to a PDF file"
mkdir -p "$scratch/out"
wine start /unix "$quote" >>"$scratch/program.log" 2>&1
calculation=$(wait_window 'ТОРМЕЛЬ')
sleep 1
# From the roof's length forward over the parts' 23 fields, the door count and the three options
# to «Печать» (backward the grid would take the Tab keys from cell to cell).
keys "$calculation" $(printf 'Tab %.0s' $(seq 27)) space
preview=$(wait_window 'Предварительный просмотр|просмотр')
keys "$preview" ctrl+p
save=$(wait_window 'Сохранить|PDF')
# The name field holds the page's title, the caret before it (the dialog draws nothing under Xvfb).
keys "$save" Home shift+End
keys "$save" --type "Z:${scratch//\//\\}\\out\\windows.pdf"
keys "$save" Return
wait_path "$scratch/out/windows.pdf" || fail "no PDF was written"
sleep 1
keys "$preview" Escape
keys "$calculation" alt+F4
start_window=$(wait_window '^Расчет материалов$')
keys "$start_window" alt+F4

env -i PATH="$PATH" HOME="$scratch" XDG_CONFIG_HOME="$scratch/linux" XDG_RUNTIME_DIR="$scratch" LC_ALL="$LC_ALL" \
  QT_QPA_PLATFORM=offscreen "$linux_sheet" --pdf "$scratch/out/linux.pdf" "$quote" || fail "raschet-sheet --pdf"
words() { # PDF -> "word x y" lines in reading order
  pdftotext -bbox "$1" - | sed -n 's/.*xMin="\([0-9.]*\)" yMin="\([0-9.]*\)".*>\(.*\)<\/word>/\3 \1 \2/p'
}
words "$scratch/out/linux.pdf" >"$scratch/linux.words"
words "$scratch/out/windows.pdf" >"$scratch/windows.words"
[ -s "$scratch/linux.words" ] || fail "the Linux page has no words"
paste -d' ' "$scratch/linux.words" "$scratch/windows.words" | awk '
  { if ($1 != $4) { print "word " NR ": " $1 " on Linux, " $4 " on Windows"; bad = 1; next }
    dx = $2 - $5; dy = $3 - $6; if (dx < 0) dx = -dx; if (dy < 0) dy = -dy
    if (dx > 1 || dy > 1) { print "word " NR " (" $1 "): " $2 "," $3 " on Linux, " $5 "," $6 " on Windows"; bad = 1 } }
  END { exit bad }' >&2 || fail "the printed page differs from the Linux page"
[ "$(wc -l <"$scratch/linux.words")" = "$(wc -l <"$scratch/windows.words")" ] ||
  fail "$(wc -l <"$scratch/windows.words") words on the Windows page, $(wc -l <"$scratch/linux.words") on the Linux page"

step "the uninstaller leaves the user's quotes and settings"
"$wine_run" "$programs\\uninstall.exe" /S >>"$scratch/install.log" 2>&1 || fail "the uninstaller ended with $?"
# It runs on from a copy of itself and ends without a word.
wait_path ! "$programs_unix/raschet.exe" || fail "the program is still installed"
wait_path ! "$menu_entry" || fail "the Start-menu entry is still there"
[ -z "$(reg_value 'HKLM\Software\Classes\.raschet' '')" ] || fail "the file type is still registered"
[ -f "$quote" ] || fail "the uninstaller removed the quote"
[ "$(reg_value 'HKCU\Software\Brovalin\MainForm' OpenQuote)" = "$open_quote" ] ||
  fail "the uninstaller removed the stored values"
echo "the installed program: installed, used, printed and uninstalled as a user would"
