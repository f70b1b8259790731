include(GenerateExportHeader)
include(cmake/TessaviewLayers.cmake)

# The folder of the binary itself, for run paths relative to it (cmake/TessaviewInstall.cmake).
if(APPLE)
  set(TESSAVIEW_ORIGIN "@loader_path")
else()
  set(TESSAVIEW_ORIGIN "$ORIGIN")
endif()

# The settings every compiled part of the system shares: the include prefix, C++20, warnings,
# hidden symbols.
function(tessaview_compile_settings target)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  tessaview_set_warnings(${target})
endfunction()

# tessaview_layer(LAYER SOURCES files... [HEADERS files...] [INTERNAL_HEADERS files...]
#                 [LIBRARIES targets...] [PRIVATE_LIBRARIES targets...])
#
# The target tessaview_LAYER of one layer of cmake/TessaviewLayers.cmake, in the folder
# tessaview/LAYER whose CMakeLists.txt calls it; files are relative to that folder. It links the
# layers below it that the table lets it use, and LIBRARIES (PUBLIC) and PRIVATE_LIBRARIES
# besides. HEADERS are the public headers, installed and compiled alone by CI's header check
# (VERIFY_INTERFACE_HEADER_SETS); INTERNAL_HEADERS, those of its internal/ folder, are neither.
#
# A layer whose library is itself (control, qt, forms) is that library: static, or shared under
# BUILD_SHARED_LIBS. The others (base, listview, files, automation) are object libraries, whose
# objects and public headers tessaview_platform_library() gathers into the library that holds
# them.
function(tessaview_layer layer)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;INTERNAL_HEADERS;LIBRARIES;PRIVATE_LIBRARIES"
    ${ARGN})
  set(target tessaview_${layer})
  set(library ${TESSAVIEW_LAYER_${layer}_LIBRARY})
  if(library STREQUAL layer)
    add_library(${target})
    set(header_scope PUBLIC)
    tessaview_library_settings(${target} ${library})
  else()
    add_library(${target} OBJECT)
    # Compiled as the library that holds it is.
    set(header_scope PRIVATE)
    tessaview_compile_settings(${target})
    if(BUILD_SHARED_LIBS)
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      target_compile_definitions(${target} PRIVATE tessaview_${library}_EXPORTS)
    else()
      string(TOUPPER "${library}" upper)
      target_compile_definitions(${target} PUBLIC TESSAVIEW_${upper}_STATIC_DEFINE)
    endif()
    set_property(GLOBAL APPEND PROPERTY TESSAVIEW_${library}_LAYERS ${layer})
    list(TRANSFORM ARG_HEADERS PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE headers)
    set_property(GLOBAL APPEND PROPERTY TESSAVIEW_${library}_HEADERS ${headers})
  endif()
  target_sources(${target} PRIVATE ${ARG_SOURCES})
  if(ARG_HEADERS)
    target_sources(${target} ${header_scope}
      FILE_SET HEADERS BASE_DIRS "${PROJECT_SOURCE_DIR}" FILES ${ARG_HEADERS})
  endif()
  if(ARG_INTERNAL_HEADERS)
    target_sources(${target} PRIVATE
      FILE_SET internal_headers TYPE HEADERS BASE_DIRS "${PROJECT_SOURCE_DIR}"
      FILES ${ARG_INTERNAL_HEADERS})
  endif()

  # The layers below, from the table: object libraries for their usage requirements, the
  # libraries holding the others.
  set(below "")
  tessaview_layer_closure(${layer} layers)
  foreach(used IN LISTS layers)
    if(NOT used STREQUAL layer)
      if(TESSAVIEW_LAYER_${used}_LIBRARY STREQUAL library)
        list(APPEND below tessaview_${used})
      endif()
    endif()
  endforeach()
  tessaview_layer_libraries(${layer} libraries)
  target_link_libraries(${target} PUBLIC ${below} ${libraries} ${ARG_LIBRARIES})
  if(ARG_PRIVATE_LIBRARIES)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_LIBRARIES})
  endif()
  set_target_properties(${target} PROPERTIES TESSAVIEW_LAYER ${layer})
endfunction()

# tessaview_platform_library(LIBRARY [LIBRARIES targets...] [PRIVATE_LIBRARIES targets...]): the
# library LIBRARY (tessaview_LIBRARY) of the object-library layers that name it, with their objects
# and their public headers. Called once those layers are defined.
function(tessaview_platform_library library)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;PRIVATE_LIBRARIES" ${ARGN})
  set(target tessaview_${library})
  get_property(layers GLOBAL PROPERTY TESSAVIEW_${library}_LAYERS)
  get_property(headers GLOBAL PROPERTY TESSAVIEW_${library}_HEADERS)
  add_library(${target})
  foreach(layer IN LISTS layers)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:tessaview_${layer}>)
  endforeach()
  target_sources(${target} PUBLIC
    FILE_SET HEADERS BASE_DIRS "${PROJECT_SOURCE_DIR}" FILES ${headers})
  tessaview_library_settings(${target} ${library})
  target_link_libraries(${target} PUBLIC ${ARG_LIBRARIES})
  if(ARG_PRIVATE_LIBRARIES)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_LIBRARIES})
  endif()
endfunction()

# The settings of a library that programs link: its name for consumers (Tessaview::NAME, in the
# build tree and in the installed package), its export header
# tessaview/tessaview_NAME_export.hpp, whose macro TESSAVIEW_<NAME>_EXPORT marks the classes and
# free functions of the public headers that a shared build exports (every other symbol stays
# hidden), and its version. Static builds define TESSAVIEW_<NAME>_STATIC_DEFINE, which empties
# the macro.
#
# Tests and benchmarks reach the internal classes too, which a shared library does not export:
# they link tessaview_NAME_internal, which in a static build is the library itself and in a
# shared one a static library of the same objects.
function(tessaview_library_settings target name)
  string(TOUPPER "${name}" upper)
  set(export_header "${PROJECT_BINARY_DIR}/generated/tessaview/tessaview_${name}_export.hpp")
  generate_export_header(${target} BASE_NAME TESSAVIEW_${upper} EXPORT_FILE_NAME "${export_header}")
  tessaview_compile_settings(${target})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "SHARED_LIBRARY")
    target_compile_definitions(${target} PUBLIC TESSAVIEW_${upper}_STATIC_DEFINE)
  endif()
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  add_library(Tessaview::${name} ALIAS ${target})
  set_property(GLOBAL APPEND PROPERTY TESSAVIEW_LIBRARIES ${target})
endfunction()

# tessaview_internal_libraries(): defines tessaview_NAME_internal for every library, once all of
# them are defined (see tessaview_library_settings).
function(tessaview_internal_libraries)
  get_property(libraries GLOBAL PROPERTY TESSAVIEW_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(type ${library} TYPE)
    if(NOT type STREQUAL "SHARED_LIBRARY")
      add_library(${library}_internal ALIAS ${library})
      continue()
    endif()
    # A library gathered from object-library layers has no objects of its own: theirs.
    string(REGEX REPLACE "^tessaview_" "" name ${library})
    get_property(layers GLOBAL PROPERTY TESSAVIEW_${name}_LAYERS)
    set(objects $<TARGET_OBJECTS:${library}>)
    if(layers)
      list(TRANSFORM layers REPLACE "(.+)" "$<TARGET_OBJECTS:tessaview_\\1>" OUTPUT_VARIABLE objects)
    endif()
    add_library(${library}_internal STATIC EXCLUDE_FROM_ALL ${objects})
    tessaview_compile_settings(${library}_internal)
    # The same dependencies, each through its own internal twin.
    get_target_property(linked ${library} LINK_LIBRARIES)
    foreach(dependency IN LISTS linked)
      if(dependency IN_LIST libraries)
        target_link_libraries(${library}_internal PUBLIC ${dependency}_internal)
      elseif(TARGET ${dependency})
        get_target_property(dependency_type ${dependency} TYPE)
        if(NOT dependency_type STREQUAL "OBJECT_LIBRARY")
          target_link_libraries(${library}_internal PUBLIC ${dependency})
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# tessaview_program_library(TARGET LIBRARY SOURCES...): a static library of a program's own code
# (the tool's printer, the demonstration form), shared by the program and its tests, over
# tessaview_LIBRARY. Its twin TARGET_internal, over tessaview_LIBRARY_internal, is what the tests
# link (the same library in a static build).
function(tessaview_program_library target library)
  add_library(${target} STATIC ${ARGN})
  target_link_libraries(${target} PUBLIC tessaview_${library})
  tessaview_set_warnings(${target})
  if(BUILD_SHARED_LIBS)
    add_library(${target}_internal STATIC EXCLUDE_FROM_ALL ${ARGN})
    target_link_libraries(${target}_internal PUBLIC tessaview_${library}_internal)
    tessaview_set_warnings(${target}_internal)
  else()
    add_library(${target}_internal ALIAS ${target})
  endif()
endfunction()
