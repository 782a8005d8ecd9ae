#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs to build and test,
# installing only what is missing so that a second run costs nothing.
# With --fuzz it adds clang 14 and its sanitizer and libFuzzer runtimes, which
# only the fuzzer build needs.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config binutils
  qt6-base-dev
  libgtest-dev libgmock-dev
  zlib1g-dev libfreetype-dev libfontconfig-dev
  fonts-dejavu-core fonts-liberation2 fonts-urw-base35
  # ---- Right-to-left text: the bidirectional algorithm (FriBidi) and the
  # shaping of joining scripts such as Arabic (HarfBuzz) ----
  libfribidi-dev libharfbuzz-dev
  # ---- Fallback fonts for the characters the document's faces lack: CJK
  # (Droid Sans Fallback) and emoji and symbols (Symbola), both with
  # TrueType outlines the PDF writer embeds; DejaVu Sans covers Arabic and
  # Liberation Hebrew ----
  fonts-droid-fallback fonts-symbola
  qpdf poppler-utils python3-fonttools locales libbenchmark-dev
  unrtf
  # statistics oracle of the engines tests
  libgsl-dev
  libdds-dev
  mdbtools-dev mdbtools
  # ---- XHTML writers: offline validation of written pages ----
  libxml2-utils w3c-sgml-lib
  # ---- XHTML pages: headless screenshots of a written page ----
  chromium
  # ---- Main window: the right Shift key read from the X server ----
  libx11-dev
  # ---- Main window: the commands' images are drawn from SVG ----
  qt6-svg-dev
  # ---- Sounds: the desktop sound theme's events through libcanberra ----
  libcanberra-dev
  # ---- The .pbn file type and the install: the desktop's own tools check
  # the desktop entry, the MIME entry and the default application ----
  desktop-file-utils shared-mime-info libglib2.0-bin
  # ---- Uninstall: the icon theme's cache is rebuilt without our icons ----
  gtk-update-icon-cache
  # ---- Hand-record titles: TIFF logos are read through Qt's image plugins ----
  qt6-image-formats-plugins
  # ---- Spelling: the word lists (American and British) and the Unicode
  # character names the data archives are built from ----
  wamerican wbritish unicode-data
  # ---- The window's end with its display: an X server to take away, the
  # tool that lists its windows, and the debugger that shows where a
  # program that does not end waits ----
  xvfb x11-utils gdb
)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi
# ---- Child processes, GIB and random boards ----
# With --bench: the deal generator the internal dealer's benchmark runs against.
if [[ " $* " == *" --bench "* ]]; then
  packages+=(dealer)
fi
# ---- Spelling: with --bench, the spelling library the dictionary's benchmark
# measures against ----
if [[ " $* " == *" --bench "* ]]; then
  packages+=(libhunspell-dev)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
