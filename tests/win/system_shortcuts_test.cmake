# The Linux home, which the shortcuts of the test prefix must leave alone.
set_tests_properties(${TEST_NAME} PROPERTIES ENVIRONMENT "LINUX_HOME=$ENV{HOME}")
