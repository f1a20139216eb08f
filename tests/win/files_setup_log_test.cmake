# Links where the log file goes, made from the Linux side inside the prefix
# (Wine's CreateSymbolicLinkA makes nothing): a symbolic link and a second hard
# link, each to a file that the log must never write.
set(SETUP_LOG_LINKS ${CMAKE_BINARY_DIR}/wineprefix/drive_c/setup_log_links)
add_test(NAME ${TEST_NAME}.make_links COMMAND sh -c "
  ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix ${CMAKE_BINARY_DIR}/wineprefix cmd /c exit &&
  rm -rf '${SETUP_LOG_LINKS}' && mkdir -p '${SETUP_LOG_LINKS}' &&
  printf geschuetzt > '${SETUP_LOG_LINKS}/protected.txt' &&
  printf geschuetzt > '${SETUP_LOG_LINKS}/protected2.txt' &&
  ln -s protected.txt '${SETUP_LOG_LINKS}/demo.log' &&
  ln '${SETUP_LOG_LINKS}/protected2.txt' '${SETUP_LOG_LINKS}/demo1.log'")
add_test(NAME ${TEST_NAME}.remove_links COMMAND rm -rf ${SETUP_LOG_LINKS})
set_tests_properties(${TEST_NAME}.make_links PROPERTIES FIXTURES_SETUP setup_log_links)
set_tests_properties(${TEST_NAME}.remove_links PROPERTIES FIXTURES_CLEANUP setup_log_links)
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED setup_log_links)
