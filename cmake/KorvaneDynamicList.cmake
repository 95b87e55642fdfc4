# Writes the dynamic list of a program that links the payment framework (run
# at build time, with -P):
#   LIBRARY  the framework's shared library
#   NM       the nm program
#   OUT      the list to write
# The program exports exactly the names the framework's dynamic symbol table
# holds: those it takes from the program (the platform's code) and those it
# defines itself, so that its copies of the platform's inline functions,
# their statics and type information bind to the program's. Everything else
# stays inside the program, where the loader never looks it up.
cmake_minimum_required(VERSION 3.20)
foreach(var LIBRARY NM OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "KorvaneDynamicList.cmake: ${var} is not set")
  endif()
endforeach()
execute_process(COMMAND ${NM} -D --format=just-symbols ${LIBRARY} OUTPUT_VARIABLE names RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not list ${LIBRARY}")
endif()
string(REGEX REPLACE "\n+" ";" names "${names}")
set(body "{\n")
foreach(name ${names})
  # A versioned name ("memcpy@GLIBC_2.14") is the system's, never the program's.
  if(name AND NOT name MATCHES "@")
    string(APPEND body "  ${name};\n")
  endif()
endforeach()
string(APPEND body "};\n")
file(WRITE ${OUT}.tmp "${body}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT}.tmp ${OUT})
file(REMOVE ${OUT}.tmp)
