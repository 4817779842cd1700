# Installs the build into a fresh prefix, then configures, builds and runs a
# consumer project that finds the toolkit with find_package(vyn) and imports
# VYN_CONSUMER_INPUT with it. The README quotes the consumer's files: each
# must stand there whole, as an indented block, so the README cannot go stale.
file(REMOVE_RECURSE ${VYN_WORK_DIR})
set(prefix ${VYN_WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

file(READ ${VYN_README} readme)
foreach(name CMakeLists.txt main.cpp)
  file(READ ${VYN_CONSUMER_SOURCE}/${name} text)
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\n    " text "    ${text}")
  # Empty lines carry no indentation.
  string(REGEX REPLACE "\n    (\n|$)" "\n\\1" text "${text}")
  string(REGEX REPLACE "\n    (\n|$)" "\n\\1" text "${text}")
  string(FIND "${readme}" "${text}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not quote tests/install/consumer/${name} as it stands")
  endif()
endforeach()

run(${CMAKE_COMMAND} --install ${VYN_BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${VYN_CONSUMER_SOURCE} -B ${VYN_WORK_DIR}/build -G ${VYN_GENERATOR}
    -DCMAKE_CXX_COMPILER=${VYN_CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${VYN_WORK_DIR}/build)
execute_process(COMMAND ${VYN_WORK_DIR}/build/vyn_consumer ${VYN_CONSUMER_INPUT}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
message("${out}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "\nnode ${VYN_CONSUMER_EXPECT}, ")
  message(FATAL_ERROR "the consumer did not import ${VYN_CONSUMER_INPUT} (${rc})")
endif()
