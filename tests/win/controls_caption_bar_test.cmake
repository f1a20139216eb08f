# Real pointer input moves and resizes windows on the shared display.
set_tests_properties(${TEST_NAME} PROPERTIES RESOURCE_LOCK display_input)
