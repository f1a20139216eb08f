target_link_libraries(${name} PRIVATE z deflate)
