#!/usr/bin/env bash
# The README's build from source installs what the build takes: its apt-get line names exactly the
# packages scripts/setup keeps for it (RASCHET_SOURCE_PACKAGES), so that the one list is the one kept.
#   readme_packages_test.sh SOURCE_ROOT
set -euo pipefail
root=$1
fail() { echo "readme_packages_test: $*" >&2; exit 1; }

source "$root/scripts/setup"
[ "${#RASCHET_SOURCE_PACKAGES[@]}" -gt 0 ] || fail "scripts/setup keeps no RASCHET_SOURCE_PACKAGES"
lines=$(grep -E '^sudo apt-get install [a-z]' "$root/README.md" || true)
[ "$(printf '%s\n' "$lines" | grep -c .)" -eq 1 ] || fail "the README has not one build line of packages: $lines"
read -r -a named <<<"${lines#sudo apt-get install }"
wanted=$(printf '%s\n' "${RASCHET_SOURCE_PACKAGES[@]}" | sort)
given=$(printf '%s\n' "${named[@]}" | sort)
[ "$wanted" = "$given" ] || fail "the README names «$(echo $given)», scripts/setup keeps «$(echo $wanted)»"
