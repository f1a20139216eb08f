# makesetup is built natively; its source reading goes through the setup's
# file layer and is compiled here too, to be tested on Windows under Wine.
set(makesetup_dir ${CMAKE_SOURCE_DIR}/tools/makesetup)
target_sources(${TEST_TARGET} PRIVATE ${makesetup_dir}/source_file.cpp
               ${makesetup_dir}/tool_log.cpp ${makesetup_dir}/ansi_text.cpp)
target_include_directories(${TEST_TARGET} PRIVATE ${makesetup_dir})
