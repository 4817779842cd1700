include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/VynUnitySkip.cmake)

# Product sources compiled this many to a unit (0: one by one). The test
# builds use it to parse the shared headers once per batch; sources listed by
# scripts/unity-skip are built on their own.
set(VYN_UNITY_BATCH 0 CACHE STRING "Product sources per compile unit (0: no unity build)")

# Unity batches for a target, sources set apart left out of them.
function(vyn_unity target)
  if(NOT VYN_UNITY_BATCH)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VYN_UNITY_BATCH})
  set(skip)
  foreach(file ${VYN_UNITY_SKIP})
    list(APPEND skip ${PROJECT_SOURCE_DIR}/${file})
  endforeach()
  if(skip)
    set_source_files_properties(${skip} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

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
  vyn_unity(${target})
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
