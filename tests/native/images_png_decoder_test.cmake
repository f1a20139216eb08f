# libpng writes the test images and is the reference decoder; zlib gives the
# chunk check values of edited files.
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(${TEST_TARGET} PRIVATE PNG::PNG ZLIB::ZLIB)
