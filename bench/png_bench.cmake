# libpng is the peer; the default skin comes from the source makesetup embeds.
find_package(PNG REQUIRED)
target_sources(${name} PRIVATE ${CMAKE_BINARY_DIR}/tools/makesetup/default_skin_data.cpp)
set_source_files_properties(${CMAKE_BINARY_DIR}/tools/makesetup/default_skin_data.cpp PROPERTIES GENERATED TRUE)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/makesetup)
target_link_libraries(${name} PRIVATE PNG::PNG)
add_dependencies(${name} makesetup)
