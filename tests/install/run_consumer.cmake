# Installs the build into a fresh prefix, then configures, builds and runs a
# consumer project that finds the toolkit with find_package(vyn).
file(REMOVE_RECURSE ${VYN_WORK_DIR})
set(prefix ${VYN_WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${VYN_BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${VYN_CONSUMER_SOURCE} -B ${VYN_WORK_DIR}/build -G ${VYN_GENERATOR}
    -DCMAKE_CXX_COMPILER=${VYN_CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${VYN_WORK_DIR}/build)
run(${VYN_WORK_DIR}/build/vyn_consumer)
