# Collects the C and C++ sources below the given folders (recursively).
function(kite_collect_sources out)
  set(_all)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND _all ${_found})
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# Warnings for our own code; errors with KITE_WERROR (CI and scripts/test.sh turn it on).
function(kite_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KITE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
