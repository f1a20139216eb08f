# The installers come from the fixture of the in-process window test
# (tests/win/setup_setup_window_test.cmake), which builds them into this folder.
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED window_packages
                     RESOURCE_LOCK "display_input;start_menu" TIMEOUT 600)
string(REPLACE "/" "\\\\" e2e_window_packages "Z:${CMAKE_BINARY_DIR}/window_packages")
target_compile_definitions(${TEST_TARGET} PRIVATE WINDOW_PACKAGES="${e2e_window_packages}")
