# Links where the setup writes, made from the Linux side inside the prefix
# (Wine's CreateSymbolicLinkA makes nothing): a symbolic link to a file, a
# second hard link and a symbolic link to a folder; each leads to something
# that must stay as it is.
set(WRITE_LINKS ${CMAKE_BINARY_DIR}/wineprefix/drive_c/write_links)
add_test(NAME ${TEST_NAME}.make_links COMMAND sh -c "
  ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix ${CMAKE_BINARY_DIR}/wineprefix cmd /c exit &&
  rm -rf '${WRITE_LINKS}' && mkdir -p '${WRITE_LINKS}/protected' '${WRITE_LINKS}/install' &&
  printf geschuetzt > '${WRITE_LINKS}/protected/a.txt' &&
  printf geschuetzt > '${WRITE_LINKS}/protected/b.txt' &&
  ln -s ../protected/a.txt '${WRITE_LINKS}/install/symbolic.txt' &&
  ln '${WRITE_LINKS}/protected/b.txt' '${WRITE_LINKS}/install/hard.txt' &&
  ln -s ../protected '${WRITE_LINKS}/install/folder'")
add_test(NAME ${TEST_NAME}.remove_links COMMAND rm -rf ${WRITE_LINKS})
set_tests_properties(${TEST_NAME}.make_links PROPERTIES FIXTURES_SETUP write_links)
set_tests_properties(${TEST_NAME}.remove_links PROPERTIES FIXTURES_CLEANUP write_links)
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED write_links)
