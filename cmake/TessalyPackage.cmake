# The Debian package (scripts/package-deb.sh): the three programs in
# /usr/bin, the desktop entry and its icons. Dependencies are those
# dpkg-shlibdeps finds for the programs' shared libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tessaly developers <tessaly@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "copies the items of Taobao and Tmall shops into Taobao Assistant packages")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaly lists the items of one item, shop category or whole shop and copies them into an\n\
import data package (CSV and pictures) for Taobao Assistant 4.x or 5.x. The desktop program\n\
is tessaly, the command line program tessaly-cli; tessaly-sandbox stands in for every\n\
outside service on the loopback interface.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese texts need a CJK font; Qt's own dialogs speak Chinese with Qt's
# translations; item links and the help page open in the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n, xdg-utils")
include(CPack)
