# cmake -DPREFIX=... -DSOURCE=main.cpp -DBINARY=... -DCXX=... -DRUN_ARGUMENTS="a|b" [-DEXPECT=regex]
#       -P pkg_config_consumer.cmake
# Compiles one source file with nothing but what pkg-config says of tessaview-control in PREFIX,
# then runs it.
find_program(pkg_config NAMES pkg-config REQUIRED)
file(GLOB pc_folders "${PREFIX}/lib*/pkgconfig" "${PREFIX}/lib/*/pkgconfig")
string(REPLACE ";" ":" pc_path "${pc_folders}")
set(ENV{PKG_CONFIG_PATH} "${pc_path}")
execute_process(COMMAND "${pkg_config}" --cflags --libs tessaview-control
  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
# A shared build's libraries are found at run time through the same folder.
set(rpath "")
if(flags MATCHES "-L([^;]+)")
  set(rpath "-Wl,-rpath,${CMAKE_MATCH_1}")
endif()
file(MAKE_DIRECTORY "${BINARY}")
execute_process(COMMAND "${CXX}" -std=c++20 "${SOURCE}" -o "${BINARY}/pkg-config-consumer" ${flags} ${rpath}
  COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "|" ";" arguments "${RUN_ARGUMENTS}")
execute_process(COMMAND "${BINARY}/pkg-config-consumer" ${arguments}
  OUTPUT_VARIABLE output RESULT_VARIABLE status)
message("${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the pkg-config consumer ended with ${status}")
endif()
if(DEFINED EXPECT AND NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "the pkg-config consumer's output does not match \"${EXPECT}\"")
endif()
