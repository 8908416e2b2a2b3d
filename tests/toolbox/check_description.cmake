# Checks the toolbox's DESCRIPTION: its Version is the project version, every
# line has the module manager's form ("Field: value", a continuation starting
# with a blank, a blank line or a // comment), and every field the module
# manager requires is present.
#   cmake -DDESCRIPTION=<file> -DVERSION=<project version> -P check_description.cmake
cmake_minimum_required(VERSION 3.18)
file(STRINGS ${DESCRIPTION} lines)
set(fields)
set(n 0)
foreach(line IN LISTS lines)
  math(EXPR n "${n} + 1")
  if(line MATCHES "^([A-Za-z]+): (.*)$")
    list(APPEND fields ${CMAKE_MATCH_1})
    set(value_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  elseif(NOT line STREQUAL "" AND NOT line MATCHES "^[ \t]" AND NOT line MATCHES "^//")
    message(FATAL_ERROR "DESCRIPTION line ${n} is no 'Field: value' line: '${line}'")
  endif()
endforeach()
foreach(required Toolbox Title Summary Version Author Maintainer Category Entity License
                 ScilabVersion Depends Date Description)
  if(NOT required IN_LIST fields)
    message(FATAL_ERROR "DESCRIPTION lacks the field ${required} (or its ': ' separator)")
  endif()
endforeach()
if(NOT value_Version STREQUAL VERSION)
  message(FATAL_ERROR "DESCRIPTION says Version ${value_Version}; the project version is ${VERSION}")
endif()
message(STATUS "DESCRIPTION: vantra ${value_Version}, every required field present")
