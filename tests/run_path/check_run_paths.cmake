# cmake -DREADELF=... (-DBINARIES=list-file | -DPREFIX=folder) [-DINSTALLED=ON | -DSYSTEM=ON]
#       [-DTREE=folder]
#       [-DRUN="program|argument|..."] -DWORK=folder -P check_run_paths.cmake
#
# Reads the run path (DT_RUNPATH, DT_RPATH) of every ELF file named in BINARIES, one a line
# (folders, links and other files are passed over, so a package's file list will do), or found
# under PREFIX, and fails where one
# - has an empty entry (a leading, trailing or doubled colon, or an empty string), which makes the
#   loader search the current folder;
# - has an entry neither absolute nor relative to the binary's own folder ($ORIGIN), which the
#   loader takes from the current folder as well;
# - loads no library of ours yet has an entry that leads to them ($ORIGIN, or one inside TREE,
#   the build folder): a run path is for the libraries it names, not a habit;
# - loads one of ours that none of its entries holds.
# INSTALLED binaries may only have entries relative to $ORIGIN (an installed package is moved as a
# whole), and must find our libraries inside PREFIX. SYSTEM binaries, installed as a distribution
# installs them, have no run path at all: the loader finds the libraries in the system's folders.
# RUN, a program and its arguments, is then run in WORK, a fresh folder holding empty files named
# as the system's C and C++ libraries: where the loader looked there, the program would not start.
if(NOT READELF)
  message(FATAL_ERROR "READELF names no readelf program")
endif()

set(binaries "")
if(BINARIES)
  file(STRINGS "${BINARIES}" binaries)
elseif(PREFIX)
  file(GLOB_RECURSE binaries LIST_DIRECTORIES false "${PREFIX}/*")
else()
  message(FATAL_ERROR "give BINARIES or PREFIX")
endif()

# is_elf(FILE RESULT): whether FILE is a regular file that starts as an ELF file does.
function(is_elf file result)
  set(${result} OFF PARENT_SCOPE)
  if(IS_SYMLINK "${file}" OR IS_DIRECTORY "${file}" OR NOT EXISTS "${file}")
    return()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    set(${result} ON PARENT_SCOPE)
  endif()
endfunction()

# dynamic_entries(FILE NEEDED RUN_PATHS): the libraries FILE loads and its run-path strings.
function(dynamic_entries file needed_out run_paths_out)
  execute_process(COMMAND "${READELF}" -d -W "${file}" OUTPUT_VARIABLE dump
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} -d ${file} failed: ${errors}")
  endif()
  set(needed "")
  set(run_paths "")
  string(REGEX MATCHALL "\\((NEEDED|RPATH|RUNPATH)\\)[^[\n]*\\[[^]\n]*\\]" entries "${dump}")
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "\\[([^]\n]*)\\]$" value "${entry}")
    set(value "${CMAKE_MATCH_1}")
    if(entry MATCHES "^\\(NEEDED\\)")
      list(APPEND needed "${value}")
    else()
      # A marker in place of the value, so that an empty run path stays an element of the list.
      list(APPEND run_paths "<${value}>")
    endif()
  endforeach()
  set(${needed_out} "${needed}" PARENT_SCOPE)
  set(${run_paths_out} "${run_paths}" PARENT_SCOPE)
endfunction()

set(faults "")
set(checked 0)
foreach(binary IN LISTS binaries)
  is_elf("${binary}" elf)
  if(NOT elf)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  dynamic_entries("${binary}" needed run_paths)
  set(ours "${needed}")
  list(FILTER ours INCLUDE REGEX "^libtessaview_")
  get_filename_component(origin "${binary}" DIRECTORY)

  set(folders "")
  if(SYSTEM)
    if(run_paths)
      list(APPEND faults "${binary}: a run path in a binary installed into the system: ${run_paths}")
    endif()
    continue()
  endif()
  foreach(marked IN LISTS run_paths)
    string(REGEX REPLACE "^<(.*)>$" "\\1" run_path "${marked}")
    if(run_path STREQUAL "" OR run_path MATCHES "(^:|::|:$)")
      list(APPEND faults "${binary}: an empty entry in its run path [${run_path}]")
      continue()
    endif()
    string(REPLACE ":" ";" entries "${run_path}")
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^\\$(ORIGIN|{ORIGIN})(/|$)")
        string(REGEX REPLACE "^\\$(ORIGIN|{ORIGIN})" "${origin}" folder "${entry}")
        set(leads_to_ours ON)
      elseif(INSTALLED)
        list(APPEND faults "${binary}: an installed binary's run-path entry not relative to its own folder: ${entry}")
        continue()
      elseif(entry MATCHES "^/")
        set(folder "${entry}")
        set(leads_to_ours OFF)
        if(TREE)
          cmake_path(IS_PREFIX TREE "${folder}" NORMALIZE leads_to_ours)
        endif()
      else()
        list(APPEND faults "${binary}: a run-path entry the loader reads from the current folder: ${entry}")
        continue()
      endif()
      if(leads_to_ours AND NOT ours)
        list(APPEND faults "${binary}: loads none of our libraries, yet its run path has ${entry}")
      endif()
      list(APPEND folders "${folder}")
    endforeach()
  endforeach()

  foreach(library IN LISTS ours)
    set(found "")
    foreach(folder IN LISTS folders)
      if(EXISTS "${folder}/${library}")
        file(REAL_PATH "${folder}/${library}" found)
        break()
      endif()
    endforeach()
    if(NOT found)
      list(APPEND faults "${binary}: none of its run path's folders [${folders}] holds ${library}")
    elseif(INSTALLED)
      cmake_path(IS_PREFIX PREFIX "${found}" NORMALIZE inside)
      if(NOT inside)
        list(APPEND faults "${binary}: finds ${library} outside ${PREFIX}, at ${found}")
      endif()
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  list(APPEND faults "no ELF file among the binaries given")
endif()
if(faults)
  list(JOIN faults "\n" report)
  message(FATAL_ERROR "${report}")
endif()
message(STATUS "${checked} binaries: every run path sound")

if(RUN)
  if(NOT WORK)
    message(FATAL_ERROR "RUN needs a WORK folder")
  endif()
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  foreach(decoy IN ITEMS libc.so.6 libstdc++.so.6 libm.so.6 libgcc_s.so.1)
    file(TOUCH "${WORK}/${decoy}")
  endforeach()
  string(REPLACE "|" ";" command "${RUN}")
  list(JOIN command " " shown)
  execute_process(COMMAND ${command} WORKING_DIRECTORY "${WORK}"
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "run from a folder holding empty libc.so.6 and libstdc++.so.6, "
      "${shown} ended with ${status}: ${output}${errors}")
  endif()
  message(STATUS "${shown}, run from a folder holding empty system libraries: ${output}")
endif()
