#include "piece_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <condition_variable>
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
void EndWithoutFinalBlock(std::vector<std::uint8_t>& stream, const std::uint8_t* original,
                          std::uint64_t size) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) Fail("cannot start zlib's inflate");
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  z.next_in = stream.data();
  z.avail_in = uInt(stream.size());
  std::uint64_t finalHeader = 0;  // bit position of the latest block header
  int paddingBits = -1;           // unused bits of the last byte, once the final block ended
  std::uint64_t produced = 0;
  std::uint8_t out[1 << 16];
  for (;;) {
    z.next_out = out;
    z.avail_out = sizeof out;
    int result = inflate(&z, Z_BLOCK);
    std::uint64_t got = sizeof out - z.avail_out;
    if (got > size - produced || std::memcmp(out, original + produced, std::size_t(got)) != 0)
      Fail("a compressed piece does not decode to its data");
    produced += got;
    if (result == Z_STREAM_END) break;
    if (result != Z_OK) Fail("a compressed piece is no valid deflate stream");
    if (z.data_type & 128) {
      std::uint64_t bit = std::uint64_t(z.next_in - stream.data()) * 8 - (z.data_type & 7);
      if (z.data_type & 64)
        paddingBits = z.data_type & 7;
      else
        finalHeader = bit;
    }
  }
  if (produced != size || z.avail_in != 0 || paddingBits < 0)
    Fail("a compressed piece does not decode to its data");
  std::uint8_t& header = stream[std::size_t(finalHeader / 8)];
  std::uint8_t finalBit = std::uint8_t(1u << (finalHeader % 8));
  if (!(header & finalBit)) Fail("a compressed piece has no final block");
  header &= std::uint8_t(~finalBit);
  // The stored block's three header bits (all zero) go into the padding when
  // it has room, else into one more byte; its lengths start at the next byte.
  stream.back() &= std::uint8_t(0xFF >> paddingBits);
  if (paddingBits < 3) stream.push_back(0);
  stream.insert(stream.end(), EmptyStoredLengths, EmptyStoredLengths + sizeof EmptyStoredLengths);
}

class PieceCompressor {
 public:
  explicit PieceCompressor(int level)
      : compressor(libdeflate_alloc_compressor(level)),
        capacity(compressor ? libdeflate_deflate_compress_bound(compressor, PieceSize) : 0),
        scratch(new std::uint8_t[capacity]) {
    if (!compressor) Fail("cannot start the compressor");
  }
  ~PieceCompressor() { libdeflate_free_compressor(compressor); }
  PieceCompressor(const PieceCompressor&) = delete;
  PieceCompressor& operator=(const PieceCompressor&) = delete;

  std::vector<std::uint8_t> Compress(const MappedFile& file, const Piece& piece) {
    if (piece.size == 0) return std::vector<std::uint8_t>(EmptyStream, EmptyStream + sizeof EmptyStream);
    const std::uint8_t* data = file.Data() + piece.offset;
    std::size_t size = libdeflate_deflate_compress(compressor, data, std::size_t(piece.size),
                                                   scratch.get(), capacity);
    if (size == 0) Fail("compression failed");
    std::vector<std::uint8_t> stream(scratch.get(), scratch.get() + size);
    if (!piece.lastOfFile) EndWithoutFinalBlock(stream, data, piece.size);
    file.Release(piece.offset, piece.size);
    return stream;
  }

 private:
  libdeflate_compressor* compressor;
  std::size_t capacity;
  std::unique_ptr<std::uint8_t[]> scratch;  // not zeroed: only what is written counts
};

// The pieces in output order, shared by the workers and the writer, and the
// count of threads that the memory budget admits.
class PieceQueue {
 public:
  PieceQueue(std::vector<Piece> pieces, std::size_t files, const DeflateOptions& options)
      : pieces(std::move(pieces)),
        results(this->pieces.size()),
        streamSizes(files),
        threadMemory(ThreadMemory(options.level)),
        memory(options.memory),
        threads(options.threads) {}

  // Whether a worker may start its compressor: waits until the budget admits
  // one more, or there is nothing left to do (false).
  bool Admit() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return stopped || next == pieces.size() || active < Admitted(); });
    if (stopped || next == pieces.size()) return false;
    ++active;
    if (active > mostActive) mostActive = active;
    return true;
  }
  // The next piece for a worker, or nothing when all are taken or the build
  // stopped; waits while the writer is too far behind.
  std::optional<std::size_t> Take() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return stopped || next == pieces.size() || next < written + 2 * active; });
    if (stopped || next == pieces.size()) return std::nullopt;
    return next++;
  }
  void Done(std::size_t index, std::vector<std::uint8_t> stream) {
    std::lock_guard<std::mutex> lock(mutex);
    results[index] = std::move(stream);
    changed.notify_all();
  }
  void Failed(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = error;
    stopped = true;
    changed.notify_all();
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
    changed.notify_all();
  }
  // The stream of piece index, once it is done; rethrows a worker's failure.
  std::vector<std::uint8_t> Result(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return failure || results[index].has_value(); });
    if (failure) std::rethrow_exception(failure);
    std::vector<std::uint8_t> stream = std::move(*results[index]);
    results[index].reset();
    return stream;
  }
  void Written(std::size_t index, std::size_t count) {
    std::lock_guard<std::mutex> lock(mutex);
    std::uint64_t& size = streamSizes[pieces[index].file];
    size += count;
    if (size > largestStream) largestStream = size;
    ++written;
    changed.notify_all();
  }
  const Piece& operator[](std::size_t index) const { return pieces[index]; }
  std::size_t Count() const { return pieces.size(); }
  unsigned MostActive() const { return mostActive; }

 private:
  // Threads within the budget; always one, so that any build can finish.
  unsigned Admitted() const {
    std::uint64_t fit = (memory + largestStream) / threadMemory;
    if (fit < 1) fit = 1;
    return fit < threads ? unsigned(fit) : threads;
  }

  std::vector<Piece> pieces;
  std::vector<std::optional<std::vector<std::uint8_t>>> results;
  std::vector<std::uint64_t> streamSizes;  // written so far, per file
  std::uint64_t largestStream = 0;
  std::uint64_t threadMemory;
  std::uint64_t memory;
  unsigned threads;
  unsigned active = 0;
  unsigned mostActive = 0;
  std::size_t next = 0;
  std::size_t written = 0;
  bool stopped = false;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable changed;
};

}  // namespace

unsigned DefaultThreadCount() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores ? cores : 1;
}

std::uint64_t ThreadMemory(int level) {
  // Measured: libdeflate's compressor touches about 6.5 MiB at levels 10 to
  // 12 (its near-optimal parser's match cache) and below 1 MiB at the others.
  std::uint64_t compressor = level >= 10 ? (13u << 19) : (1u << 20);
  return compressor + 3 * PieceSize;
}

unsigned DeflateFiles(const std::vector<const MappedFile*>& files, const DeflateOptions& options,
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
  PieceQueue queue(std::move(pieces), files.size(), options);

  auto work = [&]() {
    try {
      if (!queue.Admit()) return;
      PieceCompressor compressor(options.level);
      while (std::optional<std::size_t> index = queue.Take()) {
        const Piece& piece = queue[*index];
        queue.Done(*index, compressor.Compress(*files[piece.file], piece));
      }
    } catch (...) {
      queue.Failed(std::current_exception());
    }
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
    std::vector<std::uint8_t> stream = queue.Result(index);
    sink(queue[index].file, stream.data(), stream.size());
    queue.Written(index, stream.size());
  }
  return queue.MostActive();
}
