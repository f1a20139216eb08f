// A buffer that file data passes through in large pieces: the extraction's
// output before it is written, the setup copy's blocks. It is taken straight
// from the platform's virtual memory and given back whole when the buffer
// ends, so that a run's large buffers leave no pages behind in the process
// (a heap keeps the pages of a freed block of this size for its later
// blocks: under Wine the installation held about twice the buffers' size
// for good). Its contents start undefined; it cannot be copied.
#pragma once

#include <cstddef>
#include <cstdint>

class TransferBuffer {
 public:
  // A buffer that cannot be had ends the operation with "Kein Speicher mehr".
  explicit TransferBuffer(std::size_t size);
  ~TransferBuffer();
  TransferBuffer(const TransferBuffer&) = delete;
  TransferBuffer& operator=(const TransferBuffer&) = delete;

  std::uint8_t* get() const { return bytes; }
  std::size_t size() const { return length; }

 private:
  std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
};
