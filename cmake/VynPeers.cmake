# Other readers of the same file formats, used only as oracles by tests and
# as speed references by benchmarks; the product never links them. Found
# only in the native 64-bit builds (the packages are not multi-arch here).
# vyn_link_peers(<target> <name>) links the peers a test or benchmark named
# <name> compares against and defines VYN_HAVE_<PEER> for each one found.
set(VYN_PEERS_USABLE OFF)
if(CMAKE_SIZEOF_VOID_P EQUAL 8 AND NOT CMAKE_CROSSCOMPILING)
  set(VYN_PEERS_USABLE ON)
endif()

if(VYN_PEERS_USABLE)
  find_library(VYN_DIME_LIBRARY dime)
  find_path(VYN_DIME_INCLUDE dime/Input.h)
  find_library(VYN_DXFLIB_LIBRARY dxflib)
  find_path(VYN_DXFLIB_INCLUDE dxflib/dl_dxf.h)
  find_library(VYN_TINYOBJ_LIBRARY tinyobjloader_double)
  find_path(VYN_TINYOBJ_INCLUDE tiny_obj_loader.h)
endif()

function(vyn_link_peers target name)
  if(NOT VYN_PEERS_USABLE)
    return()
  endif()
  if(name MATCHES "dxf")
    if(VYN_DIME_LIBRARY AND VYN_DIME_INCLUDE)
      target_link_libraries(${target} PRIVATE ${VYN_DIME_LIBRARY})
      target_include_directories(${target} SYSTEM PRIVATE ${VYN_DIME_INCLUDE})
      target_compile_definitions(${target} PRIVATE VYN_HAVE_DIME=1)
    endif()
    if(VYN_DXFLIB_LIBRARY AND VYN_DXFLIB_INCLUDE)
      target_link_libraries(${target} PRIVATE ${VYN_DXFLIB_LIBRARY})
      target_include_directories(${target} SYSTEM PRIVATE ${VYN_DXFLIB_INCLUDE}/dxflib)
      target_compile_definitions(${target} PRIVATE VYN_HAVE_DXFLIB=1)
    endif()
  endif()
  if(name MATCHES "(reader|writer)obj")
    if(VYN_TINYOBJ_LIBRARY AND VYN_TINYOBJ_INCLUDE)
      target_link_libraries(${target} PRIVATE ${VYN_TINYOBJ_LIBRARY})
      target_include_directories(${target} SYSTEM PRIVATE ${VYN_TINYOBJ_INCLUDE})
      # The packaged library is the double-precision build.
      target_compile_definitions(${target} PRIVATE VYN_HAVE_TINYOBJ=1 TINYOBJLOADER_USE_DOUBLE=1)
    endif()
  endif()
endfunction()
