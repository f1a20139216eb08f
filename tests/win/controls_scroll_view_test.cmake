# Real pointer and keyboard input on the shared display: one such suite at a
# time, or they move each other's pointer.
set_tests_properties(${TEST_NAME} PROPERTIES RESOURCE_LOCK display_input)
