find_program(KITE_CCACHE ccache)
if(KITE_CCACHE)
  # Clean clones in other folders share the cache.
  get_filename_component(_kite_parent "${CMAKE_SOURCE_DIR}/.." ABSOLUTE)
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${_kite_parent} CCACHE_NOHASHDIR=1 ${KITE_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()
