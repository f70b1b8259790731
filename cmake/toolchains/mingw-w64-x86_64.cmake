# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the
# thread model that std::thread needs). The programs link everything statically, so that they
# run without the compiler's DLLs beside them; under Wine they run through
# CMAKE_CROSSCOMPILING_EMULATOR, which ctest and the test discovery use.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSAVIEW_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSAVIEW_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSAVIEW_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSAVIEW_MINGW_PREFIX}-windres)

# Only the target's own libraries and headers: the host's /usr/include holds the C library's
# headers, which break a cross build. Packages come from the prefixes named here.
set(CMAKE_FIND_ROOT_PATH /usr/${TESSAVIEW_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# nlohmann-json is headers only: its package here copies the host's headers into a folder of
# their own in the build tree instead of naming /usr/include.
set(nlohmann_json_DIR "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-packages/nlohmann_json" CACHE PATH
    "nlohmann-json for the cross build")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(TESSAVIEW_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT TESSAVIEW_WINE)
  find_program(TESSAVIEW_WINE NAMES wine64 wine)
endif()
if(TESSAVIEW_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${TESSAVIEW_WINE}")
endif()
