# The mode decision is tested on installers built by makesetup, which lives in
# the native tree beside this one (build/win -> build/native,
# build/NAME-win -> build/NAME-native). A fixture builds them before the test.
get_filename_component(modes_tree ${CMAKE_BINARY_DIR} NAME)
get_filename_component(modes_trees ${CMAKE_BINARY_DIR} DIRECTORY)
string(REGEX REPLACE "win$" "native" modes_native ${modes_tree})
set(MODES_MAKESETUP "${modes_trees}/${modes_native}/tools/makesetup/makesetup" CACHE FILEPATH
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
