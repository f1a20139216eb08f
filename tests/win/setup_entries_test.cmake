# The service entry carries the real test service program.
add_dependencies(${TEST_TARGET} service_program_stops)
string(REPLACE "/" "\\\\" SERVICE_PROGRAM_DIR "Z:${CMAKE_CURRENT_BINARY_DIR}")
target_compile_definitions(${TEST_TARGET} PRIVATE SERVICE_PROGRAM_DIR="${SERVICE_PROGRAM_DIR}")

# The extraction throughput benchmark (a measurement run by hand, not a test)
# installs the package of an installer that makesetup builds on request:
# cmake --build BUILD --target entries_package.
set(entries_package ${CMAKE_BINARY_DIR}/entries_package)
add_custom_target(entries_package
                  COMMAND ${CMAKE_COMMAND} -DMAKESETUP=${NATIVE_TREE}/tools/makesetup/makesetup
                          -DSTUB=$<TARGET_FILE:setup> -DOUT=${entries_package}
                          -P ${CMAKE_CURRENT_SOURCE_DIR}/support/entries_bench_installer.cmake
                  DEPENDS setup VERBATIM)
string(REPLACE "/" "\\\\" entries_package_wine "Z:${entries_package}")
add_executable(setup_entries_bench ${CMAKE_CURRENT_SOURCE_DIR}/win/setup_entries_bench.cpp)
target_link_libraries(setup_entries_bench PRIVATE test_support)
target_compile_definitions(setup_entries_bench PRIVATE ENTRIES_PACKAGE="${entries_package_wine}")

# A folder on an entry's way that is a link to a protected folder, made from
# the Linux side inside the prefix (Wine's CreateSymbolicLinkA makes nothing).
set(ENTRY_LINKS ${CMAKE_BINARY_DIR}/wineprefix/drive_c/entry_links)
add_test(NAME ${TEST_NAME}.make_links COMMAND sh -c "
  ${CMAKE_SOURCE_DIR}/scripts/wine-run --prefix ${CMAKE_BINARY_DIR}/wineprefix cmd /c exit &&
  rm -rf '${ENTRY_LINKS}' && mkdir -p '${ENTRY_LINKS}/protected' '${ENTRY_LINKS}/install' &&
  printf geschuetzt > '${ENTRY_LINKS}/protected/Beispiel.txt' &&
  ln -s ../protected '${ENTRY_LINKS}/install/docs'")
add_test(NAME ${TEST_NAME}.remove_links COMMAND rm -rf ${ENTRY_LINKS})
set_tests_properties(${TEST_NAME}.make_links PROPERTIES FIXTURES_SETUP entry_links)
set_tests_properties(${TEST_NAME}.remove_links PROPERTIES FIXTURES_CLEANUP entry_links)
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED entry_links)
