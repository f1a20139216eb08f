// Compressing the package's files on every core.
//
// libdeflate compresses a buffer in one call and on one thread. A big file is
// therefore cut into pieces of PieceSize bytes, which are compressed
// independently; their streams are joined into the one raw-deflate stream of
// the file (RFC 1951): every piece but the file's last gets its final-block
// bit cleared and ends with an empty stored block, which brings the next
// piece's stream to a byte boundary. A piece cannot refer back into the one
// before it, which costs a few hundred bytes per piece; in exchange the pieces
// of all files are compressed in parallel, and since the pieces do not depend
// on the number of threads, the package is the same bytes with any of them.
//
// Pieces are taken in units: a piece of a big file alone, the pieces of small
// files in groups, so that tens of thousands of small files do not make the
// threads queue for each. The calling thread receives the compressed units in
// file order as soon as a unit and every one before it are done, and writes
// them out; at most two units per thread are held at any time, in buffers
// that are reused, so that the heap does not grow from units of changing
// sizes. What a thread costs is
// mostly its compressor (libdeflate's strongest levels keep a match cache of
// several megabytes), so threads are started, and pieces taken, only as far as
// the memory budget allows: the budget given, plus the largest compressed size
// of one file seen so far, which the writer may hold anyway. A build therefore
// stays within that memory whatever the size and number of its files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "source_file.h"

inline constexpr std::uint64_t PieceSize = 1u << 20;

// Receives piece after piece: the file's index in the list and the bytes.
using PieceSink = std::function<void(std::size_t file, const std::uint8_t* bytes, std::size_t count)>;

struct DeflateOptions {
  int level = 12;            // 1..12
  unsigned threads = 1;      // at most this many, at least 1
  std::uint64_t memory = 0;  // bytes the threads' work may take besides the largest file's stream
};

// Compresses every file (opened) and hands the stream of each, piece by piece,
// to sink on the calling thread. Each piece is read from its file when it is
// compressed (see SourceFile::Read). An empty file gets the stream of
// one empty fixed-Huffman block. A failure (or an exception thrown by sink) stops every
// thread and is rethrown. Returns the most threads that worked at once.
unsigned DeflateFiles(const std::vector<const SourceFile*>& files, const DeflateOptions& options,
                      const PieceSink& sink);

// The number of threads a build uses unless told otherwise: one per core.
unsigned DefaultThreadCount();
