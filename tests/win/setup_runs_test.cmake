# The run scenarios use installers built by makesetup of the native tree
# beside this one (NATIVE_TREE, see cmake/trees.cmake), with the real test
# service program as the package's service.
set(runs_packages ${CMAKE_BINARY_DIR}/runs_packages)
add_test(NAME ${TEST_NAME}.packages
         COMMAND ${CMAKE_COMMAND} -DMAKESETUP=${NATIVE_TREE}/tools/makesetup/makesetup
                 -DSTUB=$<TARGET_FILE:setup> -DMANIFESTS=${CMAKE_CURRENT_SOURCE_DIR}/win/runs
                 -DEXTRA=$<TARGET_FILE:service_program_stops> -DOUT=${runs_packages} -DSIGN=ON -DRANDOM=zufall.bin
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/build_installers.cmake)
set_tests_properties(${TEST_NAME}.packages PROPERTIES FIXTURES_SETUP runs_packages)
# The runs change the machine PATH and the shared start-menu folder.
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED runs_packages
                     RESOURCE_LOCK "machine_path;start_menu" TIMEOUT 900)
add_dependencies(${TEST_TARGET} setup service_program_stops)
string(REPLACE "/" "\\\\" runs_packages_wine "Z:${runs_packages}")
target_compile_definitions(${TEST_TARGET} PRIVATE RUNS_PACKAGES="${runs_packages_wine}")
# A run in a process of its own that waits at a named file to be killed;
# the test finds it beside its own program.
add_executable(run_until_killed ${CMAKE_CURRENT_SOURCE_DIR}/win/run_until_killed.cpp)
target_link_libraries(run_until_killed PRIVATE test_support)
add_dependencies(${TEST_TARGET} run_until_killed)
