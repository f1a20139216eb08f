#include "piece_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "tool_log.h"

namespace {

// An empty input gets a fixed-Huffman block holding only the end-of-block
// code: libdeflate would write an empty stored block, which setups built
// before their decoder accepted one refuse.
const std::uint8_t EmptyStream[] = {0x03, 0x00};

// The stored block of length 0 that ends every piece but a file's last,
// after its three header bits: LEN 0, NLEN 0xFFFF.
const std::uint8_t EmptyStoredLengths[] = {0x00, 0x00, 0xFF, 0xFF};
// What joining adds at most: one byte for the stored block's header bits and
// its four length bytes.
constexpr std::size_t JoinedPieceGrowth = 1 + sizeof EmptyStoredLengths;
// A piece's buffer: libdeflate's bound for PieceSize bytes at any level and
// what joining adds.
std::size_t SlotCapacity() {
  static const std::size_t capacity = libdeflate_deflate_compress_bound(nullptr, PieceSize) + JoinedPieceGrowth;
  return capacity;
}

struct Piece {
  std::size_t file;
  std::uint64_t offset;
  std::uint64_t size;
  bool lastOfFile;
};

// Clears the final-block bit of a piece's stream and appends an empty stored
// block. The block boundaries come from zlib's inflate, which stops at each
// with Z_BLOCK and tells how many bits of the last byte it did not use; the
// decoded bytes are compared with the piece on the way, so a piece is checked
// against an independent decoder before it is joined.
// Clears the final-block bit of a piece's stream (size bytes at stream) and
// appends an empty stored block; returns the new size, at most
// JoinedPieceGrowth more. The block boundaries come from zlib's inflate,
// which stops at each with Z_BLOCK and tells how many bits of the last byte it
// did not use; the decoded bytes are compared with the piece on the way, so a
// piece is checked against an independent decoder before it is joined.
std::size_t EndWithoutFinalBlock(std::uint8_t* stream, std::size_t size, const std::uint8_t* original,
                                 std::uint64_t originalSize) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) Fail("cannot start zlib's inflate");
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  z.next_in = stream;
  z.avail_in = uInt(size);
  std::uint64_t finalHeader = 0;  // bit position of the latest block header
  int paddingBits = -1;           // unused bits of the last byte, once the final block ended
  std::uint64_t produced = 0;
  std::uint8_t out[1 << 16];
  for (;;) {
    z.next_out = out;
    z.avail_out = sizeof out;
    int result = inflate(&z, Z_BLOCK);
    std::uint64_t got = sizeof out - z.avail_out;
    if (got > originalSize - produced || std::memcmp(out, original + produced, std::size_t(got)) != 0)
      Fail("a compressed piece does not decode to its data");
    produced += got;
    if (result == Z_STREAM_END) break;
    if (result != Z_OK) Fail("a compressed piece is no valid deflate stream");
    if (z.data_type & 128) {
      std::uint64_t bit = std::uint64_t(z.next_in - stream) * 8 - (z.data_type & 7);
      if (z.data_type & 64)
        paddingBits = z.data_type & 7;
      else
        finalHeader = bit;
    }
  }
  if (produced != originalSize || z.avail_in != 0 || paddingBits < 0)
    Fail("a compressed piece does not decode to its data");
  std::uint8_t& header = stream[std::size_t(finalHeader / 8)];
  std::uint8_t finalBit = std::uint8_t(1u << (finalHeader % 8));
  if (!(header & finalBit)) Fail("a compressed piece has no final block");
  header &= std::uint8_t(~finalBit);
  // The stored block's three header bits (all zero) go into the padding when
  // it has room, else into one more byte; its lengths start at the next byte.
  stream[size - 1] &= std::uint8_t(0xFF >> paddingBits);
  if (paddingBits < 3) stream[size++] = 0;
  std::memcpy(stream + size, EmptyStoredLengths, sizeof EmptyStoredLengths);
  return size + sizeof EmptyStoredLengths;
}

// The bytes of one compressor at the level: libdeflate's whole allocation
// (for levels 10 to 12 mostly the near-optimal parser's match cache, which a
// piece may fill entirely). Learned from the library itself by counting what
// one compressor asks for, so that the budget holds for any version of it.
// The library takes a new allocator only while no compressor exists, so this
// runs before the workers start, on the calling thread alone.
std::size_t CountedBytes = 0;
void* CountingMalloc(std::size_t size) {
  CountedBytes += size;
  return std::malloc(size);
}

std::uint64_t CompressorBytes(int level) {
  CountedBytes = 0;
  libdeflate_set_memory_allocator(CountingMalloc, std::free);
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  libdeflate_set_memory_allocator(std::malloc, std::free);
  if (!compressor) Fail("cannot start the compressor");
  libdeflate_free_compressor(compressor);
  return CountedBytes;
}

// A compressed piece's buffer. Buffers are kept and reused: the pages that a
// buffer has been written to stay with the process (highWater of them), the
// rest of its capacity is never touched unless a piece needs it.
struct Slot {
  std::unique_ptr<std::uint8_t[]> bytes;  // not zeroed: only what is written counts
  std::size_t highWater = 0;
};

class PieceCompressor {
 public:
  explicit PieceCompressor(int level) : compressor(libdeflate_alloc_compressor(level)) {
    if (!compressor) Fail("cannot start the compressor");
  }
  ~PieceCompressor() { libdeflate_free_compressor(compressor); }
  PieceCompressor(const PieceCompressor&) = delete;
  PieceCompressor& operator=(const PieceCompressor&) = delete;

  // Compresses piece into out (SlotCapacity() bytes) and returns the size.
  std::size_t Compress(const MappedFile& file, const Piece& piece, std::uint8_t* out) {
    if (piece.size == 0) {
      std::memcpy(out, EmptyStream, sizeof EmptyStream);
      return sizeof EmptyStream;
    }
    const std::uint8_t* data = file.Data() + piece.offset;
    std::size_t size = libdeflate_deflate_compress(compressor, data, std::size_t(piece.size), out,
                                                   SlotCapacity() - JoinedPieceGrowth);
    if (size == 0) Fail("compression failed");
    if (!piece.lastOfFile) size = EndWithoutFinalBlock(out, size, data, piece.size);
    file.Release(piece.offset, piece.size);
    return size;
  }

 private:
  libdeflate_compressor* compressor;
};

// The pieces in output order, shared by the workers and the writer, and the
// memory their work holds.
//
// reserved counts what the process may hold for the work at this moment, an
// upper bound of it: per working thread its compressor and the piece it reads
// (PieceSize of mapped pages), per buffer the pages it has been written to,
// and for each buffer being filled the rest of its capacity. A thread starts,
// and a piece is taken, only when its share fits the budget (the memory given
// plus the largest stream written so far); one piece at a time always may, so
// that any build finishes.
class PieceQueue {
 public:
  PieceQueue(std::vector<Piece> pieces, const std::vector<MappedFile*>& files, const DeflateOptions& options)
      : pieces(std::move(pieces)),
        results(this->pieces.size()),
        files(files),
        piecesLeft(files.size()),
        streamSizes(files.size()),
        threadMemory(CompressorBytes(options.level) + PieceSize),
        memory(options.memory),
        threads(options.threads) {
    for (const Piece& piece : this->pieces) ++piecesLeft[piece.file];
  }

  // Whether a worker may start its compressor: waits until the budget admits
  // it with a buffer to fill, or there is nothing left to do (false).
  bool Admit() {
    std::unique_lock<std::mutex> lock(mutex);
    ++waitingToStart;
    admission.wait(lock, [&] {
      return stopped || next == pieces.size() ||
             (active < threads && (active == 0 || MayStartAnother()));
    });
    --waitingToStart;
    if (stopped || next == pieces.size()) return false;
    ++active;
    reserved += threadMemory;
    if (active > mostActive) mostActive = active;
    if (waitingToStart > 0 && MayStartAnother()) admission.notify_one();
    return true;
  }
  // A worker that admitted itself ends.
  void Leave() {
    std::lock_guard<std::mutex> lock(mutex);
    --active;
    reserved -= threadMemory;
    MemoryFreed();
  }

  struct Work {
    std::size_t index;
    std::size_t slot;
    std::uint8_t* out;
  };
  // The next piece for a worker and the buffer to compress it into, or
  // nothing when all are taken or the build stopped. Waits while the writer
  // is two pieces per thread behind, or while the buffer does not fit.
  std::optional<Work> Take() {
    std::unique_lock<std::mutex> lock(mutex);
    std::size_t slot = 0;
    ++waitingForWork;
    work.wait(lock, [&] {
      if (stopped || next == pieces.size()) return true;
      if (next >= written + 2 * active) return false;
      slot = FreeSlot();
      return next == written || Fits(SlotCapacity() - slots[slot].highWater);
    });
    --waitingForWork;
    if (stopped || next == pieces.size()) return std::nullopt;
    // The workers wait for the same condition: the one woken passes it on
    // when there is room for another piece too.
    if (waitingForWork > 0 && next + 1 < written + 2 * active && Fits(2 * SlotCapacity())) work.notify_one();
    // A file is mapped from its first piece taken to its last one done.
    if (pieces[next].offset == 0) files[pieces[next].file]->Map();
    Slot& chosen = slots[slot];
    if (!chosen.bytes) chosen.bytes.reset(new std::uint8_t[SlotCapacity()]);
    busy[slot] = true;
    reserved += SlotCapacity() - chosen.highWater;
    return Work{next++, slot, chosen.bytes.get()};
  }
  void Done(const Work& work, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex);
    Slot& slot = slots[work.slot];
    if (size > slot.highWater) slot.highWater = size;
    reserved -= SlotCapacity() - slot.highWater;
    results[work.index] = {work.slot, size};
    std::size_t file = pieces[work.index].file;
    if (--piecesLeft[file] == 0) files[file]->Unmap();
    if (work.index == written) result.notify_one();
    MemoryFreed();
  }
  void Failed(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = error;
    stopped = true;
    WakeAll();
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
    WakeAll();
  }
  // The stream of piece index, once it is done; rethrows a worker's failure.
  // The bytes stay valid until Written(index).
  std::pair<const std::uint8_t*, std::size_t> Result(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex);
    result.wait(lock, [&] { return failure || results[index].has_value(); });
    if (failure) std::rethrow_exception(failure);
    return {slots[results[index]->first].bytes.get(), results[index]->second};
  }
  void Written(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex);
    std::uint64_t& size = streamSizes[pieces[index].file];
    size += results[index]->second;
    if (size > largestStream) largestStream = size;
    busy[results[index]->first] = false;
    results[index].reset();
    ++written;
    MemoryFreed();
  }
  const Piece& operator[](std::size_t index) const { return pieces[index]; }
  std::size_t Count() const { return pieces.size(); }
  unsigned MostActive() const { return mostActive; }

 private:
  bool Fits(std::uint64_t more) const { return reserved + more <= memory + largestStream; }
  // Wakes who may go on now that memory was given back, a piece written or
  // the largest stream grew: one worker waiting for a piece, and one thread
  // waiting to start once the budget has room for it (each passes the turn
  // on). Waking only those keeps thousands of small pieces from waking every
  // thread for each.
  void MemoryFreed() {
    if (waitingForWork > 0) work.notify_one();
    if (waitingToStart > 0 && MayStartAnother()) admission.notify_one();
  }
  bool MayStartAnother() const { return active < threads && Fits(threadMemory + SlotCapacity()); }
  void WakeAll() {
    admission.notify_all();
    work.notify_all();
    result.notify_all();
  }
  // A buffer that no piece holds, preferring one already written to (its
  // pages are counted already); a new one when all are held.
  std::size_t FreeSlot() {
    std::size_t fresh = slots.size();
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (busy[i]) continue;
      if (slots[i].highWater > 0) return i;
      fresh = i;
    }
    if (fresh == slots.size()) {
      slots.emplace_back();
      busy.push_back(false);
    }
    return fresh;
  }

  std::vector<Piece> pieces;
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> results;  // slot, size
  const std::vector<MappedFile*>& files;
  std::vector<std::size_t> piecesLeft;  // not yet compressed, per file
  std::vector<Slot> slots;
  std::vector<bool> busy;
  std::vector<std::uint64_t> streamSizes;  // written so far, per file
  std::uint64_t largestStream = 0;
  std::uint64_t threadMemory;
  std::uint64_t memory;
  std::uint64_t reserved = 0;
  unsigned threads;
  unsigned active = 0;
  unsigned mostActive = 0;
  std::size_t next = 0;
  std::size_t written = 0;
  bool stopped = false;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable admission;  // threads waiting to start
  std::condition_variable work;       // workers waiting for a piece
  std::condition_variable result;     // the writer waiting for the next piece
  unsigned waitingToStart = 0;
  unsigned waitingForWork = 0;
};

}  // namespace

unsigned DefaultThreadCount() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores ? cores : 1;
}

unsigned DeflateFiles(const std::vector<MappedFile*>& files, const DeflateOptions& options,
                      const PieceSink& sink) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::uint64_t size = files[i]->Size();
    std::uint64_t offset = 0;
    do {
      std::uint64_t count = size - offset < PieceSize ? size - offset : PieceSize;
      pieces.push_back({i, offset, count, offset + count == size});
      offset += count;
    } while (offset < size);
  }
  unsigned threads = options.threads < 1 ? 1 : options.threads;
  if (threads > pieces.size()) threads = unsigned(pieces.size() ? pieces.size() : 1);
  PieceQueue queue(std::move(pieces), files, options);

  auto work = [&]() {
    if (!queue.Admit()) return;
    try {
      PieceCompressor compressor(options.level);
      while (std::optional<PieceQueue::Work> work = queue.Take()) {
        const Piece& piece = queue[work->index];
        queue.Done(*work, compressor.Compress(*files[piece.file], piece, work->out));
      }
    } catch (...) {
      queue.Failed(std::current_exception());
    }
    queue.Leave();
  };
  std::vector<std::thread> workers;
  struct Join {
    PieceQueue& queue;
    std::vector<std::thread>& workers;
    ~Join() {
      queue.Stop();
      for (std::thread& worker : workers) worker.join();
    }
  } join{queue, workers};
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work);

  for (std::size_t index = 0; index < queue.Count(); ++index) {
    auto [bytes, count] = queue.Result(index);
    sink(queue[index].file, bytes, count);
    queue.Written(index);
  }
  return queue.MostActive();
}
