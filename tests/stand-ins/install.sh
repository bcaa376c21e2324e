#!/usr/bin/env bash
# Sets up recording stand-ins (record-call.sh) for every external program Kelvane may start,
# in a folder of the caller's:
#   <folder>/bin             xdg-open, firefox, gedit, gconftool-2 and default-browser;
#                            put it first on the PATH
#   <folder>/xdg/config      use as XDG_CONFIG_HOME, and
#   <folder>/xdg/data        as XDG_DATA_HOME: they make default-browser the desktop's
#                            default handler of web pages and HTML files
# The calls are recorded in the file named by KELVANE_RECORDED_CALLS when they happen.
#
# On wxGTK 3.2 the toolkit opens a URL with GTK's gtk_show_uri, which asks GIO for the
# desktop's default handler, and only when there is none runs xdg-open from the PATH; a
# document goes to xdg-open directly. Without the XDG folders a test on a desktop with a
# browser installed would start the real browser.
set -euo pipefail
folder=${1:?usage: $0 <folder>}
recorder="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/record-call.sh"

mkdir -p "$folder/bin" "$folder/xdg/config" "$folder/xdg/data/applications"
for program in xdg-open firefox gedit gconftool-2 default-browser; do
    ln -sf "$recorder" "$folder/bin/$program"
done

cat >"$folder/xdg/data/applications/kelvane-stand-in-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Stand-in browser
Exec="$folder/bin/default-browser" %u
MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;
DESKTOP

cat >"$folder/xdg/config/mimeapps.list" <<MIMEAPPS
[Default Applications]
text/html=kelvane-stand-in-browser.desktop
x-scheme-handler/http=kelvane-stand-in-browser.desktop
x-scheme-handler/https=kelvane-stand-in-browser.desktop
MIMEAPPS
