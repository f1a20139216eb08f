# The real setup.exe of the Windows tree beside this one is the stub: its
# resources are what the identity is written into.
add_dependencies(${TEST_TARGET} makesetup)
target_compile_definitions(${TEST_TARGET} PRIVATE MAKESETUP_PATH="$<TARGET_FILE:makesetup>"
                           SETUP_STUB_PATH="${MAKESETUP_DEFAULT_STUB}")
