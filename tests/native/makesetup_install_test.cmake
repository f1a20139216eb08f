# Installs the native tree (makesetup and the Windows tree's stub) into
# scratch prefixes and packs it with cpack.
add_dependencies(${TEST_TARGET} makesetup default_skin_block)
target_compile_definitions(${TEST_TARGET} PRIVATE
  CMAKE_PATH="${CMAKE_COMMAND}" CPACK_PATH="${CMAKE_CPACK_COMMAND}"
  NATIVE_TREE="${CMAKE_BINARY_DIR}" MAKESETUP_DEFAULT_STUB="${MAKESETUP_DEFAULT_STUB}"
  MAKESETUP_PATH="$<TARGET_FILE:makesetup>" MAKESETUP_VERSION="${PROJECT_VERSION}")
