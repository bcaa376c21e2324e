#!/usr/bin/env bash
# Builds Kelvane's Debian package in a Release build of its own (build/package), building only
# the program and what lies beside it, and prints the package's path. Needs dpkg-dev, whose
# dpkg-shlibdeps works out the package's dependencies from the libraries the program links.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/package"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVANE_SANITIZE=OFF \
    -DKELVANE_BUILD_TESTS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelvane
rm -f "$build"/kelvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/kelvane_*.deb
