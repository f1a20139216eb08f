# The skin of PNG files of every form is packed by makesetup of the native
# tree beside this one (build/win -> build/native, build/NAME-win -> build/NAME-native).
get_filename_component(types_tree ${CMAKE_BINARY_DIR} NAME)
get_filename_component(types_trees ${CMAKE_BINARY_DIR} DIRECTORY)
string(REGEX REPLACE "win$" "native" types_native ${types_tree})
set(types_block ${CMAKE_BINARY_DIR}/skin_types.bin)
add_test(NAME ${TEST_NAME}.block
         COMMAND ${types_trees}/${types_native}/tools/makesetup/makesetup skin
                 ${CMAKE_CURRENT_SOURCE_DIR}/win/skin_types -o ${types_block})
set_tests_properties(${TEST_NAME}.block PROPERTIES FIXTURES_SETUP skin_types_block)
# The pictures are read back from the shared display: one such suite at a time.
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED skin_types_block
                     RESOURCE_LOCK display_input)
string(REPLACE "/" "\\\\" types_block_wine "Z:${types_block}")
string(REPLACE "/" "\\\\" types_folder_wine "Z:${CMAKE_CURRENT_SOURCE_DIR}/win/skin_types")
target_compile_definitions(${TEST_TARGET} PRIVATE SKIN_TYPES_BLOCK="${types_block_wine}"
                                                  SKIN_TYPES_FOLDER="${types_folder_wine}")
