#!/usr/bin/env bash
# raschet-sheet.exe under Wine against the Linux build's raschet-sheet: for every stored state in
# STATES_DIR (settings files and quotes: cars with prices written with either decimal separator, an
# empty file, a dimension that is no number, a damaged file), as JSON and as CSV, under a locale whose
# decimal separator is a point and under one whose separator is a comma, both give the same standard
# output byte for byte, the same messages and the same exit code. A quote (*.raschet) is there to be
# compared as a sheet: one the Linux program refuses is a failure, and so is a folder without quotes.
#   sheet_test.sh WINE_RUN SHEET_EXE LINUX_SHEET STATES_DIR
set -euo pipefail
wine_run=$1
sheet_exe=$2
linux_sheet=$3
states=$4
[ -x "$linux_sheet" ] || { echo "FAIL: no Linux raschet-sheet at $linux_sheet (build the Linux tree first)" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/config" "$scratch/runtime"

locales=(C.UTF-8)
locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' && locales+=(ru_RU.UTF-8)
[ ${#locales[@]} -eq 2 ] || echo "note: no ru_RU.UTF-8 locale; only the point's separator is tried" >&2

failures=0
cases=0
quote_cases=0
cd "$states"
for file in *; do
  for locale in "${locales[@]}"; do
    for format in --json --csv; do
      cases=$((cases + 1))
      set +e
      env -i PATH="$PATH" HOME="$scratch" LC_ALL="$locale" XDG_CONFIG_HOME="$scratch/config" \
        XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen \
        "$linux_sheet" "$format" "$file" >"$scratch/linux.out" 2>"$scratch/linux.err"
      linux_code=$?
      LC_ALL="$locale" LANG="$locale" "$wine_run" "$sheet_exe" "$format" "$file" \
        >"$scratch/windows.out" 2>"$scratch/windows.err"
      windows_code=$?
      # The program never fails without a word (every exit code has its message): a run that ended
      # with a code and nothing written is Wine's, not the program's, and is run once more. Seen once,
      # at the start of a new prefix's session; the note stays in the log.
      if [ "$windows_code" != 0 ] && [ ! -s "$scratch/windows.out" ] && [ ! -s "$scratch/windows.err" ]; then
        echo "note: $file $format ($locale): exit code $windows_code under Wine with nothing written; run again" >&2
        LC_ALL="$locale" LANG="$locale" "$wine_run" "$sheet_exe" "$format" "$file" \
          >"$scratch/windows.out" 2>"$scratch/windows.err"
        windows_code=$?
      fi
      set -e
      what="$file $format ($locale)"
      if [ "$linux_code" != "$windows_code" ]; then
        echo "FAIL: $what: exit code $windows_code under Wine, $linux_code on Linux" >&2
        failures=$((failures + 1))
      fi
      if ! cmp -s "$scratch/linux.out" "$scratch/windows.out"; then
        echo "FAIL: $what: standard output differs (Linux, then Windows):" >&2
        head -c 400 "$scratch/linux.out" | od -c | head -8 >&2
        head -c 400 "$scratch/windows.out" | od -c | head -8 >&2
        failures=$((failures + 1))
      fi
      if ! cmp -s "$scratch/linux.err" "$scratch/windows.err"; then
        echo "FAIL: $what: messages differ:" >&2
        diff "$scratch/linux.err" "$scratch/windows.err" >&2 || true
        failures=$((failures + 1))
      fi
      # A case that printed nothing and failed on both sides compares nothing: each state is meant to
      # give either a sheet or its own message.
      if [ ! -s "$scratch/linux.out" ] && [ ! -s "$scratch/linux.err" ]; then
        echo "FAIL: $what: the Linux program printed nothing" >&2
        failures=$((failures + 1))
      fi
      case "$file" in
        *.raschet)
          quote_cases=$((quote_cases + 1))
          if [ "$linux_code" != 0 ] || [ ! -s "$scratch/linux.out" ]; then
            echo "FAIL: $what: the quote is refused (exit code $linux_code), no sheet to compare:" >&2
            cat "$scratch/linux.err" >&2
            failures=$((failures + 1))
          fi
          ;;
      esac
    done
  done
done
[ "$cases" -gt 0 ] || { echo "FAIL: no stored states in $states" >&2; exit 1; }
[ "$quote_cases" -gt 0 ] || { echo "FAIL: no quote (*.raschet) among the stored states in $states" >&2; exit 1; }
if [ "$failures" -ne 0 ]; then
  echo "$failures of $cases cases differ" >&2
  exit 1
fi
echo "$cases cases ($quote_cases of quotes): the same output, messages and exit codes"
