# Warnings for every target of the project; CI turns them into errors.
function(tessaview_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  if(TESSAVIEW_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 at -O3 reports overlapping copies inside std::string's own operator+ ("literal" +
    # std::string&&) that cannot happen (-Wrestrict, a known false positive fixed in GCC 13):
    # it stays a warning there, so that a Release build with warnings as errors succeeds.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
endfunction()
