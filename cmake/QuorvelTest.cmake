# quorvel_add_qt_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <seconds>] [ARGS <arguments...>])
# Builds one Qt Test program and registers it with CTest on the offscreen platform.
function(quorvel_add_qt_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ARGS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # The sanitizers make a program several times slower.
  if(QUORVEL_SANITIZE)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quorvel_test_support Qt6::Test ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${QUORVEL_TEST_COMPILE_OPTIONS})
  if(QUORVEL_PCH)
    if(Qt6::Widgets IN_LIST ARG_LIBS)
      target_precompile_headers(${name} REUSE_FROM quorvel_test_pch_ui)
    else()
      target_precompile_headers(${name} REUSE_FROM quorvel_test_pch_core)
    endif()
  endif()
  add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.*.debug=false;HOME=${CMAKE_CURRENT_BINARY_DIR}/home-${name};XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/home-${name}/data;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/home-${name}/config")
  quorvel_check_heap(${name})
endfunction()

# Every test runs with a checked heap: the sanitizers where the build has them, else glibc's own
# checks (a corrupted heap aborts at once, and freed or fresh memory is filled with a pattern, so
# a use after free reads garbage instead of the old value).
function(quorvel_check_heap test)
  if(QUORVEL_SANITIZE)
    # Qt's own leaks at exit are listed there; ours are still reported.
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  elseif(QUORVEL_MALLOC_DEBUG_LIBRARY)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "LD_PRELOAD=${QUORVEL_MALLOC_DEBUG_LIBRARY}" "MALLOC_CHECK_=3" "MALLOC_PERTURB_=165")
  endif()
endfunction()

# glibc checks its heap only with its debugging allocator preloaded.
find_library(QUORVEL_MALLOC_DEBUG_LIBRARY NAMES libc_malloc_debug.so.0 libc_malloc_debug.so)
