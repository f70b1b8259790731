include(GenerateExportHeader)

# The folder of the binary itself, for run paths relative to it (cmake/TessaviewInstall.cmake).
if(APPLE)
  set(TESSAVIEW_ORIGIN "@loader_path")
else()
  set(TESSAVIEW_ORIGIN "$ORIGIN")
endif()

# tessaview_library(TARGET NAME): the settings every library of the system shares. NAME is the
# target's name for consumers (Tessaview::NAME, in the build tree and in the installed package)
# and names its export header, tessaview/tessaview_NAME_export.hpp, whose macro
# TESSAVIEW_<NAME>_EXPORT marks the classes and free functions that a shared build exports; every
# other symbol stays hidden. Static builds define TESSAVIEW_<NAME>_STATIC_DEFINE, which empties it.
function(tessaview_library target name)
  string(TOUPPER "${name}" upper)
  set(export_header "${PROJECT_BINARY_DIR}/generated/tessaview/tessaview_${name}_export.hpp")
  generate_export_header(${target} BASE_NAME TESSAVIEW_${upper} EXPORT_FILE_NAME "${export_header}")
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "SHARED_LIBRARY")
    target_compile_definitions(${target} PUBLIC TESSAVIEW_${upper}_STATIC_DEFINE)
  endif()
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_20)
  tessaview_set_warnings(${target})
  add_library(Tessaview::${name} ALIAS ${target})
endfunction()
