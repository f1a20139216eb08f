# The service entry carries the real test service program.
add_dependencies(${TEST_TARGET} sysA_service_stops)
string(REPLACE "/" "\\\\" SYSA_SERVICE_DIR "Z:${CMAKE_CURRENT_BINARY_DIR}")
target_compile_definitions(${TEST_TARGET} PRIVATE SYSA_SERVICE_DIR="${SYSA_SERVICE_DIR}")

# The extraction throughput benchmark (a measurement run by hand, not a test):
# zlib for Windows compresses its package.
find_library(SYSA_MINGW_ZLIB NAMES libz.a z)
if(SYSA_MINGW_ZLIB)
  add_executable(sysA_extraction_bench ${CMAKE_CURRENT_SOURCE_DIR}/win/sysA_extraction_bench.cpp)
  target_link_libraries(sysA_extraction_bench PRIVATE setupcore ${SYSA_MINGW_ZLIB})
endif()
