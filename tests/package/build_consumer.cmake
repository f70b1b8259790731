# cmake -DSOURCE=... -DBINARY=... -DGENERATOR=... -DCXX=... [-DPREFIX=...] [-DPACKAGE_DIR=...]
#       [-DOPTIONS="-Dname=value|..."] [-DRUN="program|argument|..."] [-DEXPECT=regex] [-DJOBS=n]
#       -P build_consumer.cmake
#
# Configures and builds a consumer project from nothing against the Tessaview found in PREFIX
# (or the system's when no PREFIX is given), checks that the package it found is the one in
# PACKAGE_DIR, and runs RUN (a program of the consumer's build and its arguments), whose output
# must match EXPECT. OPTIONS are added to the consumer's configuration.
file(REMOVE_RECURSE "${BINARY}")
set(configure_options -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON)
# No build type: compiled without optimisation, which is what keeps these builds short.
if(PREFIX)
  list(APPEND configure_options "-DCMAKE_PREFIX_PATH=${PREFIX}")
endif()
if(OPTIONS)
  string(REPLACE "|" ";" options "${OPTIONS}")
  list(APPEND configure_options ${options})
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" ${configure_options}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

if(PACKAGE_DIR)
  file(STRINGS "${BINARY}/CMakeCache.txt" found REGEX "^Tessaview_DIR:")
  string(REGEX REPLACE "^[^=]*=" "" found "${found}")
  file(REAL_PATH "${found}" found)
  file(REAL_PATH "${PACKAGE_DIR}" expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "the consumer found Tessaview in ${found}, not in ${expected}")
  endif()
endif()

if(NOT JOBS)
  set(JOBS 1)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY}" --parallel ${JOBS}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

if(RUN)
  string(REPLACE "|" ";" command "${RUN}")
  list(POP_FRONT command program)
  execute_process(COMMAND "${BINARY}/${program}" ${command}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  message("${output}${errors}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} ended with ${status}")
  endif()
  if(DEFINED EXPECT AND NOT output MATCHES "${EXPECT}")
    message(FATAL_ERROR "${program}'s output does not match \"${EXPECT}\"")
  endif()
endif()
