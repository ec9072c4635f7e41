# Compile cache, linker and debug information: what keeps a build of the whole tree short.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/ccache-launcher.sh.in ${CMAKE_BINARY_DIR}/ccache-launcher.sh
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
    @ONLY)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launcher.sh)
  # Debug information names files relative to the tree, as the cache keys do.
  add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
else()
  message(STATUS "ccache not found: building without a compile cache")
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
else()
  message(STATUS "mold not found: linking with the default linker")
endif()

# Tests and benchmarks need file and line in a backtrace, not full variable information; the
# application keeps the build type's full debug information.
set(QUORVEL_LIGHT_DEBUG_OPTIONS $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
# Test programs are compiled with less optimisation as well: the code they test is the
# libraries', built as for the application; benchmarks keep the full optimisation.
set(QUORVEL_TEST_COMPILE_OPTIONS ${QUORVEL_LIGHT_DEBUG_OPTIONS} $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
