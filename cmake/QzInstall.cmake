include(CMakePackageConfigHelpers)

install(TARGETS QzDataDef EXPORT QzDataDefTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Public headers keep their datadef/... paths; headers ending in "Impl.h" are private.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/datadef/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/datadef
  FILES_MATCHING PATTERN "*.h" PATTERN "*Impl.h" EXCLUDE)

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

configure_file(${PROJECT_SOURCE_DIR}/cmake/qzdatadef.pc.in
  ${PROJECT_BINARY_DIR}/qzdatadef.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qzdatadef.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
