# Real pointer input on the shared display: one such suite at a time.
set_tests_properties(${TEST_NAME} PROPERTIES RESOURCE_LOCK display_input)
