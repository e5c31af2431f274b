# CPack: tivalde-cleanup_<version>_amd64.deb on Linux, tivalde-cleanup-<version>-win64.zip from
# the Windows build. The release workflow preset makes both.
set(CPACK_PACKAGE_NAME tivalde-cleanup)
set(CPACK_PACKAGE_VENDOR Kelvor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tidies up what old Tivalde beta releases left behind")
set(CPACK_PACKAGE_CONTACT "Kelvor <support@kelvor.example>")

if(WIN32)
  # The .exe goes in as the link made it (already stripped there): strip would give it a fresh
  # PE time stamp and so new bytes on every build.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tivalde-cleanup-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The C library comes from dpkg-shlibdeps (the C++ runtime is linked in). GTK is loaded only
  # when there is a desktop to show dialogs on, so it is recommended, not required.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libgtk-3-0)
  # The summary above is the first line; CPack indents this text for the control file.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Run once after installing Tivalde 0.9.4 or later, the Tivalde Cleanup Tool
greets the user, asks up to three questions, sends the databases, settings,
caches, crash dumps and obsolete folders of the 0.9.3 and earlier betas to
the desktop trash, moves old sound-bank content to its new common folder,
removes folders left empty and shows a summary.

Nothing is deleted for good and no move overwrites a file. The dialogs are
GTK dialogs on a desktop and text dialogs on a terminal.")
endif()
include(CPack)
