# `cpack -G DEB` in the build folder packs what `cmake --install` installs,
# under the configured prefix (configure with -DCMAKE_INSTALL_PREFIX=/usr for
# a system package: the unit's ExecStart and the home folder rule are built
# with that prefix).
set(CPACK_PACKAGE_NAME tarvok)
set(CPACK_PACKAGE_VENDOR "The Tarvok developers")
set(CPACK_PACKAGE_CONTACT "The Tarvok developers <tarvok@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "relay controller for the PC parallel port")
set(CPACK_PACKAGE_DESCRIPTION
  "Tarvok runs timed programs of steps that switch the data and control lines
of the PC parallel port, watches its input lines and acts on their changes,
and takes commands by short message over a GSM modem. It has a Qt window
(tarvok) and a headless station with its tools (tarvokctl), which the
systemd unit tarvok.service runs.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# The unit runs under a dynamic user; systemd makes its state folder
# /var/lib/tarvok at the first start. The scripts only tell systemd of the
# unit, and a purge removes that folder.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# What Debian asks of every package's documents folder: the copyright and,
# for a package of its own upstream, the changelog, compressed.
set(debian_doc ${CMAKE_CURRENT_BINARY_DIR}/debian-doc)
file(MAKE_DIRECTORY ${debian_doc})
file(COPY_FILE ${PROJECT_SOURCE_DIR}/LICENSE ${debian_doc}/copyright ONLY_IF_DIFFERENT)
string(TIMESTAMP changelog_date "%a, %d %b %Y 00:00:00 +0000" UTC)
string(CONCAT changelog
  "tarvok (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${PROJECT_VERSION}.\n\n"
  " -- ${CPACK_PACKAGE_CONTACT}  ${changelog_date}\n")
# Written only when it changes, so that a new configuration rebuilds nothing.
file(CONFIGURE OUTPUT ${debian_doc}/changelog CONTENT "${changelog}" @ONLY)
add_custom_command(OUTPUT ${debian_doc}/changelog.gz
  COMMAND gzip -9 -n -c ${debian_doc}/changelog > ${debian_doc}/changelog.gz
  DEPENDS ${debian_doc}/changelog)
add_custom_target(debian_changelog ALL DEPENDS ${debian_doc}/changelog.gz)
install(FILES ${debian_doc}/copyright ${debian_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
