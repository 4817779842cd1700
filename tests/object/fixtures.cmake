# Loadable libraries for the library tests: one whose initialisation
# succeeds, one whose initialisation fails, one without initialisation, and
# a trap installed as "x.so.txt" that a scan must never load.
set(VYN_LIBRARY_FIXTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/object/libraryfixtures)

set(vyn_library_fixtures)
foreach(fixture initok initfail noinit trap)
  set(target vyn_fixture_${fixture})
  add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/fixtures/lib${fixture}.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES
    PREFIX "lib"
    OUTPUT_NAME ${fixture}
    LIBRARY_OUTPUT_DIRECTORY ${VYN_LIBRARY_FIXTURE_DIR})
  list(APPEND vyn_library_fixtures ${target})
endforeach()
set_target_properties(vyn_fixture_trap PROPERTIES OUTPUT_NAME x SUFFIX ".so.txt" PREFIX "")

if(TARGET klibrary_test)
  add_dependencies(klibrary_test ${vyn_library_fixtures})
  target_compile_definitions(klibrary_test PRIVATE VYN_LIBRARY_FIXTURE_DIR="${VYN_LIBRARY_FIXTURE_DIR}")
endif()
