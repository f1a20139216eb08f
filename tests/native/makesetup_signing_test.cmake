# Signs installers with osslsigncode and a throwaway certificate made by
# openssl; the stub is the real setup.exe of the Windows tree beside this one.
add_dependencies(${TEST_TARGET} makesetup)
target_compile_definitions(${TEST_TARGET} PRIVATE MAKESETUP_PATH="$<TARGET_FILE:makesetup>"
                           SETUP_STUB_PATH="${MAKESETUP_DEFAULT_STUB}")
