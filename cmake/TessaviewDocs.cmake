# The API reference: `cmake --build BUILD --target docs` makes BUILD/docs/api/html from the public
# headers with Doxygen, failing on any warning. TESSAVIEW_BUILD_DOCS makes it part of the build and
# installs it (into the documentation folder, html/).
option(TESSAVIEW_BUILD_DOCS "Build and install the API reference (needs Doxygen)" OFF)
if(TESSAVIEW_BUILD_DOCS)
  find_package(Doxygen REQUIRED)
else()
  find_package(Doxygen QUIET)
endif()
if(NOT DOXYGEN_FOUND)
  return()
endif()

set(TESSAVIEW_DOCS_OUTPUT "${PROJECT_BINARY_DIR}/docs/api")
set(docs_layers base listview files automation control)
if(TARGET tessaview_qt)
  list(APPEND docs_layers qt forms)
endif()
set(docs_headers "")
set(docs_dependencies
  "${PROJECT_SOURCE_DIR}/docs/api/mainpage.md" "${PROJECT_SOURCE_DIR}/docs/api/comments.sed")
foreach(layer IN LISTS docs_layers)
  list(APPEND docs_headers "${PROJECT_SOURCE_DIR}/tessaview/${layer}")
  file(GLOB_RECURSE layer_headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tessaview/${layer}/*.hpp")
  list(FILTER layer_headers EXCLUDE REGEX "/internal/")
  list(APPEND docs_dependencies ${layer_headers})
endforeach()
list(JOIN docs_headers " " TESSAVIEW_DOCS_HEADERS)
configure_file("${PROJECT_SOURCE_DIR}/docs/api/Doxyfile.in" "${TESSAVIEW_DOCS_OUTPUT}/Doxyfile" @ONLY)

set(docs_stamp "${TESSAVIEW_DOCS_OUTPUT}/html/index.html")
add_custom_command(OUTPUT "${docs_stamp}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${TESSAVIEW_DOCS_OUTPUT}/html"
  COMMAND Doxygen::doxygen "${TESSAVIEW_DOCS_OUTPUT}/Doxyfile"
  DEPENDS ${docs_dependencies} "${TESSAVIEW_DOCS_OUTPUT}/Doxyfile"
  WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
  COMMENT "The API reference (Doxygen)"
  VERBATIM)
if(TESSAVIEW_BUILD_DOCS)
  add_custom_target(docs ALL DEPENDS "${docs_stamp}")
  if(TESSAVIEW_INSTALL)
    install(DIRECTORY "${TESSAVIEW_DOCS_OUTPUT}/html" DESTINATION "${CMAKE_INSTALL_DOCDIR}"
      COMPONENT Documentation)
  endif()
else()
  add_custom_target(docs DEPENDS "${docs_stamp}")
endif()
