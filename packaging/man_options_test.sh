#!/usr/bin/env bash
# The manual page cannot drift from the program: every option its --help lists has its entry in the
# page, and the page names no option the program does not take.
#   man_options_test.sh PROGRAM MANUAL_PAGE
set -euo pipefail
program=$1
page=$2
fail() { echo "man_options_test: $*" >&2; exit 1; }

help=$(QT_QPA_PLATFORM=offscreen "$program" --help) || fail "$program --help failed"
# The options as --help lists them ("  -h, --help   ..."), long names only.
options=$(printf '%s\n' "$help" | grep -oE '^  (-[a-zA-Z], )?--[a-z][a-z-]*' | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "no options in the --help of $program"
# The page's options as groff writes them ("\-\-name").
named=$(grep -oE '\\-\\-[a-z]+(\\-[a-z]+)*' "$page" | sed 's/\\-/-/g' | sort -u)
missing=$(comm -23 <(printf '%s\n' "$options") <(printf '%s\n' "$named"))
[ -z "$missing" ] || fail "$(basename "$page") does not describe: $(echo $missing)"
unknown=$(comm -13 <(printf '%s\n' "$options") <(printf '%s\n' "$named"))
[ -z "$unknown" ] || fail "$(basename "$page") names options the program does not take: $(echo $unknown)"
