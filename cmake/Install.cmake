# The library, its header, a CMake package and a pkg-config file. All of it can be moved as a whole.

include(CMakePackageConfigHelpers)
set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Inkvale)

install(TARGETS Inkvale EXPORT InkvaleConfig)
install(DIRECTORY include/inkvale TYPE INCLUDE)

install(EXPORT InkvaleConfig NAMESPACE Inkvale:: DESTINATION ${package_folder})
write_basic_package_version_file(InkvaleConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/InkvaleConfigVersion.cmake DESTINATION ${package_folder})

file(RELATIVE_PATH pkgconfig_to_include
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/inkvale.pc.in inkvale.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/inkvale.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
