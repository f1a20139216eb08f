# makesetup's manifest reader, with toml++ (header-only).
set(MAKESETUP_DIR ${CMAKE_SOURCE_DIR}/tools/makesetup)
target_sources(${FUZZ_TARGET} PRIVATE
  ${MAKESETUP_DIR}/manifest.cpp ${MAKESETUP_DIR}/toml_reading.cpp
  ${MAKESETUP_DIR}/ansi_text.cpp ${MAKESETUP_DIR}/tool_log.cpp
  ${MAKESETUP_DIR}/folder_packing.cpp)
target_include_directories(${FUZZ_TARGET} PRIVATE ${MAKESETUP_DIR})
