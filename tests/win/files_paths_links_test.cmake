# Wine cannot make a symbolic link from Windows code (CreateSymbolicLinkA
# reports success and creates nothing), but a Unix symbolic link inside the
# prefix shows to Windows programs as a folder that is a reparse point. The
# links are made here, from the Linux side, before the test runs.
set(FILES_LINKS_ROOT ${CMAKE_BINARY_DIR}/wineprefix/drive_c/files_links)
add_test(NAME ${TEST_NAME}.make_links COMMAND sh -c "
  ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix ${CMAKE_BINARY_DIR}/wineprefix cmd /c exit &&
  rm -rf '${FILES_LINKS_ROOT}' &&
  mkdir -p '${FILES_LINKS_ROOT}/target/inner' '${FILES_LINKS_ROOT}/outer/sub' &&
  echo keep > '${FILES_LINKS_ROOT}/target/keep.txt' &&
  echo keep > '${FILES_LINKS_ROOT}/target/inner/deep.txt' &&
  echo gone > '${FILES_LINKS_ROOT}/outer/sub/a.txt' &&
  ln -s ../target '${FILES_LINKS_ROOT}/outer/link' &&
  ln -s target '${FILES_LINKS_ROOT}/toplink' &&
  mkdir -p '${FILES_LINKS_ROOT}/deletes/plain' &&
  echo keep > '${FILES_LINKS_ROOT}/target/hardkeep.txt' &&
  ln -s ../target/keep.txt '${FILES_LINKS_ROOT}/deletes/symbolic.txt' &&
  ln '${FILES_LINKS_ROOT}/target/hardkeep.txt' '${FILES_LINKS_ROOT}/deletes/hard.txt' &&
  ln -s ../target '${FILES_LINKS_ROOT}/deletes/linked'")
add_test(NAME ${TEST_NAME}.remove_links COMMAND rm -rf ${FILES_LINKS_ROOT})
set_tests_properties(${TEST_NAME}.make_links PROPERTIES FIXTURES_SETUP files_links)
set_tests_properties(${TEST_NAME}.remove_links PROPERTIES FIXTURES_CLEANUP files_links)
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED files_links)
