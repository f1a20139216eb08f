# Two real service programs for the service tests: one that stops when asked
# and one that ignores the request.
foreach(variant stops ignores)
  add_executable(sysA_service_${variant} ${CMAKE_CURRENT_SOURCE_DIR}/win/sysA_service_program.cpp)
  target_link_libraries(sysA_service_${variant} PRIVATE project_options)
  add_dependencies(${TEST_TARGET} sysA_service_${variant})
endforeach()
target_compile_definitions(sysA_service_ignores PRIVATE SYSA_IGNORE_STOP=1)
string(REPLACE "/" "\\\\" SYSA_SERVICE_DIR "Z:${CMAKE_CURRENT_BINARY_DIR}")
target_compile_definitions(${TEST_TARGET} PRIVATE SYSA_SERVICE_DIR="${SYSA_SERVICE_DIR}")
