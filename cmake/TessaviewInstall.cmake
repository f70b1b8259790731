# The installed package: the libraries, their public headers (never the internal/ ones), the
# generated export and version headers, the CMake package (find_package(Tessaview CONFIG) gives
# Tessaview::platform, Tessaview::control and, where Qt was built, Tessaview::qt), pkg-config
# files for the headless libraries, tessaview-list, the licence; and `cpack -G DEB`.
include(CMakePackageConfigHelpers)

set(TESSAVIEW_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Tessaview")

# --- libraries and headers
set(headless_layers base listview files automation control)
install(TARGETS tessaview_platform tessaview_control EXPORT TessaviewTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(EXPORT TessaviewTargets NAMESPACE Tessaview:: DESTINATION ${TESSAVIEW_INSTALL_CMAKEDIR}
  COMPONENT Development)

set(installed_layers ${headless_layers})
set(TESSAVIEW_PACKAGE_HAS_QT OFF)
if(TARGET tessaview_qt)
  set(TESSAVIEW_PACKAGE_HAS_QT ON)
  list(APPEND installed_layers qt)
  # Its own export set, so that a headless consumer does not need Qt to find the package.
  install(TARGETS tessaview_qt EXPORT TessaviewQtTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
  install(EXPORT TessaviewQtTargets NAMESPACE Tessaview:: DESTINATION ${TESSAVIEW_INSTALL_CMAKEDIR}
    COMPONENT Development)
endif()

foreach(layer IN LISTS installed_layers)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/tessaview/${layer}"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/tessaview" COMPONENT Development
    FILES_MATCHING PATTERN "*.hpp"
    PATTERN "internal" EXCLUDE)
endforeach()
set(generated_headers "${PROJECT_BINARY_DIR}/generated/tessaview/version.hpp")
foreach(library IN ITEMS platform control qt)
  if(TARGET tessaview_${library})
    list(APPEND generated_headers
      "${PROJECT_BINARY_DIR}/generated/tessaview/tessaview_${library}_export.hpp")
  endif()
endforeach()
install(FILES ${generated_headers} DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/tessaview"
  COMPONENT Development)

# --- the CMake package
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/TessaviewConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/package/TessaviewConfig.cmake"
  INSTALL_DESTINATION "${TESSAVIEW_INSTALL_CMAKEDIR}")
# 0.x releases make no promise between minor versions.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/package/TessaviewConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/package/TessaviewConfig.cmake"
  "${PROJECT_BINARY_DIR}/package/TessaviewConfigVersion.cmake"
  DESTINATION "${TESSAVIEW_INSTALL_CMAKEDIR}" COMPONENT Development)

# --- pkg-config, for the headless libraries. The prefix is found from the .pc file's own place,
# so the files stay right wherever the package is installed (cmake --install --prefix, the .deb).
set(pkgconfig_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(RELATIVE_PATH TESSAVIEW_PC_PREFIX_FROM_PCFILEDIR "/root/${pkgconfig_dir}" "/root")
get_target_property(platform_type tessaview_platform TYPE)
foreach(library IN ITEMS platform control)
  # What the static libraries' headers need to leave their export macros empty.
  set(TESSAVIEW_PC_CFLAGS "")
  if(NOT platform_type STREQUAL "SHARED_LIBRARY")
    string(TOUPPER "${library}" upper)
    set(TESSAVIEW_PC_CFLAGS " -DTESSAVIEW_${upper}_STATIC_DEFINE")
  endif()
  configure_file("${PROJECT_SOURCE_DIR}/cmake/tessaview-${library}.pc.in"
    "${PROJECT_BINARY_DIR}/package/tessaview-${library}.pc" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/package/tessaview-${library}.pc"
    DESTINATION "${pkgconfig_dir}" COMPONENT Development)
endforeach()

# --- the tool and the licence
if(TARGET tessaview-list)
  # A shared build's tool finds the libraries in the prefix's library folder.
  file(RELATIVE_PATH libraries_from_tool "/root/${CMAKE_INSTALL_BINDIR}" "/root/${CMAKE_INSTALL_LIBDIR}")
  set_target_properties(tessaview-list PROPERTIES
    INSTALL_RPATH "${TESSAVIEW_ORIGIN}/${libraries_from_tool}")
  install(TARGETS tessaview-list RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT Runtime)

include(cmake/TessaviewPackage.cmake)
