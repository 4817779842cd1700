include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# One library per layer folder: every source below the folder, headers
# installed with their folder path under include/vyn, exported as vyn::<name>.
# Usage: vyn_add_library(<name> <folder> [DEPS <targets>...])
function(vyn_add_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  set(target vyn_${name})
  add_library(${target} STATIC ${sources})
  add_library(vyn::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/vyn>)
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  install(TARGETS ${target} EXPORT vynTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vyn/${folder}
    FILES_MATCHING PATTERN "*.h")
endfunction()

# The package files; call once after every layer is added.
function(vyn_install_package)
  install(EXPORT vynTargets NAMESPACE vyn:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vyn)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vynConfig.cmake.in
    ${PROJECT_BINARY_DIR}/vynConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vyn)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/vynConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/vynConfig.cmake ${PROJECT_BINARY_DIR}/vynConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vyn)
endfunction()
