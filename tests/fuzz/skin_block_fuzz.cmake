# The pictures' decoding and conversion are the PNG and inflater targets'
# part; here the table is. Their comparisons are not traced in this target:
# most of those in the row loops are the undefined-behaviour checks of the
# pointer arithmetic, which guide nothing and made up a fifth of each run.
# Edge coverage and both sanitizers stay as everywhere. The target's own
# copies are built without tracing (the linker then takes none from the core
# library).
set(SKIN_DECODING_SOURCES
  ${PROJECT_SOURCE_DIR}/src/package/inflater.cpp
  ${PROJECT_SOURCE_DIR}/src/images/png_decoder.cpp
  ${PROJECT_SOURCE_DIR}/src/images/image.cpp)
target_sources(${FUZZ_TARGET} PRIVATE ${SKIN_DECODING_SOURCES})
set_source_files_properties(${SKIN_DECODING_SOURCES} TARGET_DIRECTORY ${FUZZ_TARGET}
  PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
