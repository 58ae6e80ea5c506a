# The Debian package: built by scripts/package with cpack. Everything is
# installed under /usr: the program folder in lib/haulbook (read-only for
# users, who then keep their data in ~/.local/share/haulbook), the
# command in bin, the desktop entry, the icons and the documents in share.
set(HB_PKG_DIR ${CMAKE_SOURCE_DIR}/resources/package)
set(HB_MAINTAINER "Haulbook developers <dev@haulbook.cn>")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# /usr/bin/haulbook points to the program in its folder (the program finds
# its folder through the link).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
file(CREATE_LINK ../lib/haulbook/haulbook ${CMAKE_BINARY_DIR}/package/haulbook SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/package/haulbook DESTINATION bin)

install(FILES ${HB_PKG_DIR}/haulbook.desktop DESTINATION share/applications)

# Icons in the usual sizes, drawn from the one SVG.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(HB_ICON_FILES)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/package/icons/${size}x${size}/haulbook.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${HB_PKG_DIR}/haulbook.svg
    DEPENDS ${HB_PKG_DIR}/haulbook.svg
    COMMENT "Icon ${size}x${size}")
  list(APPEND HB_ICON_FILES ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(haulbook-icons ALL DEPENDS ${HB_ICON_FILES})
install(FILES ${HB_PKG_DIR}/haulbook.svg DESTINATION share/icons/hicolor/scalable/apps)

# Documents Debian asks for: the copyright file, a compressed changelog and
# a manual page for the command.
configure_file(${HB_PKG_DIR}/changelog ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/package/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/package/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9 -n -c ${HB_PKG_DIR}/haulbook.1
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/package/haulbook.1.gz COMMAND_ERROR_IS_FATAL ANY)
# Both are made again when their sources change.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HB_PKG_DIR}/changelog ${HB_PKG_DIR}/haulbook.1)
install(FILES ${HB_PKG_DIR}/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION share/doc/haulbook)
install(FILES ${CMAKE_BINARY_DIR}/package/haulbook.1.gz DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME haulbook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${HB_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.haulbook.cn)
# (CPack indents the lines of the long description itself.)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "records of a freight company's vehicles and drivers
Haulbook (货运车辆管理系统) keeps the records of a freight company: vehicles,
drivers and escorts, expiry reminders, text messages through an SMS
gateway, accounts and payments, users and rights. Its data lives in an
SQLite database in the user's folder ~/.local/share/haulbook.")
# The libraries come from the binaries (dpkg-shlibdeps); besides them the
# program needs Qt's platform plugin to show a window, a CJK font for its
# Chinese text and Qt's Chinese texts for its dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
