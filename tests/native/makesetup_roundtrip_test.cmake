add_dependencies(${TEST_TARGET} makesetup)
target_compile_definitions(${TEST_TARGET} PRIVATE MAKESETUP_PATH="$<TARGET_FILE:makesetup>")
target_compile_definitions(${TEST_TARGET} PRIVATE MAKESETUP_DEFAULT_STUB="${MAKESETUP_DEFAULT_STUB}")
