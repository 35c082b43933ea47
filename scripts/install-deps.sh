#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need.
# Only missing packages are installed; needs root (or sudo) when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev
  libcairo2-dev libfreetype-dev libx11-dev libxtst-dev libstb-dev fonts-roboto
  libxres-dev  # tests/e2e: X resources of every client
  python3 python3-numpy python3-pil
  python3-matplotlib  # tools/guide_figures.py: the guide's figures
  xvfb xauth
  qtractor jackd2 xdotool  # tests/daw: Tovik in a real DAW, headless
  lv2-dev lilv-utils lv2file jalv sordi serdi  # formats/lv2 and tests/lv2: the LV2 bundle
  ardour  # tests/ardour: Tovik's VST3 and LV2 in Ardour, headless (ardour7-lua)
  libjack-jackd2-dev libasound2-dev  # tovik editor: live audio (with jackd2, in one apt-get)
  dpf-source  # formats/vst3: the VST3 ABI as C headers (its travesty folder only)
  # The Windows x64 build (scripts/win-deps.sh builds its libraries from Debian's sources) and
  # its tests under Wine.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64
  dpkg-dev autoconf automake libtool gtk-doc-tools meson
  nsis zip  # scripts/package-windows.sh: the Windows installer and zip
  # The Linux release (scripts/package.sh, scripts/linux-deps.sh) and its clean-root tests.
  libxext-dev debootstrap lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# The machine may be shared: wait (bounded) for another apt or dpkg to finish.
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
