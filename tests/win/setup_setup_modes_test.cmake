# The mode decision is tested on installers built by makesetup, which lives in
# the native tree beside this one (NATIVE_TREE, see cmake/trees.cmake). A
# fixture builds them before the test.
set(MODES_MAKESETUP "${NATIVE_TREE}/tools/makesetup/makesetup" CACHE FILEPATH
    "makesetup of the native tree, used to build the mode test's installers")
set(modes_packages ${CMAKE_BINARY_DIR}/setup_modes)
add_test(NAME ${TEST_NAME}.packages
         COMMAND ${CMAKE_COMMAND} -DMAKESETUP=${MODES_MAKESETUP} -DSTUB=$<TARGET_FILE:setup>
                 -DMANIFESTS=${CMAKE_CURRENT_SOURCE_DIR}/win/setup_modes -DOUT=${modes_packages}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/build_installers.cmake)
set_tests_properties(${TEST_NAME}.packages PROPERTIES FIXTURES_SETUP setup_modes_packages)
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED setup_modes_packages)
add_dependencies(${TEST_TARGET} setup)
string(REPLACE "/" "\\\\" modes_packages_wine "Z:${modes_packages}")
target_compile_definitions(${TEST_TARGET} PRIVATE MODES_PACKAGES="${modes_packages_wine}")
