# PATH of the machine and of the user is shared with the run scenarios.
set_tests_properties(${TEST_NAME} PROPERTIES RESOURCE_LOCK machine_path)
