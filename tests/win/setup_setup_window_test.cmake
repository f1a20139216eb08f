# The setup window's tests (this one in process, the end-to-end one with the
# real program) use installers built by makesetup of the native tree beside
# this one (NATIVE_TREE, see cmake/trees.cmake).
set(window_packages ${CMAKE_BINARY_DIR}/window_packages)
add_test(NAME win.setup_window_packages
         COMMAND ${CMAKE_COMMAND} -DMAKESETUP=${NATIVE_TREE}/tools/makesetup/makesetup
                 -DSTUB=$<TARGET_FILE:setup> -DMANIFESTS=${CMAKE_CURRENT_SOURCE_DIR}/win/setup_window
                 -DOUT=${window_packages} -DLARGE=gross.bin -DSTORED=zufall.bin
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/build_installers.cmake)
set_tests_properties(win.setup_window_packages PROPERTIES FIXTURES_SETUP window_packages)
string(REPLACE "/" "\\\\" window_packages_wine "Z:${window_packages}")
# Real clicks on the shared display; the installation writes the user's
# start-menu folder and PATH, which the run scenarios also use.
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED window_packages
                     RESOURCE_LOCK "display_input;start_menu;machine_path" TIMEOUT 600)
add_dependencies(${TEST_TARGET} setup)
target_compile_definitions(${TEST_TARGET} PRIVATE WINDOW_PACKAGES="${window_packages_wine}")

# The start-up benchmark (a measurement run by hand, not a test) launches an
# installer of that fixture against a trivial popup program.
add_executable(setup_startup_bench ${CMAKE_CURRENT_SOURCE_DIR}/win/setup_startup_bench.cpp)
target_link_libraries(setup_startup_bench PRIVATE setupcore)
target_compile_definitions(setup_startup_bench PRIVATE WINDOW_PACKAGES="${window_packages_wine}")
