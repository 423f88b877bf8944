# SPDX-License-Identifier: MIT
include(CMakePackageConfigHelpers)

install(TARGETS QzDataDef EXPORT QzDataDefTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The public headers, and only they (cmake/QzPublicHeaders.cmake).
foreach(header ${QZ_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/datadef/${header}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/datadef/${folder})
endforeach()

install(EXPORT QzDataDefTargets
  NAMESPACE QzDataDef::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QzDataDef)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QzDataDefConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QzDataDefConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QzDataDef)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QzDataDefConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QzDataDefConfig.cmake
  ${PROJECT_BINARY_DIR}/QzDataDefConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QzDataDef)

# The .pc file finds the prefix from where it lies, so it stays right for any
# --prefix given at install time (and after the tree is moved).
set(qz_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
  message(FATAL_ERROR "qzdatadef.pc needs CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR "
    "relative to the prefix")
endif()
file(RELATIVE_PATH qz_pc_to_prefix /qz-prefix/${qz_pc_dir} /qz-prefix)
string(REGEX REPLACE "/$" "" qz_pc_to_prefix "${qz_pc_to_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/qzdatadef.pc.in
  ${PROJECT_BINARY_DIR}/qzdatadef.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qzdatadef.pc DESTINATION ${qz_pc_dir})

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
