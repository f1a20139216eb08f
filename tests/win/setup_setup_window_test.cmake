# The setup window's tests (this one in process, the end-to-end one with the
# real program) use installers built by makesetup of the native tree beside
# this one (NATIVE_TREE, see cmake/trees.cmake).
set(window_packages ${CMAKE_BINARY_DIR}/window_packages)
add_test(NAME win.setup_window_packages
         COMMAND ${CMAKE_COMMAND} -DMAKESETUP=${NATIVE_TREE}/tools/makesetup/makesetup
                 -DSTUB=$<TARGET_FILE:setup> -DMANIFESTS=${CMAKE_CURRENT_SOURCE_DIR}/win/setup_window
                 -DOUT=${window_packages} -DLARGE=gross.bin -DSTORED=zufall.bin -DMANY=ON
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/build_installers.cmake)
set_tests_properties(win.setup_window_packages PROPERTIES FIXTURES_SETUP window_packages)
string(REPLACE "/" "\\\\" window_packages_wine "Z:${window_packages}")
# Real clicks on the shared display; the installation writes the user's
# start-menu folder and PATH, which the run scenarios also use.
set_tests_properties(${TEST_NAME} PROPERTIES FIXTURES_REQUIRED window_packages
                     RESOURCE_LOCK "display_input;start_menu;machine_path" TIMEOUT 600)
add_dependencies(${TEST_TARGET} setup)
target_compile_definitions(${TEST_TARGET} PRIVATE WINDOW_PACKAGES="${window_packages_wine}")

# The benchmarks' trivial peer, a program with setup.exe's imports that opens
# one popup window and nothing else.
add_executable(trivial_popup WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/win/trivial_popup.cpp)
target_include_directories(trivial_popup PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(trivial_popup PRIVATE advapi32 user32 gdi32)
target_link_options(trivial_popup PRIVATE -s -static)

# The start-up benchmark (a measurement run by hand, not a test) launches an
# installer of that fixture against a trivial popup program.
add_executable(setup_startup_bench ${CMAKE_CURRENT_SOURCE_DIR}/win/setup_startup_bench.cpp)
target_link_libraries(setup_startup_bench PRIVATE setupcore)
target_include_directories(setup_startup_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(setup_startup_bench PRIVATE WINDOW_PACKAGES="${window_packages_wine}")
add_dependencies(setup_startup_bench trivial_popup)

# The memory benchmark (a measurement run by hand) installs a package of
# 1 GiB, built only on request: cmake --build BUILD --target memory_package.
set(memory_package ${CMAKE_BINARY_DIR}/memory_package)
add_custom_target(memory_package
                  COMMAND ${CMAKE_COMMAND} -DMAKESETUP=${NATIVE_TREE}/tools/makesetup/makesetup
                          -DSTUB=$<TARGET_FILE:setup> -DMANIFESTS=${CMAKE_CURRENT_SOURCE_DIR}/win/setup_memory
                          -DOUT=${memory_package} -DLARGE=nullen.bin -DLARGE_SIZE=768M
                          -DSTORED=zufall.bin -DSTORED_MIB=256
                          -P ${CMAKE_CURRENT_SOURCE_DIR}/support/build_installers.cmake
                  DEPENDS setup VERBATIM)
string(REPLACE "/" "\\\\" memory_package_wine "Z:${memory_package}")
add_executable(setup_memory_bench ${CMAKE_CURRENT_SOURCE_DIR}/win/setup_memory_bench.cpp)
target_link_libraries(setup_memory_bench PRIVATE test_support psapi)
target_compile_definitions(setup_memory_bench PRIVATE MEMORY_PACKAGE="${memory_package_wine}")
add_dependencies(setup_memory_bench trivial_popup)

# The window benchmark (a measurement run by hand, not a test) installs and
# removes the memory benchmark's package in this process, with the window
# served and not.
add_executable(setup_window_bench ${CMAKE_CURRENT_SOURCE_DIR}/win/setup_window_bench.cpp)
target_link_libraries(setup_window_bench PRIVATE test_support)
target_compile_definitions(setup_window_bench PRIVATE MEMORY_PACKAGE="${memory_package_wine}")

# The many-files benchmark (a measurement run by hand, not a test) installs
# the many-files installers of that fixture against xcopy of their tree.
add_executable(setup_many_files_bench ${CMAKE_CURRENT_SOURCE_DIR}/win/setup_many_files_bench.cpp)
target_link_libraries(setup_many_files_bench PRIVATE test_support)
target_compile_definitions(setup_many_files_bench PRIVATE WINDOW_PACKAGES="${window_packages_wine}")
