# add_wine_test(NAME SOURCES ... [LIBS ...] [RESOURCES ...])
# A GoogleTest executable for Windows, run under wine through CTest. Tests are discovered when
# CTest runs (not at build time), so building needs no Wine prefix or display.
include(GoogleTest)
function(add_wine_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;RESOURCES;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_RESOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main pinslate_flags ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 120 ${T_PROPERTIES})
  _wine_test_lock_x_input(${name})
endfunction()

# Tests whose name contains "XInput" move the real pointer or keyboard, or depend on the
# foreground window: they run alone (RUN_SERIAL), since any other test that shows a window
# would take the foreground from them.
# The discovered names are only known when CTest runs, so the property is set by a CTest script
# that runs after the discovery script of the same executable.
function(_wine_test_lock_x_input name)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_x_input.cmake")
  file(WRITE "${script}"
       "foreach(t IN LISTS ${name}_TESTS)\n"
       "  if(t MATCHES \"XInput\")\n"
       "    set_tests_properties(\"\${t}\" PROPERTIES RESOURCE_LOCK x_input RUN_SERIAL TRUE)\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
