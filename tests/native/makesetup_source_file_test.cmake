# makesetup's source reading, compiled here, and makesetup itself with a
# preloaded library that changes a source at a chosen opening.
set(makesetup_dir ${CMAKE_SOURCE_DIR}/tools/makesetup)
target_sources(${TEST_TARGET} PRIVATE ${makesetup_dir}/source_file.cpp
               ${makesetup_dir}/tool_log.cpp ${makesetup_dir}/ansi_text.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${makesetup_dir})
add_library(cut_on_open MODULE ${CMAKE_CURRENT_SOURCE_DIR}/native/cut_on_open.cpp)
target_link_libraries(cut_on_open PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(${TEST_TARGET} makesetup cut_on_open)
target_compile_definitions(${TEST_TARGET} PRIVATE MAKESETUP_PATH="$<TARGET_FILE:makesetup>"
                           CUT_ON_OPEN_PATH="$<TARGET_FILE:cut_on_open>")
target_compile_definitions(${TEST_TARGET} PRIVATE MAKESETUP_DEFAULT_STUB="${MAKESETUP_DEFAULT_STUB}")
target_compile_definitions(${TEST_TARGET} PRIVATE MAKESETUP_VERSION="${PROJECT_VERSION}")
