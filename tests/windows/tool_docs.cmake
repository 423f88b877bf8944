# Writes OUT.1 (man page) and OUT.bash (completion) from TOOL --man / --completion.
foreach(pair "man;1" "completion;bash")
  list(GET pair 0 option)
  list(GET pair 1 ext)
  execute_process(COMMAND ${EMULATOR} ${TOOL} --${option}
    OUTPUT_FILE ${OUT}.${ext} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} --${option} failed: ${rc}")
  endif()
endforeach()
