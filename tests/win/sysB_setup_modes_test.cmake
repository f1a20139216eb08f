# The mode decision is tested on installers built by makesetup, which lives in
# the native tree beside this one (build/win -> build/native,
# build/NAME-win -> build/NAME-native). A fixture builds them before the test.
get_filename_component(sysb_tree ${CMAKE_BINARY_DIR} NAME)
get_filename_component(sysb_trees ${CMAKE_BINARY_DIR} DIRECTORY)
string(REGEX REPLACE "win$" "native" sysb_native ${sysb_tree})
set(SYSB_MODES_MAKESETUP "${sysb_trees}/${sysb_native}/tools/makesetup/makesetup" CACHE FILEPATH
    "makesetup of the native tree, used to build the mode test's installers")
set(sysb_packages ${CMAKE_BINARY_DIR}/sysB_setup_modes)
add_test(NAME ${TEST_NAME}.packages
         COMMAND ${CMAKE_COMMAND} -DMAKESETUP=${SYSB_MODES_MAKESETUP} -DSTUB=$<TARGET_FILE:setup>
                 -DMANIFESTS=${CMAKE_CURRENT_SOURCE_DIR}/win/sysB_setup_modes -DOUT=${sysb_packages}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/build_installers.cmake)
set_tests_properties(${TEST_NAME}.packages PROPERTIES FIXTURES_SETUP sysB_modes_packages)
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED sysB_modes_packages)
add_dependencies(${TEST_TARGET} setup)
string(REPLACE "/" "\\\\" sysb_packages_wine "Z:${sysb_packages}")
target_compile_definitions(${TEST_TARGET} PRIVATE SYSB_PACKAGES="${sysb_packages_wine}")
