# Real pointer and keyboard input.
set_tests_properties(${TEST_NAME} PROPERTIES RESOURCE_LOCK display_input)
