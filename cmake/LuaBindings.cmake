# The engine's Lua bindings, generated from the engine's headers by tools/bindgen into the build
# tree. The generator reruns only when a header it read, its configuration or its own scripts
# change; the class files build in unity batches.

set(KITE_BINDGEN_DIR ${CMAKE_SOURCE_DIR}/tools/bindgen)
set(KITE_BINDGEN_CONFIGS
  ${KITE_BINDGEN_DIR}/kite.bindings
  ${KITE_BINDGEN_DIR}/kite_experimental.bindings
  ${KITE_BINDGEN_DIR}/kite_audio.bindings
  ${KITE_BINDGEN_DIR}/kite_audioengine.bindings
  ${KITE_BINDGEN_DIR}/kite_deprecated.bindings
  ${KITE_BINDGEN_DIR}/kite_ui.bindings
  ${KITE_BINDGEN_DIR}/kite_experimental_video.bindings
  ${KITE_BINDGEN_DIR}/kite_experimental_webview.bindings
  ${KITE_BINDGEN_DIR}/kite_studio.bindings
  ${KITE_BINDGEN_DIR}/kite_studioloader.bindings)
set(KITE_BINDGEN_SCRIPTS
  ${KITE_BINDGEN_DIR}/bindgen.py
  ${KITE_BINDGEN_DIR}/bindconfig.py
  ${KITE_BINDGEN_DIR}/bindtypes.py
  ${KITE_BINDGEN_DIR}/bindemit.py
  ${KITE_BINDGEN_DIR}/toluagen.py)
set(KITE_BINDGEN_OUT ${CMAKE_BINARY_DIR}/generated/lua/bindings)
set(KITE_BINDINGS_MANIFEST ${KITE_BINDGEN_OUT}/manifest.json)
set(KITE_BINDINGS_UNITY_BATCH 8 CACHE STRING "Generated binding files per unity batch")

# libclang's Python module comes with the system Python (python3-clang-*); a Python of its own
# on PATH usually cannot import it.
if(NOT KITE_BINDGEN_PYTHON)
  find_program(_kite_path_python python3)
  foreach(_candidate /usr/bin/python3 ${_kite_path_python})
    if(EXISTS ${_candidate})
      execute_process(COMMAND ${_candidate} -c "import clang.cindex; clang.cindex.Index.create()"
        RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
      if(_rc EQUAL 0)
        set(KITE_BINDGEN_PYTHON ${_candidate} CACHE FILEPATH "Python that can import clang.cindex")
        break()
      endif()
    endif()
  endforeach()
  if(NOT KITE_BINDGEN_PYTHON)
    message(FATAL_ERROR "No Python can import clang.cindex: install python3-clang-14")
  endif()
endif()

# The file list follows the configuration and where the headers lie (each class's file goes to the
# folder of its header's area), so it is known before anything is parsed. A header added, moved or
# removed lists the files anew; editing one does not.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KITE_BINDGEN_CONFIGS} ${KITE_BINDGEN_DIR}/bindconfig.py
                                                               ${KITE_BINDGEN_DIR}/bindgen.py)
file(GLOB_RECURSE _kite_engine_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.h)
execute_process(
  COMMAND ${KITE_BINDGEN_PYTHON} ${KITE_BINDGEN_DIR}/bindgen.py --list-outputs --source-root ${CMAKE_SOURCE_DIR}
          --out-dir ${KITE_BINDGEN_OUT} ${KITE_BINDGEN_CONFIGS}
  OUTPUT_VARIABLE KITE_BINDINGS_OUTPUTS
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "tools/bindgen: bad configuration")
endif()

function(kite_add_lua_bindings target)
  # In the directory of the target that compiles the outputs, as CMake asks.
  add_custom_command(
    OUTPUT ${KITE_BINDINGS_MANIFEST} ${KITE_BINDINGS_OUTPUTS}
    COMMAND ${KITE_BINDGEN_PYTHON} ${KITE_BINDGEN_DIR}/bindgen.py
            --source-root ${CMAKE_SOURCE_DIR} --out-dir ${KITE_BINDGEN_OUT}
            --depfile ${KITE_BINDGEN_OUT}/bindings.d
            ${KITE_BINDGEN_CONFIGS}
    DEPENDS ${KITE_BINDGEN_CONFIGS} ${KITE_BINDGEN_SCRIPTS}
    DEPFILE ${KITE_BINDGEN_OUT}/bindings.d
    COMMENT "Generating the Lua bindings"
    VERBATIM)
  get_target_property(_own ${target} SOURCES)
  set_source_files_properties(${_own} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${KITE_BINDINGS_MANIFEST} ${KITE_BINDINGS_OUTPUTS})
  target_include_directories(${target} PRIVATE ${KITE_BINDGEN_OUT})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KITE_BINDINGS_UNITY_BATCH})
endfunction()

# The game's own Lua API (tolua_TcpNetManual_open and the two functions it calls), from a
# declaration file of its own; no header is parsed for it.
set(KITE_GAME_BINDGEN_CONFIGS ${KITE_BINDGEN_DIR}/game.bindings)
set(KITE_GAME_BINDGEN_OUT ${CMAKE_BINARY_DIR}/generated/lua/game)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KITE_GAME_BINDGEN_CONFIGS})
execute_process(
  COMMAND ${KITE_BINDGEN_PYTHON} ${KITE_BINDGEN_DIR}/bindgen.py --list-outputs --out-dir ${KITE_GAME_BINDGEN_OUT}
          ${KITE_GAME_BINDGEN_CONFIGS}
  OUTPUT_VARIABLE KITE_GAME_BINDINGS_OUTPUTS
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "tools/bindgen: bad game binding configuration")
endif()
function(kite_add_game_bindings target)
  add_custom_command(
    OUTPUT ${KITE_GAME_BINDINGS_OUTPUTS}
    COMMAND ${KITE_BINDGEN_PYTHON} ${KITE_BINDGEN_DIR}/bindgen.py --out-dir ${KITE_GAME_BINDGEN_OUT}
            ${KITE_GAME_BINDGEN_CONFIGS}
    DEPENDS ${KITE_GAME_BINDGEN_CONFIGS} ${KITE_BINDGEN_DIR}/bindgen.py ${KITE_BINDGEN_DIR}/toluagen.py
    COMMENT "Generating the game's Lua API"
    VERBATIM)
  target_sources(${target} PRIVATE ${KITE_GAME_BINDINGS_OUTPUTS})
  target_include_directories(${target} PRIVATE ${KITE_GAME_BINDGEN_OUT})
endfunction()
