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
#include <utility>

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
  std::uint32_t size;
  bool lastOfFile;
};

// What a piece's stream may take: libdeflate's bound, and what joining adds
// unless it ends its file.
std::size_t PieceCapacity(const Piece& piece) {
  if (piece.size == 0) return sizeof EmptyStream;
  return libdeflate_deflate_compress_bound(nullptr, piece.size) + (piece.lastOfFile ? 0 : JoinedPieceGrowth);
}

// Pieces [first, end), taken by one worker at a time and compressed one after
// the other into one buffer. A piece of a big file is a unit of its own; the
// pieces of small files are grouped, up to PieceSize bytes and UnitPieces
// pieces, so that a package of tens of thousands of small files does not
// take the queue's lock several times per file. Units follow only from the
// files' sizes, so the package is the same bytes with any number of threads.
struct Unit {
  std::size_t first;
  std::size_t end;
};
constexpr std::size_t UnitPieces = 256;

std::vector<Unit> Units(const std::vector<Piece>& pieces) {
  std::vector<Unit> units;
  std::uint64_t input = 0;
  std::size_t capacity = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::size_t more = PieceCapacity(pieces[i]);
    if (units.empty() || units.back().end - units.back().first == UnitPieces ||
        input + pieces[i].size > PieceSize || capacity + more > SlotCapacity()) {
      units.push_back({i, i});
      input = 0;
      capacity = 0;
    }
    ++units.back().end;
    input += pieces[i].size;
    capacity += more;
  }
  return units;
}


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
  explicit PieceCompressor(int level)
      : compressor(libdeflate_alloc_compressor(level)), input(new std::uint8_t[PieceSize]) {
    if (!compressor) Fail("cannot start the compressor");
  }
  ~PieceCompressor() { libdeflate_free_compressor(compressor); }
  PieceCompressor(const PieceCompressor&) = delete;
  PieceCompressor& operator=(const PieceCompressor&) = delete;

  // Reads piece from its file and compresses it into out (PieceCapacity(piece)
  // bytes); returns the size.
  std::size_t Compress(const SourceFile& file, const Piece& piece, std::uint8_t* out) {
    if (piece.size == 0) {
      std::memcpy(out, EmptyStream, sizeof EmptyStream);
      return sizeof EmptyStream;
    }
    file.Read(piece.offset, piece.size, input.get());
    std::size_t capacity = PieceCapacity(piece) - (piece.lastOfFile ? 0 : JoinedPieceGrowth);
    std::size_t size = libdeflate_deflate_compress(compressor, input.get(), piece.size, out, capacity);
    if (size == 0) Fail("compression failed");
    if (!piece.lastOfFile) size = EndWithoutFinalBlock(out, size, input.get(), piece.size);
    return size;
  }

 private:
  libdeflate_compressor* compressor;
  std::unique_ptr<std::uint8_t[]> input;  // the piece read, PieceSize bytes
};

// The units in output order, shared by the workers and the writer, and the
// memory their work holds.
//
// reserved counts what the process may hold for the work at this moment, an
// upper bound of it: per working thread its compressor and the piece it reads
// (PieceSize), per buffer the pages it has been written to, and for each
// buffer being filled the rest of its capacity. A thread starts, and a unit is
// taken, only when its share fits the budget (the memory given plus the
// largest stream written so far); one unit at a time always may, so that any
// build finishes.
class PieceQueue {
 public:
  PieceQueue(std::vector<Piece> pieces, std::size_t files, const DeflateOptions& options)
      : pieces(std::move(pieces)),
        units(Units(this->pieces)),
        results(units.size()),
        threadMemory(CompressorBytes(options.level) + PieceSize),
        memory(options.memory),
        threads(options.threads),
        streamSizes(files) {}

  // Whether a worker may start its compressor: waits until the budget admits
  // it with a buffer to fill, or there is nothing left to do (false).
  bool Admit() {
    std::unique_lock<std::mutex> lock(mutex);
    ++waitingToStart;
    admission.wait(lock, [&] {
      return stopped || next == units.size() ||
             (active < threads && (active == 0 || MayStartAnother()));
    });
    --waitingToStart;
    if (stopped || next == units.size()) return false;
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
    std::size_t unit;
    std::size_t slot;
    std::uint8_t* out;
  };
  // The next unit for a worker and the buffer to compress it into, or
  // nothing when all are taken or the build stopped. Waits while the writer
  // is two units per thread behind, or while the buffer does not fit.
  std::optional<Work> Take() {
    std::unique_lock<std::mutex> lock(mutex);
    std::size_t slot = 0;
    ++waitingForWork;
    work.wait(lock, [&] {
      if (stopped || next == units.size()) return true;
      if (next >= written + 2 * active) return false;
      slot = FreeSlot();
      return next == written || Fits(SlotCapacity() - slots[slot].highWater);
    });
    --waitingForWork;
    if (stopped || next == units.size()) return std::nullopt;
    // The workers wait for the same condition: the one woken passes it on
    // when there is room for another unit too.
    if (waitingForWork > 0 && next + 1 < written + 2 * active && Fits(2 * SlotCapacity())) work.notify_one();
    Slot& chosen = slots[slot];
    if (!chosen.bytes) chosen.bytes.reset(new std::uint8_t[SlotCapacity()]);
    busy[slot] = true;
    reserved += SlotCapacity() - chosen.highWater;
    return Work{next++, slot, chosen.bytes.get()};
  }
  // A unit is compressed: sizes holds its pieces' stream sizes, one after
  // the other in its buffer.
  void Done(const Work& work, std::vector<std::size_t> sizes) {
    std::size_t total = 0;
    for (std::size_t size : sizes) total += size;
    std::lock_guard<std::mutex> lock(mutex);
    Slot& slot = slots[work.slot];
    if (total > slot.highWater) slot.highWater = total;
    reserved -= SlotCapacity() - slot.highWater;
    results[work.unit] = Result{work.slot, std::move(sizes)};
    if (work.unit == written) result.notify_one();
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
  // The streams of unit index, once it is done, one after the other, and
  // their sizes; rethrows a worker's failure. Valid until Written(index).
  std::pair<const std::uint8_t*, const std::vector<std::size_t>*> Streams(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex);
    result.wait(lock, [&] { return failure || results[index].has_value(); });
    if (failure) std::rethrow_exception(failure);
    return {slots[results[index]->slot].bytes.get(), &results[index]->sizes};
  }
  void Written(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex);
    const Unit& unit = units[index];
    for (std::size_t i = unit.first; i < unit.end; ++i) {
      std::uint64_t& size = streamSizes[pieces[i].file];
      size += results[index]->sizes[i - unit.first];
      if (size > largestStream) largestStream = size;
    }
    busy[results[index]->slot] = false;
    results[index].reset();
    ++written;
    MemoryFreed();
  }
  const Piece& PieceAt(std::size_t index) const { return pieces[index]; }
  const Unit& UnitAt(std::size_t index) const { return units[index]; }
  std::size_t UnitCount() const { return units.size(); }
  unsigned MostActive() const { return mostActive; }

 private:
  struct Result {
    std::size_t slot;
    std::vector<std::size_t> sizes;
  };
  bool Fits(std::uint64_t more) const { return reserved + more <= memory + largestStream; }
  // Wakes who may go on now that memory was given back, a unit written or
  // the largest stream grew: one worker waiting for a unit, and one thread
  // waiting to start once the budget has room for it (each passes the turn
  // on). Waking only those keeps thousands of units from waking every thread
  // for each.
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
  // A buffer that no unit holds, preferring one already written to (its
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
  std::vector<Unit> units;
  std::vector<std::optional<Result>> results;
  std::vector<Slot> slots;
  std::vector<bool> busy;
  std::uint64_t threadMemory;
  std::uint64_t memory;
  unsigned threads;
  std::vector<std::uint64_t> streamSizes;  // written so far, per file
  std::uint64_t largestStream = 0;
  std::uint64_t reserved = 0;
  unsigned active = 0;
  unsigned mostActive = 0;
  std::size_t next = 0;
  std::size_t written = 0;
  bool stopped = false;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable admission;  // threads waiting to start
  std::condition_variable work;       // workers waiting for a unit
  std::condition_variable result;     // the writer waiting for the next unit
  unsigned waitingToStart = 0;
  unsigned waitingForWork = 0;
};

}  // namespace

unsigned DefaultThreadCount() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores ? cores : 1;
}

unsigned DeflateFiles(const std::vector<const SourceFile*>& files, const DeflateOptions& options,
                      const PieceSink& sink) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::uint64_t size = files[i]->Size();
    std::uint64_t offset = 0;
    do {
      std::uint64_t count = size - offset < PieceSize ? size - offset : PieceSize;
      pieces.push_back({i, offset, std::uint32_t(count), offset + count == size});
      offset += count;
    } while (offset < size);
  }
  PieceQueue queue(std::move(pieces), files.size(), options);
  unsigned threads = options.threads < 1 ? 1 : options.threads;
  if (threads > queue.UnitCount()) threads = unsigned(queue.UnitCount() ? queue.UnitCount() : 1);

  auto work = [&]() {
    if (!queue.Admit()) return;
    try {
      PieceCompressor compressor(options.level);
      while (std::optional<PieceQueue::Work> work = queue.Take()) {
        const Unit& unit = queue.UnitAt(work->unit);
        std::vector<std::size_t> sizes;
        std::uint8_t* out = work->out;
        for (std::size_t i = unit.first; i < unit.end; ++i) {
          const Piece& piece = queue.PieceAt(i);
          sizes.push_back(compressor.Compress(*files[piece.file], piece, out));
          out += sizes.back();
        }
        queue.Done(*work, std::move(sizes));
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

  for (std::size_t index = 0; index < queue.UnitCount(); ++index) {
    auto [bytes, sizes] = queue.Streams(index);
    const Unit& unit = queue.UnitAt(index);
    for (std::size_t i = unit.first; i < unit.end; ++i) {
      std::size_t size = (*sizes)[i - unit.first];
      sink(queue.PieceAt(i).file, bytes, size);
      bytes += size;
    }
    queue.Written(index);
  }
  return queue.MostActive();
}
