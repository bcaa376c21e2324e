# The Debian package of what cmake/Install.cmake lays out: `cpack -G DEB` in a Release build.
# It holds the program only; the demonstration executable, the simulated middleware and the
# tests have no install rules and so stay out. The card middleware itself comes from its
# maker, so the package depends on nothing of it; its dependencies are worked out from the
# libraries the executable links.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kelvane")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Kelvane developers")
set(CPACK_PACKAGE_CONTACT "${KELVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Certificates and PINs of a national eID card")
# Lines of the long description, wrapped for the package managers' screens.
set(CPACK_PACKAGE_DESCRIPTION [=[
Kelvane is a desktop utility for the holder of a national eID smart card.
It shows the holder's authentication, signature and ciphering certificates,
exports them, changes and unblocks PIN1 and PIN2 and remembers a preferred
card reader, in English or Latvian.
It reaches the card only through the card middleware's PKCS#11 module, which
it opens at @KELVANE_PKCS11_MODULE_PATH@.
Install the middleware to use a card.]=])
string(CONFIGURE "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION @ONLY)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

# A package built on Debian 12 links other library versions than one built on Debian 13, so
# each carries the release it was built on in its version: 1.2~deb12, 1.2~deb13. Both can sit
# side by side in one archive, the newer release's sorts above the older's, and either sorts
# below a plain 1.2. A system that names no release number (testing, unstable) gets none.
file(STRINGS /etc/os-release KELVANE_OS_RELEASE_ID REGEX "^ID=")
file(STRINGS /etc/os-release KELVANE_OS_VERSION_ID REGEX "^VERSION_ID=")
string(REGEX REPLACE "^VERSION_ID=\"?([0-9]+).*" "\\1" KELVANE_OS_VERSION_ID "${KELVANE_OS_VERSION_ID}")
if(KELVANE_OS_RELEASE_ID STREQUAL "ID=debian" AND KELVANE_OS_VERSION_ID MATCHES "^[0-9]+$")
    set(KELVANE_PACKAGE_VERSION "${PROJECT_VERSION}~deb${KELVANE_OS_VERSION_ID}")
else()
    set(KELVANE_PACKAGE_VERSION "${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_VERSION "${KELVANE_PACKAGE_VERSION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kelvane.example/")
# The icon theme of the menu entry, the opener of help pages and documents, and the service
# through which a middleware reaches the card readers: all in Debian.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, xdg-utils, pcscd")

include(CPack)
