add_dependencies(${TEST_TARGET} makesetup)
target_compile_definitions(${TEST_TARGET} PRIVATE MAKESETUP_PATH="$<TARGET_FILE:makesetup>")
