# The installed package: the libraries, their public headers (never the internal/ ones), the
# generated export and version headers, the CMake package (find_package(Tessaview CONFIG) gives
# Tessaview::platform, Tessaview::control and, where Qt was built, Tessaview::qt and
# Tessaview::forms), a pkg-config file for each library, tessaview-list and the demonstration
# window with their manual pages, the licence, and the API reference where it is built
# (TESSAVIEW_BUILD_DOCS). debian/ makes the Debian packages from the same rules.
include(CMakePackageConfigHelpers)

# ON: the installed tree may be moved as a whole: a shared build's binaries find the libraries
# relative to their own folders, and the pkg-config files find the prefix relative to their own.
# OFF: installed as a distribution installs it (debian/rules): binaries without run paths (the
# libraries lie in the system's library folder, which the loader searches anyway), pkg-config
# files naming the prefix, as a cross build's pkg-config expects to prepend the system root to.
option(TESSAVIEW_RELOCATABLE
  "Installed binaries and pkg-config files find the rest relative to their own folders" ON)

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

# --- pkg-config, a file a library, in the library folder (multiarch where that is). Relocatable,
# the prefix is found from the .pc file's own place, so the files stay right wherever the tree is
# installed (cmake --install --prefix); otherwise it is named, and a cross build's pkg-config
# prepends its system root (PKG_CONFIG_SYSROOT_DIR) to the folders.
set(pkgconfig_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(TESSAVIEW_RELOCATABLE)
  file(RELATIVE_PATH prefix_from_pcfiledir "/root/${pkgconfig_dir}" "/root")
  set(TESSAVIEW_PC_PREFIX "\${pcfiledir}/${prefix_from_pcfiledir}")
else()
  set(TESSAVIEW_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
endif()
get_target_property(platform_type tessaview_platform TYPE)
foreach(library IN LISTS installed_libraries)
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

  set(installed_programs "")
  foreach(program IN ITEMS tessaview-list tessaview-demo)
    if(TARGET ${program})
      list(APPEND installed_programs ${program})
    endif()
  endforeach()
  if(installed_programs)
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
      set_target_properties(${installed_programs} PROPERTIES
        INSTALL_RPATH "${tool_build_run_path}"
        BUILD_WITH_INSTALL_RPATH ON)
    else()
      # Other formats keep their run paths apart, without padding: CMake's own way is sound there.
      set_target_properties(${installed_programs} PROPERTIES INSTALL_RPATH "${tool_run_path}")
      set(tool_run_path "")
    endif()
  endif()
endif()

# installed_path(FOLDER FILE RESULT): FILE in the installed FOLDER, as install(CODE) sees it.
function(installed_path folder file result)
  set(path "${folder}/${file}")
  if(NOT IS_ABSOLUTE "${folder}")
    set(path "\${CMAKE_INSTALL_PREFIX}/${path}")
  endif()
  set(${result} "\$ENV{DESTDIR}${path}" PARENT_SCOPE)
endfunction()

# --- the programs, their manual pages and the licence
foreach(program IN ITEMS tessaview-list tessaview-demo)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
  install(FILES "${PROJECT_SOURCE_DIR}/docs/man/${program}.1"
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT Runtime)
  if(tool_run_path)
    installed_path("${CMAKE_INSTALL_BINDIR}" "$<TARGET_FILE_NAME:${program}>" installed)
    if(TESSAVIEW_RELOCATABLE)
      install(CODE "file(RPATH_CHANGE FILE \"${installed}\"
  OLD_RPATH \"${tool_build_run_path}\" NEW_RPATH \"${tool_run_path}\")" COMPONENT Runtime)
    else()
      install(CODE "file(RPATH_REMOVE FILE \"${installed}\")" COMPONENT Runtime)
    endif()
  endif()
endforeach()
# The libraries that find each other through $ORIGIN in the build tree.
if(platform_type STREQUAL "SHARED_LIBRARY" AND NOT TESSAVIEW_RELOCATABLE)
  foreach(library IN LISTS libraries_needing_ours)
    installed_path("${CMAKE_INSTALL_LIBDIR}" "$<TARGET_FILE_NAME:${library}>" installed)
    install(CODE "file(RPATH_REMOVE FILE \"${installed}\")" COMPONENT Runtime)
  endforeach()
endif()
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT Runtime)

