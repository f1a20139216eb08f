# The embedded default skin (generated for makesetup) and makesetup itself for
# skin-dump; libpng is the reference decoder.
find_package(PNG REQUIRED)
target_sources(${TEST_TARGET} PRIVATE ${CMAKE_BINARY_DIR}/tools/makesetup/default_skin_data.cpp)
set_source_files_properties(${CMAKE_BINARY_DIR}/tools/makesetup/default_skin_data.cpp PROPERTIES GENERATED TRUE)
target_include_directories(${TEST_TARGET} PRIVATE ${CMAKE_SOURCE_DIR}/tools/makesetup)
target_link_libraries(${TEST_TARGET} PRIVATE PNG::PNG)
target_compile_definitions(${TEST_TARGET} PRIVATE MAKESETUP_PATH="$<TARGET_FILE:makesetup>")
add_dependencies(${TEST_TARGET} makesetup)
