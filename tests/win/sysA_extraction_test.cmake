# The service entry carries the real test service program.
add_dependencies(${TEST_TARGET} sysA_service_stops)
string(REPLACE "/" "\\\\" SYSA_SERVICE_DIR "Z:${CMAKE_CURRENT_BINARY_DIR}")
target_compile_definitions(${TEST_TARGET} PRIVATE SYSA_SERVICE_DIR="${SYSA_SERVICE_DIR}")
