#!/usr/bin/env bash
# Installs the missing Debian packages, builds the program in an optimised
# build and runs it on the bundled example: a hidden batch run converts the
# LIN file to PBN (event title, boards sorted by number), publishes it as a
# PDF file and a web page, and prints what it wrote and the exit code. With a
# display (DISPLAY or WAYLAND_DISPLAY set) the main window then opens the PBN
# file it wrote.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup-debian.sh"

# QV_BUILD_DIR and QV_JOBS choose another build folder and job count.
build="${QV_BUILD_DIR:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF
cmake --build "$build" --target quorvel -j "${QV_JOBS:-$(nproc)}"

out="$build/example"
rm -rf "$out"
mkdir -p "$out"
pbn="$out/club-night.pbn"
set +e
"$build/app/quorvel" "$root/examples/club-night.lin" /event "Club Night" /sort /save "$pbn" \
  /pdf "$out/club-night.pdf" /html "$out/club-night.htm" /noui
code=$?
set -e
if [[ -f "$pbn" ]]; then
  echo "---- $(basename "$pbn") ----"
  cat "$pbn"
  echo "----"
fi
for file in "$out"/club-night.pdf "$out"/club-night.htm; do
  [[ -f "$file" ]] && echo "Written: $file ($(stat -c %s "$file") bytes)"
done
echo "Exit code: $code"
if [[ "$code" -eq 0 && ( -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ) ]]; then
  echo "Opening $pbn in the main window"
  exec "$build/app/quorvel" "$pbn"
fi
exit "$code"
