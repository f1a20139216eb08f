target_link_libraries(${FUZZ_TARGET} PRIVATE z deflate)
# The fuzzer mutates the data that the compressors see, never the stream the
# decoder reads, so tracing the decoder's comparisons guides nothing here and
# only slows every run: this target decodes with its own copy of the inflater,
# built without it (the linker then takes none from the core library).
target_sources(${FUZZ_TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/src/package/inflater.cpp)
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/package/inflater.cpp TARGET_DIRECTORY ${FUZZ_TARGET}
  PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
