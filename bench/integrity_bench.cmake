find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${name} PRIVATE z deflate OpenSSL::Crypto)
