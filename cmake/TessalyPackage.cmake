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

# /usr/share/doc/tessaly: the copyright file and the changelog, compressed
# as Debian keeps changelogs (gzip -9n: no name or time inside, so the same
# text gives the same bytes).
if(UNIX AND NOT APPLE)
  set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
  file(STRINGS ${changelog} changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^tessaly \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog does not start with version ${PROJECT_VERSION}")
  endif()
  set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog_gz}
                     COMMAND ${CMAKE_COMMAND} -E copy ${changelog} ${CMAKE_CURRENT_BINARY_DIR}/changelog
                     COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/changelog
                     DEPENDS ${changelog} VERBATIM)
  add_custom_target(tessaly-changelog ALL DEPENDS ${changelog_gz})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${changelog_gz}
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
