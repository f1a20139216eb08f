// Transfer buffers from the platform's virtual memory (VirtualAlloc).
#include "files/transfer_buffer.h"

#include "base/windows_api.h"
#include "files/log.h"

TransferBuffer::TransferBuffer(std::size_t size)
    : bytes(static_cast<std::uint8_t*>(
          VirtualAlloc(nullptr, size ? size : 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))),
      length(size) {
  if (!bytes) LogError("Kein Speicher mehr");
}

TransferBuffer::~TransferBuffer() {
  if (bytes) VirtualFree(bytes, 0, MEM_RELEASE);
}
