# The source mapping of makesetup, compiled here with its POSIX form.
set(makesetup_dir ${CMAKE_SOURCE_DIR}/tools/makesetup)
target_sources(${TEST_TARGET} PRIVATE ${makesetup_dir}/mapped_file.cpp ${makesetup_dir}/mapped_file_posix.cpp
               ${makesetup_dir}/tool_log.cpp ${makesetup_dir}/ansi_text.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${makesetup_dir})
