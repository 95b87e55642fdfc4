# Runs a build-time command and keeps its chatter (key generation progress
# dashes, the launch configuration's key-derivation notice) off the build's
# output; on failure prints everything it said and fails the build step.
#   cmake -DKV_WHAT="what it makes" -P KorvaneQuietCommand.cmake <program> <args...>
set(command)
set(i 0)
set(collecting OFF)
while(i LESS CMAKE_ARGC)
  if(collecting)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" MATCHES "KorvaneQuietCommand\\.cmake$")
    set(collecting ON)
  endif()
  math(EXPR i "${i} + 1")
endwhile()
if(NOT command)
  message(FATAL_ERROR "KorvaneQuietCommand: no command given")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  list(JOIN command " " shown)
  message(FATAL_ERROR "${KV_WHAT} failed (${result}): ${shown}\n${out}${err}")
endif()
