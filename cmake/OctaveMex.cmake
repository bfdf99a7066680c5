# Builds MEX plug-ins for GNU Octave with the flags that mkoctfile reports.
#
#   mttk_add_plugin(NAME <name> SOURCE <gateway.cpp> OUTPUT_DIR <dir>)
#
# builds <dir>/<name>.mex from the gateway source and the kernel library, and
# puts the gateway's help file <name>.m beside it.

find_program(MKOCTFILE mkoctfile REQUIRED)
find_program(OCTAVE_CLI octave-cli REQUIRED)

function(_mttk_mkoctfile_var var out)
  execute_process(COMMAND ${MKOCTFILE} -p ${var}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mkoctfile -p ${var} failed")
  endif()
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

_mttk_mkoctfile_var(OCTINCLUDEDIR OCTAVE_INCLUDE_DIR)
_mttk_mkoctfile_var(OCTLIBDIR OCTAVE_LIB_DIR)
_mttk_mkoctfile_var(CPPFLAGS OCTAVE_CPPFLAGS)
_mttk_mkoctfile_var(CXXPICFLAG OCTAVE_PICFLAG)
_mttk_mkoctfile_var(DL_LDFLAGS OCTAVE_DL_LDFLAGS)
_mttk_mkoctfile_var(LIBOCTINTERP OCTAVE_LIBOCTINTERP)
_mttk_mkoctfile_var(LIBOCTAVE OCTAVE_LIBOCTAVE)
# INCFLAGS names the include directory and its parent.
get_filename_component(OCTAVE_INCLUDE_PARENT "${OCTAVE_INCLUDE_DIR}" DIRECTORY)

function(mttk_add_plugin)
  cmake_parse_arguments(P "" "NAME;SOURCE;OUTPUT_DIR" "" ${ARGN})
  add_library(${P_NAME} MODULE ${P_SOURCE})
  # Octave's headers are not ours to keep warning-free.
  target_include_directories(${P_NAME} SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIR} ${OCTAVE_INCLUDE_PARENT})
  target_include_directories(${P_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/gateway)
  target_compile_options(${P_NAME} PRIVATE ${OCTAVE_CPPFLAGS} ${OCTAVE_PICFLAG} ${MTTK_WARNINGS})
  # Link against Octave's libraries and refuse undefined symbols, so that a
  # gateway using anything the host does not export fails here, not at load.
  target_link_options(${P_NAME} PRIVATE ${OCTAVE_DL_LDFLAGS} -Wl,--no-undefined)
  target_link_directories(${P_NAME} PRIVATE ${OCTAVE_LIB_DIR})
  target_link_libraries(${P_NAME} PRIVATE mttk_kernels ${OCTAVE_LIBOCTINTERP} ${OCTAVE_LIBOCTAVE})
  set_target_properties(${P_NAME} PROPERTIES
    PREFIX "" SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET default)
  # The help-only .m file goes next to the plug-in, where both hosts look for
  # a MEX file's help; the plug-in still takes precedence when called.
  get_filename_component(help ${P_SOURCE} DIRECTORY)
  set(help ${help}/${P_NAME}.m)
  if(EXISTS ${help})
    add_custom_command(TARGET ${P_NAME} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${help} ${P_OUTPUT_DIR}/${P_NAME}.m)
  endif()
endfunction()
