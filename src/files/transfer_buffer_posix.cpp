// Transfer buffers on POSIX: the C library gives blocks of this size their
// own mapping and unmaps it when they are freed.
#include "files/transfer_buffer.h"

#include <cstdlib>

#include "files/log.h"

TransferBuffer::TransferBuffer(std::size_t size)
    : bytes(static_cast<std::uint8_t*>(std::malloc(size ? size : 1))), length(size) {
  if (!bytes) LogError("Kein Speicher mehr");
}

TransferBuffer::~TransferBuffer() { std::free(bytes); }
