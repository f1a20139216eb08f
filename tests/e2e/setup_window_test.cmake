# The installers come from the fixture of the in-process window test
# (tests/win/setup_window_test.cmake).
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED window_packages
                     RESOURCE_LOCK "display_input;start_menu" TIMEOUT 600)
target_compile_definitions(${TEST_TARGET} PRIVATE WINDOW_PACKAGES="${window_packages_wine}")
