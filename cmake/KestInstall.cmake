# cmake --install puts the libraries, their public headers (include/kest/...)
# and the package KestGrid in the prefix; find_package(KestGrid) then gives
# the targets KestGrid::platform, KestGrid::basegrid, KestGrid::keyedlist,
# KestGrid::grid and, when built with Qt, KestGrid::platform_qt.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KEST_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KestGrid)
set(KEST_INSTALLED_TARGETS kest_platform kest_basegrid kest_keyedlist kest_grid)
if(KEST_WITH_QT)
  list(APPEND KEST_INSTALLED_TARGETS kest_platform_qt)
endif()

install(TARGETS ${KEST_INSTALLED_TARGETS} EXPORT KestGridTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT KestGridTargets NAMESPACE KestGrid:: DESTINATION ${KEST_PACKAGE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KestGridConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/KestGridConfig.cmake INSTALL_DESTINATION ${KEST_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/KestGridConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/KestGridConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/KestGridConfigVersion.cmake
        DESTINATION ${KEST_PACKAGE_DIR})
