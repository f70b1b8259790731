# The layers of the system and what each may use: the one table that the build links by and that
# scripts/check-layers checks every include against. A layer is a folder under tessaview/; it may
# include the layers it USES and the layers those use in turn, never one above it.
#
#   LIBRARY  the library that holds the layer's code (Tessaview::LIBRARY): the four headless layers
#            at the bottom are one library, so that a shared build makes four shared objects
#   USES     the layers directly below it that it includes
#   QT       ON where the layer may include Qt
#
# Programs are checked by the same table: cli/ is a headless host of the control, demo/ a form.
#
# `cmake -DTESSAVIEW_PRINT_LAYERS=ON -P cmake/TessaviewLayers.cmake` prints the table, a line a
# layer or program: "NAME LIBRARY QT USES...".

set(TESSAVIEW_LAYERS base listview files automation control qt forms)

set(TESSAVIEW_LAYER_base_LIBRARY platform)
set(TESSAVIEW_LAYER_base_USES "")
set(TESSAVIEW_LAYER_base_QT OFF)

set(TESSAVIEW_LAYER_listview_LIBRARY platform)
set(TESSAVIEW_LAYER_listview_USES base)
set(TESSAVIEW_LAYER_listview_QT OFF)

set(TESSAVIEW_LAYER_files_LIBRARY platform)
set(TESSAVIEW_LAYER_files_USES base)
set(TESSAVIEW_LAYER_files_QT OFF)

set(TESSAVIEW_LAYER_automation_LIBRARY platform)
set(TESSAVIEW_LAYER_automation_USES base listview)
set(TESSAVIEW_LAYER_automation_QT OFF)

set(TESSAVIEW_LAYER_control_LIBRARY control)
set(TESSAVIEW_LAYER_control_USES base listview files automation)
set(TESSAVIEW_LAYER_control_QT OFF)

set(TESSAVIEW_LAYER_qt_LIBRARY qt)
set(TESSAVIEW_LAYER_qt_USES control)
set(TESSAVIEW_LAYER_qt_QT ON)

set(TESSAVIEW_LAYER_forms_LIBRARY forms)
set(TESSAVIEW_LAYER_forms_USES qt)
set(TESSAVIEW_LAYER_forms_QT ON)

set(TESSAVIEW_PROGRAMS cli demo)
set(TESSAVIEW_PROGRAM_cli_USES control)
set(TESSAVIEW_PROGRAM_cli_QT OFF)
set(TESSAVIEW_PROGRAM_demo_USES forms)
set(TESSAVIEW_PROGRAM_demo_QT ON)

# tessaview_layer_closure(LAYER RESULT): LAYER and every layer below it that it may use.
function(tessaview_layer_closure layer result)
  set(closure ${layer})
  foreach(used IN LISTS TESSAVIEW_LAYER_${layer}_USES TESSAVIEW_PROGRAM_${layer}_USES)
    tessaview_layer_closure(${used} below)
    list(APPEND closure ${below})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set(${result} ${closure} PARENT_SCOPE)
endfunction()

# tessaview_layer_libraries(LAYER RESULT): the libraries that hold the layers LAYER uses, other
# than its own: what its library links.
function(tessaview_layer_libraries layer result)
  tessaview_layer_closure(${layer} layers)
  set(libraries "")
  foreach(used IN LISTS layers)
    set(library ${TESSAVIEW_LAYER_${used}_LIBRARY})
    if(NOT library STREQUAL TESSAVIEW_LAYER_${layer}_LIBRARY)
      list(APPEND libraries tessaview_${library})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  set(${result} ${libraries} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND TESSAVIEW_PRINT_LAYERS)
  foreach(layer IN LISTS TESSAVIEW_LAYERS)
    tessaview_layer_closure(${layer} layers)
    string(JOIN " " line ${layer} ${TESSAVIEW_LAYER_${layer}_LIBRARY} ${TESSAVIEW_LAYER_${layer}_QT}
      ${layers})
    message(NOTICE "${line}")
  endforeach()
  foreach(program IN LISTS TESSAVIEW_PROGRAMS)
    tessaview_layer_closure(${program} layers)
    list(REMOVE_ITEM layers ${program})
    string(JOIN " " line ${program} - ${TESSAVIEW_PROGRAM_${program}_QT} ${program} ${layers})
    message(NOTICE "${line}")
  endforeach()
endif()
