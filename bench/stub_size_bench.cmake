# The stub of the Windows tree beside this one, and makesetup for the demo installer.
target_compile_definitions(${name} PRIVATE MAKESETUP_DEFAULT_STUB="${MAKESETUP_DEFAULT_STUB}"
                                           MAKESETUP_PATH="$<TARGET_FILE:makesetup>")
add_dependencies(${name} makesetup)
