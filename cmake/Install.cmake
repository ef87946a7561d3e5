# The library, its headers, the command's wire format, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/DIROdodiz)
install(TARGETS DIROdodiz EXPORT DIROdodiz)
install(EXPORT DIROdodiz NAMESPACE DIROdodiz:: FILE DIROdodizTargets.cmake DESTINATION ${package_folder})
install(FILES cmake/DIROdodizConfig.cmake DESTINATION ${package_folder})
install(DIRECTORY include/ TYPE INCLUDE)
install(FILES proto/ZELGroundControl.proto DESTINATION ${CMAKE_INSTALL_DATADIR}/DIROdodiz)

write_basic_package_version_file(DIROdodizConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/DIROdodizConfigVersion.cmake DESTINATION ${package_folder})

# Relative to the file itself, so that it holds for whatever prefix `cmake --install` is given.
file(RELATIVE_PATH pkgconfig_to_include ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/DIROdodiz.pc.in DIROdodiz.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/DIROdodiz.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
