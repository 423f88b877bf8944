# Writes OUT.1 (man page) and OUT.bash (completion) from TOOL --man / --completion.
# Each must be whole: a run Wine's server cut off can end with status 0 and
# an empty or partial file.
foreach(item "man;1;^\\.TH QZLIST" "completion;bash;\ncomplete -F [^\n]+\n$")
  list(GET item 0 option)
  list(GET item 1 ext)
  list(GET item 2 whole)
  execute_process(COMMAND ${EMULATOR} ${TOOL} --${option}
    OUTPUT_FILE ${OUT}.${ext} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} --${option} failed: ${rc}")
  endif()
  file(READ ${OUT}.${ext} text)
  if(NOT text MATCHES "${whole}")
    message(FATAL_ERROR "${TOOL} --${option} wrote a cut-off ${OUT}.${ext}")
  endif()
endforeach()
