# The installers come from the fixture of the in-process window test
# (tests/win/setup_setup_window_test.cmake), which builds them into this folder,
# and from the killed runs' own fixture: two versions of a package whose
# 32 MiB of random bytes make its setup copy slow enough to be killed while
# it is written.
set(kill_packages ${CMAKE_BINARY_DIR}/kill_packages)
add_test(NAME e2e.kill_packages
         COMMAND ${CMAKE_COMMAND} -DMAKESETUP=${NATIVE_TREE}/tools/makesetup/makesetup
                 -DSTUB=$<TARGET_FILE:setup> -DMANIFESTS=${CMAKE_CURRENT_SOURCE_DIR}/e2e/kill
                 -DOUT=${kill_packages} -DSTORED=zufall.bin -DSTORED_MIB=32
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/build_installers.cmake)
set_tests_properties(e2e.kill_packages PROPERTIES FIXTURES_SETUP kill_packages)
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED "window_packages;kill_packages"
                     RESOURCE_LOCK "display_input;start_menu" TIMEOUT 900)
string(REPLACE "/" "\\\\" e2e_window_packages "Z:${CMAKE_BINARY_DIR}/window_packages")
string(REPLACE "/" "\\\\" e2e_kill_packages "Z:${kill_packages}")
target_compile_definitions(${TEST_TARGET} PRIVATE WINDOW_PACKAGES="${e2e_window_packages}"
                                                  KILL_PACKAGES="${e2e_kill_packages}")

# The hook that lets the killed runs' test stop a run between two servings of
# its window; loaded by the platform into the setup's process.
add_library(run_pause_hook MODULE ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run_pause_hook.cpp)
set_target_properties(run_pause_hook PROPERTIES PREFIX "" SUFFIX ".dll"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(run_pause_hook PRIVATE project_options)
add_dependencies(${TEST_TARGET} run_pause_hook)
string(REPLACE "/" "\\\\" e2e_run_pause_hook "Z:${CMAKE_CURRENT_BINARY_DIR}/run_pause_hook.dll")
target_compile_definitions(${TEST_TARGET} PRIVATE RUN_PAUSE_HOOK="${e2e_run_pause_hook}")
