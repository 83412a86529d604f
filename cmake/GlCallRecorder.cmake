# Counts a program's GL calls: the linker routes every call of the program, and of the libraries it
# links, to the wrappers of tests/support/GlCallRecorder.cpp (the kite_gl_recorder objects), whose X
# lines name the functions.
set(KITE_GL_RECORDER_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../tests/support/GlCallRecorder.cpp)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KITE_GL_RECORDER_SOURCE})

function(kite_record_gl_calls target)
  file(READ ${KITE_GL_RECORDER_SOURCE} _source)
  string(REGEX MATCHALL " X\\([^,()]+, *gl[A-Za-z0-9]+," _entries "${_source}")
  set(_options "LINKER:--wrap=eglGetProcAddress" "LINKER:--wrap=eglInitialize")
  foreach(_entry IN LISTS _entries)
    string(REGEX REPLACE ".*, *(gl[A-Za-z0-9]+),$" "\\1" _name "${_entry}")
    list(APPEND _options "LINKER:--wrap=${_name}")
  endforeach()
  target_link_options(${target} PRIVATE ${_options})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:kite_gl_recorder>)
  target_link_libraries(${target} PRIVATE PkgConfig::GLESV2 OpenGL::EGL)
endfunction()
