# Two real service programs for the service tests: one that stops when asked
# and one that ignores the request.
foreach(variant stops ignores)
  add_executable(service_program_${variant} ${CMAKE_CURRENT_SOURCE_DIR}/win/service_program.cpp)
  target_link_libraries(service_program_${variant} PRIVATE project_options)
  add_dependencies(${TEST_TARGET} service_program_${variant})
endforeach()
target_compile_definitions(service_program_ignores PRIVATE SERVICE_IGNORES_STOP=1)
string(REPLACE "/" "\\\\" SERVICE_PROGRAM_DIR "Z:${CMAKE_CURRENT_BINARY_DIR}")
target_compile_definitions(${TEST_TARGET} PRIVATE SERVICE_PROGRAM_DIR="${SERVICE_PROGRAM_DIR}")
