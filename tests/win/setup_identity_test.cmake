# Installers built by makesetup of the native tree beside this one, with and
# without the publisher's identity.
get_filename_component(identity_tree ${CMAKE_BINARY_DIR} NAME)
get_filename_component(identity_trees ${CMAKE_BINARY_DIR} DIRECTORY)
string(REGEX REPLACE "win$" "native" identity_native ${identity_tree})
set(identity_packages ${CMAKE_BINARY_DIR}/identity_packages)
add_test(NAME ${TEST_NAME}.packages
         COMMAND ${CMAKE_COMMAND} -DMAKESETUP=${identity_trees}/${identity_native}/tools/makesetup/makesetup
                 -DSTUB=$<TARGET_FILE:setup> -DMANIFESTS=${CMAKE_CURRENT_SOURCE_DIR}/win/identity
                 -DOUT=${identity_packages} -DICON=identity.ico
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/build_installers.cmake)
set_tests_properties(${TEST_NAME}.packages PROPERTIES FIXTURES_SETUP identity_packages)
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED identity_packages)
add_dependencies(${TEST_TARGET} setup)
string(REPLACE "/" "\\\\" identity_packages_wine "Z:${identity_packages}")
target_compile_definitions(${TEST_TARGET} PRIVATE IDENTITY_PACKAGES="${identity_packages_wine}")
target_link_libraries(${TEST_TARGET} PRIVATE version)
