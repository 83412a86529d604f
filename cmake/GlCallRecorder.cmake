# Counts a target's GL calls: the linker routes every call of the target's own code to the wrappers
# of tests/support/GlCallRecorder.cpp, whose X lines name the functions.
set(KITE_GL_RECORDER_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../tests/support/GlCallRecorder.cpp)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KITE_GL_RECORDER_SOURCE})

function(kite_record_gl_calls target)
  file(READ ${KITE_GL_RECORDER_SOURCE} _source)
  string(REGEX MATCHALL " X\\([^,()]+, *gl[A-Za-z0-9]+," _entries "${_source}")
  set(_options "LINKER:--wrap=eglGetProcAddress")
  foreach(_entry IN LISTS _entries)
    string(REGEX REPLACE ".*, *(gl[A-Za-z0-9]+),$" "\\1" _name "${_entry}")
    list(APPEND _options "LINKER:--wrap=${_name}")
  endforeach()
  target_link_options(${target} PRIVATE ${_options})
endfunction()
