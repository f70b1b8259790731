# The installed package: the libraries, their public headers (never the internal/ ones), the
# generated export and version headers, the CMake package (find_package(Tessaview CONFIG) gives
# Tessaview::platform, Tessaview::control and, where Qt was built, Tessaview::qt and
# Tessaview::forms), pkg-config
# files for the headless libraries, tessaview-list, the licence; and `cpack -G DEB`.
include(CMakePackageConfigHelpers)

set(TESSAVIEW_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Tessaview")

# --- libraries and headers: each library installs the public headers of its file set (the
# internal/ ones are in no installed set), and the generated export and version headers
set(library_destinations
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(TARGETS tessaview_platform tessaview_control EXPORT TessaviewTargets ${library_destinations})
install(EXPORT TessaviewTargets NAMESPACE Tessaview:: DESTINATION ${TESSAVIEW_INSTALL_CMAKEDIR}
  COMPONENT Development)

set(installed_libraries platform control)
set(TESSAVIEW_PACKAGE_HAS_QT OFF)
if(TARGET tessaview_qt)
  set(TESSAVIEW_PACKAGE_HAS_QT ON)
  list(APPEND installed_libraries qt forms)
  # Their own export set, so that a headless consumer does not need Qt to find the package.
  install(TARGETS tessaview_qt tessaview_forms EXPORT TessaviewQtTargets ${library_destinations})
  install(EXPORT TessaviewQtTargets NAMESPACE Tessaview:: DESTINATION ${TESSAVIEW_INSTALL_CMAKEDIR}
    COMPONENT Development)
endif()

set(generated_headers "${PROJECT_BINARY_DIR}/generated/tessaview/version.hpp")
foreach(library IN LISTS installed_libraries)
  list(APPEND generated_headers
    "${PROJECT_BINARY_DIR}/generated/tessaview/tessaview_${library}_export.hpp")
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

# --- run paths
# A static build's programs load no library of ours and carry no run path at all. A shared
# build's installed tool finds the libraries in the prefix's library folder, and an installed
# library the ones it needs beside itself, relative to the binary's own folder wherever the
# prefix is: a program's run path reaches only the libraries it links directly, and linkers that
# drop unused libraries leave a Qt program linking Tessaview::qt alone. tessaview_platform, the
# lowest layer, needs none of ours.
#
# CMake's own way, a build-tree run path rewritten at install, pads the build tree's with empty
# entries to make room, and an empty entry makes the loader search the current folder: run from
# a folder holding a libc.so.6, the program would load that. So these binaries are linked with
# the run path they keep. The build tree's shared libraries lie together, as installed, and find
# each other through the same $ORIGIN; the build tree's tool names their folder in full, so that a
# copy of it run from elsewhere (as the end-to-end tests run it) still finds them, and installing
# writes its relative path over that one.
set(tool_run_path "")
if(platform_type STREQUAL "SHARED_LIBRARY")
  set(shared_libraries tessaview_platform tessaview_control)
  set(libraries_needing_ours tessaview_control)
  if(TARGET tessaview_qt)
    list(APPEND shared_libraries tessaview_qt tessaview_forms)
    list(APPEND libraries_needing_ours tessaview_qt tessaview_forms)
  endif()
  set(build_library_folder "${PROJECT_BINARY_DIR}/lib")
  set_target_properties(${shared_libraries} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${build_library_folder}")
  set_target_properties(${libraries_needing_ours} PROPERTIES
    INSTALL_RPATH "${TESSAVIEW_ORIGIN}"
    BUILD_WITH_INSTALL_RPATH ON)

  if(TARGET tessaview-list)
    file(RELATIVE_PATH libraries_from_tool "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(tool_run_path "${TESSAVIEW_ORIGIN}/${libraries_from_tool}")
    if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
      # The installed path is written in the build tree's place, which must be as long: "/."
      # names the same folder again.
      set(tool_build_run_path "${build_library_folder}")
      string(LENGTH "${tool_run_path}" installed_length)
      string(LENGTH "${tool_build_run_path}" build_length)
      while(build_length LESS installed_length)
        string(APPEND tool_build_run_path "/.")
        math(EXPR build_length "${build_length} + 2")
      endwhile()
      set_target_properties(tessaview-list PROPERTIES
        INSTALL_RPATH "${tool_build_run_path}"
        BUILD_WITH_INSTALL_RPATH ON)
    else()
      # Other formats keep their run paths apart, without padding: CMake's own way is sound there.
      set_target_properties(tessaview-list PROPERTIES INSTALL_RPATH "${tool_run_path}")
      set(tool_run_path "")
    endif()
  endif()
endif()

# --- the tool and the licence
if(TARGET tessaview-list)
  install(TARGETS tessaview-list RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
  if(tool_run_path)
    set(installed_tool "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:tessaview-list>")
    if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
      set(installed_tool "\${CMAKE_INSTALL_PREFIX}/${installed_tool}")
    endif()
    install(CODE "file(RPATH_CHANGE FILE \"\$ENV{DESTDIR}${installed_tool}\"
  OLD_RPATH \"${tool_build_run_path}\" NEW_RPATH \"${tool_run_path}\")" COMPONENT Runtime)
  endif()
endif()
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT Runtime)

include(cmake/TessaviewPackage.cmake)
