# cmake -DBUILD_DIR=... -DPREFIX=... [-DCONFIG=...] -P install_fresh.cmake
# Installs the built tree into an empty PREFIX, as a packager or a user would.
file(REMOVE_RECURSE "${PREFIX}")
set(config_option "")
if(CONFIG)
  set(config_option --config "${CONFIG}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${config_option}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
