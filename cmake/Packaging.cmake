# The Debian package: `make package` (preset `package`, installed under /usr).
# Its dependencies are read off the binaries by dpkg-shlibdeps; what no
# binary links (Qt's translations of its own dialogs) is recommended by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sundrel)
set(CPACK_PACKAGE_VENDOR "Tavik OEM")
set(CPACK_PACKAGE_CONTACT "Sundrel developers <sundrel@tavik.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rail corrugation measurement and analysis")
set(CPACK_PACKAGE_DESCRIPTION
    "Sundrel records, shows and calibrates the two sensor boxes of a rail\n"
    "corrugation measuring trolley. Kestova, its analysis library, turns a\n"
    "recorded rail into its longitudinal profile and the wavelength bands\n"
    "30-100, 100-300, 300-1000 and 1000-3000 mm, judged per 100 m section.\n"
    "Includes the command-line tools kestova, sundrel-synth, sundrel-report,\n"
    "sundrel-history, sundrel-plan, sundrel-record and sundrel-boxsim, and\n"
    "sundrel-web, the run library as read-only web pages (a systemd service,\n"
    "installed but not enabled).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in the package's staging folder; the engine library the
# programs link lies there, not yet in the system.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ".${CMAKE_INSTALL_FULL_LIBDIR}")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The SQL drivers are plugins, loaded by name; the dialogs' translations are data.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-translations-l10n, libqt6sql6-psql, fonts-noto-cjk, fonts-wqy-microhei, fonts-dejavu-core")
# The mime, desktop and icon databases are refreshed by dpkg's triggers
# (shared-mime-info, desktop-file-utils, hicolor-icon-theme), the library
# cache by ours (and CPack's postinst); no maintainer scripts of ours.
# /etc/sundrel/web.ini is the administrator's once installed (conffiles).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/debian/triggers ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
include(CPack)
