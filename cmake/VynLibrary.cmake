include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# One library per layer: every source below its folders, headers installed
# with their folder paths under include/vyn, exported as vyn::<name>. A layer
# whose subsystems depend on one another names one folder per subsystem.
# Usage: vyn_add_library(<name> <folder> [<folder>...] [DEPS <targets>...])
function(vyn_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(folders ${ARG_UNPARSED_ARGUMENTS})
  if(NOT folders)
    message(FATAL_ERROR "vyn_add_library(${name}): no folder given")
  endif()
  set(sources)
  foreach(folder ${folders})
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  set(target vyn_${name})
  set(kind STATIC)
  if(VYN_SHARED_LAYERS)
    set(kind SHARED)
  endif()
  add_library(${target} ${kind} ${sources})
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
  foreach(folder ${folders})
    # A folder can be listed before its first source lands.
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder})
      continue()
    endif()
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vyn/${folder}
      FILES_MATCHING PATTERN "*.h")
  endforeach()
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
