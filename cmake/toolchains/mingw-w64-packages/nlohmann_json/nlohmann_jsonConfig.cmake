# nlohmann-json for a cross build: the host's headers (Debian's nlohmann-json3-dev), copied into
# a folder of the build tree that holds nothing else, so that no C library header of the host
# comes on the include path with them.
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(_tessaview_json_source "${TESSAVIEW_HOST_NLOHMANN_JSON_INCLUDE_DIR}")
  if(NOT _tessaview_json_source)
    set(_tessaview_json_source /usr/include)
  endif()
  if(NOT EXISTS "${_tessaview_json_source}/nlohmann/json.hpp")
    set(nlohmann_json_FOUND FALSE)
    set(nlohmann_json_NOT_FOUND_MESSAGE "no nlohmann/json.hpp in ${_tessaview_json_source}")
    return()
  endif()
  set(_tessaview_json_copy "${CMAKE_BINARY_DIR}/cross-include/nlohmann-json")
  file(COPY "${_tessaview_json_source}/nlohmann" DESTINATION "${_tessaview_json_copy}")
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_tessaview_json_copy}")
endif()
set(nlohmann_json_FOUND TRUE)
