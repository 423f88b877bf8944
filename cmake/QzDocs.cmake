# SPDX-License-Identifier: MIT
# The API reference: `cmake --build BUILD --target docs` runs Doxygen (Debian's
# `doxygen`) over the public headers into BUILD/docs/html. Any Doxygen warning
# fails the target; so does an undocumented public member unless
# QZ_DOCS_STRICT is off (BUILD/docs/undocumented.txt lists them either way).
# The test package.docs runs the same check.
find_package(Doxygen QUIET)
option(QZ_DOCS_STRICT "Fail the docs target on undocumented public members" ON)
if(NOT DOXYGEN_FOUND)
  return()
endif()
set(QZ_DOXYGEN_INPUT "")
foreach(header ${QZ_PUBLIC_HEADERS})
  # The JsonCpp alias has nothing of its own to document.
  if(NOT header STREQUAL "host/qzlib/Json.h")
    string(APPEND QZ_DOXYGEN_INPUT " \"${PROJECT_SOURCE_DIR}/datadef/${header}\"")
  endif()
endforeach()
set(QZ_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${QZ_DOCS_DIR}/Doxyfile @ONLY)
add_custom_target(docs
  COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${DOXYGEN_EXECUTABLE} -DDOCS_DIR=${QZ_DOCS_DIR}
    -DSTRICT=${QZ_DOCS_STRICT} -P ${PROJECT_SOURCE_DIR}/cmake/QzDocsRun.cmake
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "API reference in ${QZ_DOCS_DIR}/html"
  VERBATIM)
