# Installs the built library into a scratch prefix, then configures, builds and
# runs a consumer project against it.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}")
  endif()
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=${SANITIZE}")
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_EXE_LINKER_FLAGS=${flags}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)

# The installed tools work from anywhere: qzgen finds its installed sample
# description, qzlist reads what it wrote, and the man page and completion are
# in place.
if(EXISTS ${prefix}/bin/qzgen)
  execute_process(COMMAND ${prefix}/bin/qzgen sample ${WORK_DIR}/sample
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed qzgen sample failed (${rc})")
  endif()
  run(${prefix}/bin/qzlist -q ${WORK_DIR}/sample/playlist validate)
  foreach(doc share/man/man1/qzlist.1 share/bash-completion/completions/qzlist)
    if(NOT EXISTS ${prefix}/${doc})
      message(FATAL_ERROR "not installed: ${doc}")
    endif()
  endforeach()
endif()
