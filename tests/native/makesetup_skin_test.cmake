# libpng writes the test images in every form and reads the stored ones back.
find_package(PNG REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE PNG::PNG)
add_dependencies(${TEST_TARGET} makesetup)
target_compile_definitions(${TEST_TARGET} PRIVATE MAKESETUP_PATH="$<TARGET_FILE:makesetup>"
                                                  MAKESETUP_DEFAULT_STUB="${MAKESETUP_DEFAULT_STUB}")
