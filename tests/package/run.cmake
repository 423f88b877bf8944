# Installs the built library into a scratch prefix (never the one it was
# configured for), then builds and runs a consumer three ways: through the
# CMake package, through pkg-config, and with the sources added as a
# subdirectory of the consumer's own project.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}")
  endif()
endfunction()
function(run_out var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
if(jobs GREATER 6)
  set(jobs 6)
endif()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
# Only the public headers are installed.
file(GLOB_RECURSE installed RELATIVE ${prefix}/include ${prefix}/include/*)
foreach(header ${installed})
  if(header MATCHES "Impl\\.h$|SearchText\\.h$")
    message(FATAL_ERROR "internal header installed: ${header}")
  endif()
endforeach()

set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=${SANITIZE}")
endif()

# 1. find_package(QzDataDef)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/consumer -B ${WORK_DIR}/build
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

# 2. pkg-config: the paths it gives lie in the prefix installed to.
file(GLOB pc_file ${prefix}/*/pkgconfig/qzdatadef.pc ${prefix}/*/*/pkgconfig/qzdatadef.pc)
if(NOT pc_file)
  message(FATAL_ERROR "no qzdatadef.pc under ${prefix}")
endif()
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run_out(pc_libdir pkg-config --variable=libdir qzdatadef)
run_out(pc_includedir pkg-config --variable=includedir qzdatadef)
foreach(dir pc_libdir pc_includedir)
  get_filename_component(real ${${dir}} REALPATH)
  string(FIND "${real}/" "${prefix}/" at)
  if(NOT at EQUAL 0 OR NOT EXISTS ${real})
    message(FATAL_ERROR "pkg-config ${dir} is ${${dir}}, not inside ${prefix}")
  endif()
endforeach()
run_out(pc_cflags pkg-config --cflags qzdatadef)
run_out(pc_libs pkg-config --libs qzdatadef)
separate_arguments(pc_cflags UNIX_COMMAND "${pc_cflags}")
separate_arguments(pc_libs UNIX_COMMAND "${pc_libs}")
separate_arguments(flag_list UNIX_COMMAND "${flags}")
get_filename_component(real_libdir ${pc_libdir} REALPATH)
run(${CXX} -std=c++17 ${flag_list} ${pc_cflags} ${SOURCE_DIR}/consumer/main.cpp
  -o ${WORK_DIR}/pc-consumer ${pc_libs} -Wl,-rpath,${real_libdir})
run(${WORK_DIR}/pc-consumer)

# 3. add_subdirectory, with GoogleTest and Google Benchmark out of reach. Built
# without optimisation, and only in the plain suite: what matters is that the
# library alone is configured, builds and links.
if(SANITIZE)
  return()
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/subproject -B ${WORK_DIR}/subproject
  -DQZ_SOURCE_ROOT=${PROJECT_ROOT} -DCMAKE_BUILD_TYPE=
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/subproject -j ${jobs})
run(${WORK_DIR}/subproject/consumer)
