# The pictures' decoding and conversion are the PNG and inflater targets'
# part; here the table is. Their comparisons are not traced in this target:
# most of those in the row loops are the undefined-behaviour checks of the
# pointer arithmetic, which guide nothing and made up a fifth of each run.
# Nor are the target's own, which walk the directory to choose the names to
# request. Edge coverage and both sanitizers stay as everywhere. The target's
# own copies of the decoding sources are built without tracing (the linker
# then takes none from the core library).
set(SKIN_DECODING_SOURCES
  ${PROJECT_SOURCE_DIR}/src/package/inflater.cpp
  ${PROJECT_SOURCE_DIR}/src/images/png_decoder.cpp
  ${PROJECT_SOURCE_DIR}/src/images/image.cpp)
target_sources(${FUZZ_TARGET} PRIVATE ${SKIN_DECODING_SOURCES})
set_source_files_properties(${SKIN_DECODING_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/skin_block_fuzz.cpp
  TARGET_DIRECTORY ${FUZZ_TARGET} PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
