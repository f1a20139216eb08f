add_test(NAME ${TEST_NAME}.german COMMAND ${TEST_TARGET}
  --gtest_also_run_disabled_tests --gtest_filter=SetupLogGerman.*)
set_tests_properties(${TEST_NAME}.german PROPERTIES ENVIRONMENT "LANG=de_DE.UTF-8;LC_ALL=de_DE.UTF-8")
