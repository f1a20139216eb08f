# The build benchmark runs makesetup of this tree; its peer is libdeflate-gzip.
add_dependencies(${name} makesetup)
target_compile_definitions(${name} PRIVATE MAKESETUP_PATH="$<TARGET_FILE:makesetup>"
                                           MAKESETUP_DEFAULT_STUB="${MAKESETUP_DEFAULT_STUB}")
