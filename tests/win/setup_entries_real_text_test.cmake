# The installer comes from makesetup of the native tree beside this one
# (NATIVE_TREE, see cmake/trees.cmake), built by a fixture from the machine's Python sources.
set(real_text_out ${CMAKE_BINARY_DIR}/real_text_installer)
add_test(NAME ${TEST_NAME}.installer
         COMMAND ${CMAKE_COMMAND} -DMAKESETUP=${NATIVE_TREE}/tools/makesetup/makesetup
                 -DSTUB=$<TARGET_FILE:setup> -DOUT=${real_text_out}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/real_text_installer.cmake)
set_tests_properties(${TEST_NAME}.installer PROPERTIES FIXTURES_SETUP real_text_installer)
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED real_text_installer)
add_dependencies(${TEST_TARGET} setup)
string(REPLACE "/" "\\\\" real_text_wine "Z:${real_text_out}")
target_compile_definitions(${TEST_TARGET} PRIVATE REAL_TEXT_DIR="${real_text_wine}")
