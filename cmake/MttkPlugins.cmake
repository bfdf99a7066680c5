# Reads plugins.txt, the one list of plug-ins and shared compiler flags that
# every build of mttk uses, into
#   MTTK_PLUGIN_ENTRIES  <folder>/<name> of each plug-in, in the file's order
#   MTTK_CXXFLAGS        the flags for the compiler in use (cxxflags, or msvcflags for MSVC)
# and fails when a gateway source in mex/ or utils/mex/ is not registered
# there, or a registered one does not exist.

set(_list ${PROJECT_SOURCE_DIR}/plugins.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_list})
file(STRINGS ${_list} _lines)
set(MTTK_PLUGIN_ENTRIES "")
set(_cxxflags "")
set(_msvcflags "")
foreach(line IN LISTS _lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  elseif(line MATCHES "^([a-z]+)[ \t]*=[ \t]*(.*)$")
    set(_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  else()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${line}.cpp)
      message(FATAL_ERROR "plugins.txt lists ${line}, but ${line}.cpp does not exist")
    endif()
    list(APPEND MTTK_PLUGIN_ENTRIES ${line})
  endif()
endforeach()
if(MSVC)
  separate_arguments(MTTK_CXXFLAGS NATIVE_COMMAND "${_msvcflags}")
else()
  separate_arguments(MTTK_CXXFLAGS UNIX_COMMAND "${_cxxflags}")
endif()

file(GLOB _gateways RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/mex/*.cpp ${PROJECT_SOURCE_DIR}/utils/mex/*.cpp)
foreach(src IN LISTS _gateways)
  string(REGEX REPLACE "\\.cpp$" "" entry ${src})
  if(NOT entry IN_LIST MTTK_PLUGIN_ENTRIES)
    message(FATAL_ERROR "${src} is not registered: add the line ${entry} to plugins.txt")
  endif()
endforeach()
