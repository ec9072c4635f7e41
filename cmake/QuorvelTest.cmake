# quorvel_add_qt_test(<name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <seconds>])
# Builds one Qt Test program and registers it with CTest on the offscreen platform.
function(quorvel_add_qt_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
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
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.*.debug=false;HOME=${CMAKE_CURRENT_BINARY_DIR}/home-${name};XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/home-${name}/data;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/home-${name}/config")
  if(QUORVEL_SANITIZE)
    # Qt's own leaks at exit are listed there; ours are still reported.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp")
  endif()
endfunction()
