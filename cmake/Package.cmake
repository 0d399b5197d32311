# CMake package: find_package(zandrel_dds_msgs) gives zandrel::<library>.
include(CMakePackageConfigHelpers)
install(EXPORT zandrel_dds_msgs_targets NAMESPACE zandrel::
  DESTINATION ${ZANDREL_INSTALL_LIB_DIR}/cmake/zandrel_dds_msgs)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zandrel_dds_msgsConfig.cmake.in
  ${CMAKE_BINARY_DIR}/zandrel_dds_msgsConfig.cmake
  INSTALL_DESTINATION ${ZANDREL_INSTALL_LIB_DIR}/cmake/zandrel_dds_msgs)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/zandrel_dds_msgsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/zandrel_dds_msgsConfig.cmake ${CMAKE_BINARY_DIR}/zandrel_dds_msgsConfigVersion.cmake
  DESTINATION ${ZANDREL_INSTALL_LIB_DIR}/cmake/zandrel_dds_msgs)
