# `cpack -G DEB` in the build folder: one Debian package with everything `cmake --install` puts
# in place, installed under /usr, so that find_package(Tessaview) and pkg-config find it there.
set(CPACK_PACKAGE_NAME "libtessaview-dev")
set(CPACK_PACKAGE_VENDOR "Tessaview maintainers")
set(CPACK_PACKAGE_CONTACT "Tessaview maintainers <maintainers@users.noreply.c-seed-bfefd91f.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGE_FILE_NAME "libtessaview-dev_${PROJECT_VERSION}")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "libdevel")
# cpack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessaview lists the files of one folder that match a pattern as
the rows of a five-column report list. This package holds the libraries, their
headers, the CMake and pkg-config files for programs that embed the control, and
the command-line tool tessaview-list.")
# What a program built against the package needs: the Qt face
# Qt 6 Widgets.
set(debian_depends "libc6, libstdc++6")
if(TESSAVIEW_PACKAGE_HAS_QT)
  string(APPEND debian_depends ", qt6-base-dev (>= 6.2)")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${debian_depends}")
set(CPACK_GENERATOR "DEB")
set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")
include(CPack)
