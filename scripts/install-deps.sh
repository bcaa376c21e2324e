#!/usr/bin/env bash
# Installs every package that building, running and testing Kelvane needs, on Debian 12 or 13:
# each name here is the same on both.
# Safe to run again: it installs only what is missing and stays quiet when all is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev libgtk-3-dev libssl-dev libp11-kit-dev libgtest-dev
  gettext locales git
  xvfb xauth xdotool imagemagick x11-utils openssl
  dbus-daemon at-spi2-core python3-pyatspi python3-pil weston
  clang-format
  clang libclang-rt-dev
  valgrind
  librsvg2-bin fonts-dejavu-core
  dpkg-dev file desktop-file-utils appstream lintian devscripts man-db
  softhsm2
  libbenchmark-dev time libx11-dev
  pcscd vsmartcard-vpcd python3-virtualsmartcard python3-pycryptodome opensc opensc-pkcs11
  libpcsclite-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The tests switch between English and Latvian, so both C locales must exist.
need_locales=()
for l in en_US lv_LV; do
  locale -a 2>/dev/null | grep -qi "^${l}\.utf-\?8$" || need_locales+=("$l")
done
if ((${#need_locales[@]})); then
  echo "Generating locales: ${need_locales[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  for l in "${need_locales[@]}"; do
    "${sudo_cmd[@]}" sed -i "s/^# *\(${l}\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${l}\.UTF-8 UTF-8" /etc/locale.gen || echo "${l}.UTF-8 UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  done
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
