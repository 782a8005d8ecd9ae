#!/usr/bin/env bash
# Installs the missing Debian packages, builds the program in an optimised
# build, converts the LIN example to PBN with a batch run (event title, boards
# sorted by number, saved, no user interface), and prints the PBN file written
# and the program's exit code.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup-debian.sh"

# QV_BUILD_DIR and QV_JOBS choose another build folder and job count.
build="${QV_BUILD_DIR:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF
cmake --build "$build" --target quorvel -j "${QV_JOBS:-$(nproc)}"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pbn="$out/club-night.pbn"
set +e
"$build/app/quorvel" "$root/examples/club-night.lin" /event "Club Night" /sort /save "$pbn" /noui
code=$?
set -e
if [[ -f "$pbn" ]]; then
  echo "---- $(basename "$pbn") ----"
  cat "$pbn"
  echo "----"
fi
echo "Exit code: $code"
exit "$code"
