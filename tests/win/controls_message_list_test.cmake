# Real pointer and keyboard input and the shared clipboard.
set_tests_properties(${TEST_NAME} PROPERTIES RESOURCE_LOCK display_input)
