# cmake -DPREFIX=... -DWORK=folder -DLIBRARIES="platform|control|..." -P pkg_config_sysroot.cmake
# The package's pkg-config files as a cross build reads them: the installed tree copied into a
# system root (WORK/sysroot, at the same path), read from there with PKG_CONFIG_SYSROOT_DIR set.
# Every include and library folder of ours they give must lie inside the system root, once.
find_program(pkg_config NAMES pkg-config REQUIRED)
set(sysroot "${WORK}/sysroot")
file(REMOVE_RECURSE "${WORK}")
get_filename_component(prefix_parent "${sysroot}${PREFIX}" DIRECTORY)
file(MAKE_DIRECTORY "${prefix_parent}")
file(COPY "${PREFIX}" DESTINATION "${prefix_parent}")
file(GLOB pc_folders "${sysroot}${PREFIX}/lib*/pkgconfig" "${sysroot}${PREFIX}/lib/*/pkgconfig")
string(REPLACE ";" ":" pc_path "${pc_folders}")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${sysroot}")
set(ENV{PKG_CONFIG_LIBDIR} "${pc_path}")
# Qt's own files, for the Qt libraries' Requires; their folders are not looked at.
execute_process(COMMAND "${pkg_config}" --variable pc_path pkg-config
  OUTPUT_VARIABLE system_path OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ENV{PKG_CONFIG_PATH} "${system_path}")
string(REPLACE "|" ";" libraries "${LIBRARIES}")
foreach(library IN LISTS libraries)
  execute_process(COMMAND "${pkg_config}" --cflags --libs "tessaview-${library}"
    OUTPUT_VARIABLE flags ERROR_VARIABLE errors RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config tessaview-${library} failed: ${errors}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(ours "")
  foreach(flag IN LISTS flags)
    string(FIND "${flag}" "${PREFIX}" names_prefix)
    if(flag MATCHES "^-[IL](.*)$" AND NOT names_prefix EQUAL -1)
      file(REAL_PATH "${CMAKE_MATCH_1}" folder)
      string(FIND "${folder}" "${sysroot}${PREFIX}" at)
      if(NOT at EQUAL 0 OR NOT EXISTS "${folder}")
        message(FATAL_ERROR "tessaview-${library}: ${flag} is not a folder of the system root ${sysroot}")
      endif()
      list(APPEND ours "${flag}")
    endif()
  endforeach()
  if(NOT ours)
    message(FATAL_ERROR "tessaview-${library} gives no folder of the package: ${flags}")
  endif()
  message(STATUS "tessaview-${library}: ${ours}")
endforeach()
