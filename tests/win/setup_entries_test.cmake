# The service entry carries the real test service program.
add_dependencies(${TEST_TARGET} service_program_stops)
string(REPLACE "/" "\\\\" SERVICE_PROGRAM_DIR "Z:${CMAKE_CURRENT_BINARY_DIR}")
target_compile_definitions(${TEST_TARGET} PRIVATE SERVICE_PROGRAM_DIR="${SERVICE_PROGRAM_DIR}")

# The extraction throughput benchmark (a measurement run by hand, not a test):
# zlib for Windows compresses its package.
find_library(MINGW_ZLIB NAMES libz.a z)
if(MINGW_ZLIB)
  add_executable(setup_entries_bench ${CMAKE_CURRENT_SOURCE_DIR}/win/setup_entries_bench.cpp)
  target_link_libraries(setup_entries_bench PRIVATE setupcore ${MINGW_ZLIB})
endif()
