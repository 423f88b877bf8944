# Runs one Windows test program under the emulator and passes only when the
# program ran to its end: status 0 and its closing line in the output. Wine's
# server can crash under a heavy parallel load; the programs it served then
# end with status 0 part-way through (or before their first line), which the
# status alone would count as a pass.
#   cmake -DEMULATOR=wine -DEXE=prog.exe [-DARGS=a|b|...] -DDONE=regex
#         [-DTIMEOUT=seconds] -P wine_run.cmake
# ARGS are separated by "|" (a CMake list would be split on the way here).
cmake_minimum_required(VERSION 3.18)
foreach(required EMULATOR EXE DONE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "wine_run.cmake: -D${required}=... missing")
  endif()
endforeach()
set(args "")
if(DEFINED ARGS AND NOT ARGS STREQUAL "")
  string(REPLACE "|" ";" args "${ARGS}")
endif()
if(NOT DEFINED TIMEOUT)
  set(TIMEOUT 880)  # below the suite's per-test limit, so the program is ended here
endif()
execute_process(COMMAND ${EMULATOR} ${EXE} ${args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
  ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE TIMEOUT ${TIMEOUT})
get_filename_component(name "${EXE}" NAME)
if(out MATCHES "wineserver crashed")
  message(FATAL_ERROR "${name}: Wine's server crashed during the run (status ${rc}); nothing it ran counts")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${name} failed: ${rc}")
endif()
if(NOT out MATCHES "${DONE}")
  message(FATAL_ERROR "${name} ended with status 0 without its closing line (${DONE}): "
    "it was cut off (Wine's server may have crashed)")
endif()
