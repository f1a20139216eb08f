// Raw deflate decoder.
//
// A pull decoder: every call of Inflate writes into the caller's buffer and
// keeps the whole decoding state in the object, so that package files and
// image data are decompressed in small pieces without ever holding a whole
// file. Input arrives through RefillInput, which the PNG decoder replaces to
// walk its data chunks; the bit reader therefore never reads a byte before it
// is needed, because a needless refill there would step into the next chunk.
//
// Speed comes from a second, table-driven path beside the plain one. While at
// least FastInputMargin bytes of the current input run remain, the next 64
// input bits sit in a register that is topped up with one 8-byte load per
// symbol, a symbol is found with one lookup of its first bits, and
// back-references are copied eight bytes at a time. Near the end of a run it
// hands the unused bytes back (inputPos and bitPosition again describe
// exactly what was consumed) and the plain path finishes the run bit by bit,
// refilling only when a bit is really needed. Both paths decode every stream
// alike, abort alike and keep the same state between calls.
//
// Format violations raise the AbortException without a log line; the callers
// know what was being decoded and report it (or substitute a fallback image).

#include "package/inflater.h"

#include <bit>
#include <cstring>

#include "files/disk_file.h"
#include "files/log.h"

namespace {

// ---------------------------------------------------------------------------
// Constant tables of the format

constexpr std::uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                          15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                          67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t DistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,
                                            17,   25,   33,   49,   65,   97,    129,   193,
                                            257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                            4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                              11, 4,  12, 3, 13, 2, 14, 1, 15};

constexpr int MaxCodeLength = 15;
constexpr int LiteralSymbols = 288;
constexpr int DistanceSymbols = 32;
constexpr int EndOfBlockSymbol = 256;
constexpr std::uint32_t WindowMask = Inflater::WindowSize - 1;

static_assert((Inflater::WindowSize & WindowMask) == 0, "window size is a power of two");

[[noreturn]] void FormatError() { throw AbortException{}; }

// ---------------------------------------------------------------------------
// Fast table entries (32 bits)
//
//   bits 0-3    code length in bits (0 in a LongEntry)
//   bits 4-7    extra bits that follow the code (lengths and distances)
//   bits 8-11   kind: one of the flags below, none for a length or distance
//   bits 16-31  literal byte, length base or distance base
//
// A LongEntry marks bits that begin no code of at most the table's index
// width: the code is longer (or matches nothing) and is finished through the
// canonical table.

constexpr std::uint32_t LiteralEntry = 0x100;
constexpr std::uint32_t EndEntry = 0x200;
constexpr std::uint32_t InvalidEntry = 0x400;
constexpr std::uint32_t LongEntry = 0x800;
constexpr std::uint32_t SpecialEntry = EndEntry | InvalidEntry;

// Index widths of the fast tables (the sizes of Inflater's literalFast and
// distanceFast, checked in BuildFastTables).
constexpr int LiteralIndexBits = 11;
constexpr int DistanceIndexBits = 9;
constexpr std::uint32_t LiteralFastMask = (1u << LiteralIndexBits) - 1;
constexpr std::uint32_t DistanceFastMask = (1u << DistanceIndexBits) - 1;

// The bit register holds at least 56 bits after a top-up; one length with its
// extra bits and one distance with its extra bits need at most 48.
constexpr unsigned RegisterMinimum = 56;
static_assert(MaxCodeLength + 5 + MaxCodeLength + 13 <= RegisterMinimum,
              "one top-up of the bit register covers a whole back-reference");
static_assert(LiteralIndexBits <= MaxCodeLength && DistanceIndexBits <= MaxCodeLength,
              "fast tables are no wider than the longest code");
static_assert(MaxCodeLength < 16, "code lengths fit the 4-bit field");

// The first top-up reads 8 bytes at inputPos and every further one 8 bytes at
// most 7 bytes further on; the loop runs while 8 bytes remain at its read
// position, so a run of this size allows at least one symbol.
constexpr std::ptrdiff_t FastInputMargin = 16;

// A back-reference copied eight bytes at a time writes up to 7 bytes past its
// end; it is copied so only when that much room is left in the caller's buffer.
constexpr std::uint32_t CopyOvershoot = 8;

std::uint32_t LiteralEntryFor(int symbol, int codeLength) {
  std::uint32_t length = std::uint32_t(codeLength);
  if (symbol < 256) return (std::uint32_t(symbol) << 16) | LiteralEntry | length;
  if (symbol == EndOfBlockSymbol) return EndEntry | length;
  if (symbol <= 285) {
    int index = symbol - 257;
    return (std::uint32_t(LengthBase[index]) << 16) | (std::uint32_t(LengthExtra[index]) << 4) | length;
  }
  return InvalidEntry | length;
}

std::uint32_t DistanceEntryFor(int symbol, int codeLength) {
  std::uint32_t length = std::uint32_t(codeLength);
  if (symbol < 30)
    return (std::uint32_t(DistanceBase[symbol]) << 16) | (std::uint32_t(DistanceExtra[symbol]) << 4) | length;
  return InvalidEntry | length;
}

// Code-length codes: the symbol and its code length.
constexpr int CodeLengthIndexBits = 7;
static_assert((1 << CodeLengthIndexBits) <= (1 << DistanceIndexBits),
              "the code-length table fits the distance table's storage");

std::uint32_t CodeLengthEntryFor(int symbol, int codeLength) {
  return (std::uint32_t(symbol) << 16) | std::uint32_t(codeLength);
}

std::uint32_t ReverseBits(std::uint32_t code, int length) {
  std::uint32_t reversed = 0;
  for (int i = 0; i < length; ++i) {
    reversed = (reversed << 1) | (code & 1);
    code >>= 1;
  }
  return reversed;
}

// Fills a fast table from a canonical table. Codes of length l occupy every
// entry whose low l bits are the code reversed (the first code bit is the
// lowest input bit). The table is built for 1 bit and doubled once per
// length, so that each shorter code is replicated by the copies. A code that
// does not fit its length (an over-subscribed set, which a dynamic block may
// not use) is left out, exactly as the canonical decoder never reaches it.
template <typename EntryFor>
void BuildFastTable(std::uint32_t* fast, int bits, const HuffmanTable& table, EntryFor entryFor) {
  fast[0] = LongEntry;
  fast[1] = LongEntry;
  std::uint32_t size = 2;
  std::int32_t code = 0;
  for (int length = 1; length <= bits; ++length) {
    if (length > 1) {
      std::memcpy(fast + size, fast, size * sizeof *fast);
      size *= 2;
    }
    std::int32_t limit = table.limit[length - 1];
    if (limit < 0) {
      code *= 2;
      continue;
    }
    std::int32_t last = limit < std::int32_t(size) - 1 ? limit : std::int32_t(size) - 1;
    for (std::int32_t c = code; c <= last; ++c)
      fast[ReverseBits(std::uint32_t(c), length)] = entryFor(table.symbols[table.base[length - 1] + c], length);
    code = (limit + 1) * 2;
  }
}

// Finishes a code that the fast table could not: the canonical decoder from
// the first length past the table's index width, on bits already in the
// register (at least 15 are there).
template <typename EntryFor>
std::uint32_t DecodeLong(const HuffmanTable& table, std::uint64_t bits, int fastBits, EntryFor entryFor) {
  std::int32_t code = 0;
  for (int length = 1; length <= MaxCodeLength; ++length) {
    code = code * 2 + std::int32_t(bits & 1);
    bits >>= 1;
    if (length > fastBits && code <= table.limit[length - 1])
      return entryFor(table.symbols[table.base[length - 1] + code], length);
  }
  FormatError();
}

// The code sets a dynamic block may use for literals/lengths and distances:
// complete ones, and the two incomplete ones that RFC 1951 and every common
// decoder allow, no code at all (distances of a block without
// back-references) and a single code of one bit. Over-subscribed sets and
// other incomplete ones are refused, as zlib and libdeflate refuse them.
bool UsableCode(std::int32_t unused, int count, const std::uint8_t* lengths) {
  if (unused == 0) return true;
  if (unused < 0) return false;
  int used = 0;
  int longest = 0;
  for (int i = 0; i < count; ++i) {
    if (lengths[i] == 0) continue;
    ++used;
    if (lengths[i] > longest) longest = lengths[i];
  }
  return used == 0 || (used == 1 && longest == 1);
}

std::uint64_t Load64(const std::uint8_t* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

Inflater::Inflater(BufferedReader* source) : source(source) {
  inputBuffer = new std::uint8_t[InputCapacity];
  inputPos = inputBuffer;
  inputEnd = inputBuffer;
  bitPosition = -1;
  ResetWindow();
  // Until a block header has been read, every code is unknown: decoding aborts.
  std::uint8_t none[LiteralSymbols] = {};
  BuildHuffmanTable(literalTable, LiteralSymbols, none);
  BuildHuffmanTable(distanceTable, DistanceSymbols, none);
  BuildFastTables();
}

Inflater::~Inflater() { delete[] inputBuffer; }

void Inflater::RefillInput() {
  inputPos = inputBuffer;
  inputEnd = inputBuffer;
  if (source == nullptr) return;
  inputEnd = inputBuffer + source->Read(inputBuffer, inputCapacity);
}

void Inflater::ResetWindow() {
  std::memset(window, 0, sizeof window);
  windowPos = 0;
  copyDistance = 0;
  copyLength = 0;
}

void Inflater::RestartInflater() {
  bitPosition = -1;
  inputPos = inputBuffer;
  inputEnd = inputBuffer;
  ResetWindow();
  storedLength = 0;
  ReadBlockHeader();
}

// ---------------------------------------------------------------------------
// Input
//
// In byte mode inputPos is the next unread byte. In bit mode inputPos is the
// byte being read and bitPosition the number of its bits already used (8: all
// of them); bits are taken from the least significant end.

std::uint8_t Inflater::ReadInputByte() {
  if (bitPosition >= 0) FormatError();
  if (inputPos >= inputEnd) {
    RefillInput();
    if (inputPos >= inputEnd) FormatError();
  }
  return *inputPos++;
}

void Inflater::AlignToByte() {
  if (bitPosition >= 0) ++inputPos;
  bitPosition = -1;
}

void Inflater::EnterBitMode() {
  if (bitPosition < 0) bitPosition = 0;
  if (inputPos >= inputEnd) {
    RefillInput();
    if (inputPos >= inputEnd) FormatError();
    bitPosition = 0;
  }
}

std::uint32_t Inflater::ReadBit() {
  if (bitPosition >= 8) {
    ++inputPos;
    bitPosition = 0;
  }
  if (inputPos >= inputEnd) {
    RefillInput();
    if (inputPos >= inputEnd) FormatError();
  }
  return (*inputPos >> bitPosition++) & 1u;
}

// Takes the bits of a field byte by byte; refills exactly where ReadBit would.
std::uint32_t Inflater::ReadBits(int count) {
  std::uint32_t value = 0;
  int got = 0;
  while (got < count) {
    if (bitPosition >= 8) {
      ++inputPos;
      bitPosition = 0;
    }
    if (inputPos >= inputEnd) {
      RefillInput();
      if (inputPos >= inputEnd) FormatError();
    }
    int take = 8 - bitPosition;
    if (take > count - got) take = count - got;
    value |= ((std::uint32_t(*inputPos) >> bitPosition) & ((1u << take) - 1)) << got;
    bitPosition += take;
    got += take;
  }
  return value;
}

// The next bits of the current input run (at most 56), without consuming them
// or refilling; returns how many there are.
unsigned Inflater::PeekBits(std::uint64_t& value) const {
  value = 0;
  unsigned have = 0;
  for (const std::uint8_t* p = inputPos; p < inputEnd && have <= 56; ++p, have += 8)
    value |= std::uint64_t(*p) << have;
  unsigned used = bitPosition < 0 ? 0u : unsigned(bitPosition);
  value >>= used;
  return have > used ? have - used : 0;
}

void Inflater::ConsumeBits(unsigned count) {
  bitPosition += int(count);
  while (bitPosition > 8) {
    ++inputPos;
    bitPosition -= 8;
  }
}

// ---------------------------------------------------------------------------
// Canonical Huffman codes
//
// Codes of one length are consecutive numbers, so a code read most
// significant bit first is found by comparing it with the largest code of each
// length in turn; base turns it into a position in the sorted symbols.

// Returns how much of the code space the lengths leave unused, in units of
// one 15-bit code: 0 for a complete code, more for an incomplete one, less
// than 0 for an over-subscribed one. The table is built either way.
std::int32_t Inflater::BuildHuffmanTable(HuffmanTable& table, int count, const std::uint8_t* lengths) {
  int perLength[MaxCodeLength + 1] = {};
  for (int i = 0; i < count; ++i) ++perLength[lengths[i]];
  int offsets[MaxCodeLength + 2];
  offsets[0] = 0;
  for (int length = 0; length <= MaxCodeLength; ++length)
    offsets[length + 1] = offsets[length] + perLength[length];
  for (int i = 0; i < count; ++i) table.symbols[offsets[lengths[i]]++] = std::uint16_t(i);

  std::int32_t code = 0;
  std::int32_t position = perLength[0];
  for (int length = 1; length <= MaxCodeLength; ++length) {
    int n = perLength[length];
    if (n > 0) {
      table.base[length - 1] = position - code;
      position += n;
      code += n;
      table.limit[length - 1] = code - 1;
    } else {
      table.base[length - 1] = 0;
      table.limit[length - 1] = -1;
    }
    code *= 2;
  }
  std::int32_t unused = 1 << MaxCodeLength;
  for (int length = 1; length <= MaxCodeLength; ++length) unused -= perLength[length] << (MaxCodeLength - length);
  return unused;
}

int Inflater::DecodeSymbol(const HuffmanTable& table) {
  std::int32_t code = 0;
  for (int length = 0; length < MaxCodeLength; ++length) {
    code = code * 2 + std::int32_t(ReadBit());
    if (code <= table.limit[length]) return table.symbols[table.base[length] + code];
  }
  FormatError();
}

// ---------------------------------------------------------------------------
// Block headers

// A stored block of length 0 carries nothing and ends at once: zlib writes
// one for every sync or full flush and at the end of a level-0 stream. Its
// successor's header is read in the same loop, so that a run of them costs no
// stack; the block after it is prepared as after any other stored block.
//
// It is also how a derived decoder starts a new stream on the same object, so
// it clears the end of the previous one.
void Inflater::ReadBlockHeader() {
  finished = false;
  for (;;) {
    EnterBitMode();
    finalBlock = ReadBits(1) != 0;
    switch (ReadBits(2)) {
      case 0: {
        AlignToByte();
        std::uint32_t length = ReadInputByte();
        length |= std::uint32_t(ReadInputByte()) << 8;
        std::uint32_t complement = ReadInputByte();
        complement |= std::uint32_t(ReadInputByte()) << 8;
        if ((length ^ 0xFFFFu) != complement) FormatError();
        storedLength = length;
        if (length > 0) return;
        if (finalBlock) {
          finished = true;
          return;
        }
        continue;
      }
      case 1:
        PrepareFixedBlock();
        storedLength = 0;
        return;
      case 2:
        PrepareDynamicBlock();
        storedLength = 0;
        return;
      default:
        FormatError();
    }
  }
}

// Consecutive fixed blocks (zlib writes them for every partial flush) keep
// the tables they already have.
void Inflater::PrepareFixedBlock() {
  if (fixedTablesReady) return;
  std::uint8_t lengths[LiteralSymbols];
  std::memset(lengths, 8, 144);
  std::memset(lengths + 144, 9, 256 - 144);
  std::memset(lengths + 256, 7, 280 - 256);
  std::memset(lengths + 280, 8, LiteralSymbols - 280);
  BuildHuffmanTable(literalTable, LiteralSymbols, lengths);
  std::memset(lengths, 5, DistanceSymbols);
  BuildHuffmanTable(distanceTable, DistanceSymbols, lengths);
  BuildFastTables();
  fixedTablesReady = true;
}

void Inflater::PrepareDynamicBlock() {
  int literalCount = int(ReadBits(5)) + 257;
  int distanceCount = int(ReadBits(5)) + 1;
  int codeLengthCount = int(ReadBits(4)) + 4;
  fixedTablesReady = false;

  std::uint8_t codeLengthLengths[19] = {};
  for (int i = 0; i < codeLengthCount; ++i) codeLengthLengths[CodeLengthOrder[i]] = std::uint8_t(ReadBits(3));
  // The code-length code is decoded from distanceTable's storage: both are
  // rebuilt below anyway.
  HuffmanTable& codeLengthTable = distanceTable;
  if (BuildHuffmanTable(codeLengthTable, 19, codeLengthLengths) != 0) FormatError();
  BuildFastTable(distanceFast, CodeLengthIndexBits, codeLengthTable, CodeLengthEntryFor);

  // The literal/length and the distance lengths are one sequence: a repeat
  // may run from the one into the other (libdeflate and zopfli write such
  // repeats), and a 16 at the start of the distances repeats the last
  // literal/length length.
  std::uint8_t lengths[LiteralSymbols + DistanceSymbols];
  ReadCodeLengths(codeLengthTable, lengths, literalCount + distanceCount);
  // A block that cannot end is refused here rather than when its input runs
  // out.
  if (lengths[EndOfBlockSymbol] == 0) FormatError();
  const std::uint8_t* distanceLengths = lengths + literalCount;
  if (!UsableCode(BuildHuffmanTable(literalTable, literalCount, lengths), literalCount, lengths) ||
      !UsableCode(BuildHuffmanTable(distanceTable, distanceCount, distanceLengths), distanceCount, distanceLengths))
    FormatError();
  BuildFastTables();
}

void Inflater::BuildFastTables() {
  static_assert(LiteralFastBits == LiteralIndexBits && DistanceFastBits == DistanceIndexBits,
                "fast table sizes match their index widths");
  BuildFastTable(literalFast, LiteralFastBits, literalTable, LiteralEntryFor);
  BuildFastTable(distanceFast, DistanceFastBits, distanceTable, DistanceEntryFor);
}

void Inflater::ReadCodeLengths(const HuffmanTable& codeLengthTable, std::uint8_t* lengths, int count) {
  int i = 0;
  while (i < count) {
    int symbol = DecodeCodeLength(codeLengthTable);
    if (symbol < 16) {
      lengths[i++] = std::uint8_t(symbol);
      continue;
    }
    std::uint8_t value = 0;
    int repeat;
    if (symbol == 16) {
      if (i == 0) FormatError();
      value = lengths[i - 1];
      repeat = 3 + int(ReadBits(2));
    } else if (symbol == 17) {
      repeat = 3 + int(ReadBits(3));
    } else {
      repeat = 11 + int(ReadBits(7));
    }
    if (repeat > count - i) FormatError();
    std::memset(lengths + i, value, std::size_t(repeat));
    i += repeat;
  }
}

// Code-length codes have at most 7 bits: one lookup in the table that
// PrepareDynamicBlock built in distanceFast's storage, as long as the current
// run holds 7 more bits; otherwise, and for a code that is not there, the
// canonical decoder.
int Inflater::DecodeCodeLength(const HuffmanTable& codeLengthTable) {
  if (!plainOnly) {
    std::uint64_t bits;
    if (PeekBits(bits) >= CodeLengthIndexBits) {
      std::uint32_t entry = distanceFast[bits & ((1u << CodeLengthIndexBits) - 1)];
      if (!(entry & LongEntry)) {
        ConsumeBits(entry & 15);
        return int(entry >> 16);
      }
    }
  }
  return DecodeSymbol(codeLengthTable);
}

void Inflater::EndOfBlock() {
  if (finalBlock)
    finished = true;
  else
    ReadBlockHeader();
}

// ---------------------------------------------------------------------------
// Output

void Inflater::CopyStored(std::uint8_t* destination, std::uint32_t& produced, std::uint32_t count) {
  if (inputPos >= inputEnd) {
    RefillInput();
    if (inputPos >= inputEnd) FormatError();
  }
  std::uint32_t n = count - produced;
  if (n > storedLength) n = storedLength;
  std::uint32_t available = std::uint32_t(inputEnd - inputPos);
  if (n > available) n = available;
  std::memcpy(destination + produced, inputPos, n);
  inputPos += n;
  produced += n;
  storedLength -= n;
  if (storedLength == 0) EndOfBlock();
}

// Copies up to count - produced bytes of the pending back-reference. Bytes
// further back than this call's output come from the window.
void Inflater::CopyMatch(std::uint8_t* destination, std::uint32_t& produced, std::uint32_t count) {
  std::uint32_t n = count - produced;
  if (n > copyLength) n = copyLength;
  copyLength -= n;
  std::uint32_t distance = copyDistance;
  std::uint8_t* out = destination + produced;
  produced += n;
  while (n > 0) {
    std::uint32_t done = std::uint32_t(out - destination);
    if (distance > done) {
      *out++ = window[(windowPos + WindowSize - (distance - done)) & WindowMask];
    } else {
      *out = *(out - distance);
      ++out;
    }
    --n;
  }
}

// CopyMatch in bulk: the part in the window in at most two pieces, the part
// in this call's output as one copy when it does not overlap its source.
void Inflater::CopyMatchBulk(std::uint8_t* destination, std::uint32_t& produced, std::uint32_t count) {
  std::uint32_t n = count - produced;
  if (n > copyLength) n = copyLength;
  copyLength -= n;
  std::uint32_t distance = copyDistance;
  std::uint8_t* out = destination + produced;
  if (distance > produced) {
    std::uint32_t back = distance - produced;
    std::uint32_t fromWindow = n < back ? n : back;
    std::uint32_t start = (windowPos + WindowSize - back) & WindowMask;
    std::uint32_t first = WindowSize - start;
    if (first > fromWindow) first = fromWindow;
    std::memcpy(out, window + start, first);
    std::memcpy(out + first, window, fromWindow - first);
    out += fromWindow;
    n -= fromWindow;
  }
  produced = std::uint32_t(out - destination) + n;
  const std::uint8_t* from = out - distance;
  if (n <= distance) {
    std::memcpy(out, from, n);
  } else {
    for (std::uint32_t i = 0; i < n; ++i) out[i] = from[i];
  }
}

void Inflater::UpdateWindow(const std::uint8_t* output, std::uint32_t produced) {
  if (produced == 0) return;
  if (produced >= WindowSize) {
    std::memcpy(window, output + produced - WindowSize, WindowSize);
    windowPos = 0;
    return;
  }
  std::uint32_t first = WindowSize - windowPos;
  if (first > produced) first = produced;
  std::memcpy(window + windowPos, output, first);
  std::memcpy(window, output + first, produced - first);
  windowPos = (windowPos + produced) & WindowMask;
}

// The table-driven loop for Huffman blocks. Entered in bit mode with at least
// FastInputMargin bytes at inputPos and no pending copy; leaves at the end of
// the block, when the caller's buffer is full or when fewer than 8 bytes are
// left to top up from, and then hands back the bytes it read ahead.
//
// The register holds `available` unused bits from its least significant end;
// bits above them are either zero or already the stream's next bits, so a
// top-up may OR the same bytes in again. `in` is the next byte not yet in the
// register.
void Inflater::InflateFast(std::uint8_t* destination, std::uint32_t& produced, std::uint32_t count) {
  const std::uint8_t* const start = inputPos;
  const std::uint8_t* in = start;
  const std::uint8_t* const end = inputEnd;
  std::uint8_t* out = destination + produced;
  std::uint8_t* const outEnd = destination + count;

  unsigned skip = bitPosition < 0 ? 0u : unsigned(bitPosition);
  std::uint64_t bits = Load64(in) >> skip;
  in += 7;
  unsigned available = RegisterMinimum - skip;
  bool endOfBlock = false;

  while (out < outEnd && end - in >= 8) {
    bits |= Load64(in) << available;
    in += (63 - available) >> 3;
    available |= RegisterMinimum;

    std::uint32_t entry = literalFast[bits & LiteralFastMask];
    if (entry & LiteralEntry) {
      // Up to three literals per top-up: each takes at most LiteralFastBits.
      *out++ = std::uint8_t(entry >> 16);
      bits >>= entry & 15;
      available -= entry & 15;
      entry = literalFast[bits & LiteralFastMask];
      if (!(entry & LiteralEntry) || out == outEnd) continue;
      *out++ = std::uint8_t(entry >> 16);
      bits >>= entry & 15;
      available -= entry & 15;
      entry = literalFast[bits & LiteralFastMask];
      if (!(entry & LiteralEntry) || out == outEnd) continue;
      *out++ = std::uint8_t(entry >> 16);
      bits >>= entry & 15;
      available -= entry & 15;
      continue;
    }
    if (entry & LongEntry) {
      entry = DecodeLong(literalTable, bits, LiteralFastBits, LiteralEntryFor);
      if (entry & LiteralEntry) {
        *out++ = std::uint8_t(entry >> 16);
        bits >>= entry & 15;
        available -= entry & 15;
        continue;
      }
    }
    if (entry & SpecialEntry) {
      if (entry & InvalidEntry) FormatError();
      bits >>= entry & 15;
      available -= entry & 15;
      endOfBlock = true;
      break;
    }

    unsigned codeLength = entry & 15;
    unsigned extra = (entry >> 4) & 15;
    std::uint32_t length = (entry >> 16) + (std::uint32_t(bits >> codeLength) & ((1u << extra) - 1));
    bits >>= codeLength + extra;
    available -= codeLength + extra;

    entry = distanceFast[bits & DistanceFastMask];
    if (entry & LongEntry) entry = DecodeLong(distanceTable, bits, DistanceFastBits, DistanceEntryFor);
    if (entry & InvalidEntry) FormatError();
    codeLength = entry & 15;
    extra = (entry >> 4) & 15;
    std::uint32_t distance = (entry >> 16) + (std::uint32_t(bits >> codeLength) & ((1u << extra) - 1));
    bits >>= codeLength + extra;
    available -= codeLength + extra;

    std::uint32_t done = std::uint32_t(out - destination);
    bool roomy = length + CopyOvershoot <= std::uint32_t(outEnd - out);
    if (distance > done) {
      // Reaches back before this call's output, into the window. The common
      // case lies wholly in it without wrapping round, and the words read
      // past its end stay inside the array.
      std::uint32_t back = distance - done;
      std::uint32_t from = (windowPos + WindowSize - back) & WindowMask;
      if (roomy && length <= back && from + length + CopyOvershoot <= WindowSize) {
        const std::uint8_t* source = window + from;
        std::uint8_t* const stop = out + length;
        do {
          std::memcpy(out, source, 8);
          out += 8;
          source += 8;
        } while (out < stop);
        out = stop;
        continue;
      }
    }
    if (distance > done || !roomy) {
      // Wraps round the window, continues into this call's output or nearly
      // fills the caller's buffer.
      copyDistance = distance;
      copyLength = length;
      CopyMatchBulk(destination, done, count);
      out = destination + done;
      continue;
    }
    const std::uint8_t* from = out - distance;
    std::uint8_t* const stop = out + length;
    if (distance >= 8) {
      do {
        std::memcpy(out, from, 8);
        out += 8;
        from += 8;
      } while (out < stop);
    } else if (distance == 1) {
      std::uint64_t run = 0x0101010101010101ull * *from;
      do {
        std::memcpy(out, &run, 8);
        out += 8;
      } while (out < stop);
    } else {
      do *out++ = *from++;
      while (out < stop);
    }
    out = stop;
  }

  // Hand back the whole bytes still in the register. A byte boundary is
  // described as the plain reader leaves it, the last byte used up (8), so
  // that AlignToByte skips nothing that is still unread.
  const std::uint8_t* next = in - (available >> 3);
  unsigned part = available & 7;
  if (part != 0) {
    inputPos = next - 1;
    bitPosition = int(8 - part);
  } else if (next > start) {
    inputPos = next - 1;
    bitPosition = 8;
  } else {
    inputPos = next;
    bitPosition = 0;
  }
  produced = std::uint32_t(out - destination);
  if (endOfBlock) EndOfBlock();
}

std::uint32_t Inflater::Inflate(std::uint8_t* destination, std::uint32_t count) {
  std::uint32_t produced = 0;
  while (produced < count && !finished) {
    if (storedLength > 0) {
      CopyStored(destination, produced, count);
      continue;
    }
    if (copyLength > 0) {
      if (plainOnly)
        CopyMatch(destination, produced, count);
      else
        CopyMatchBulk(destination, produced, count);
      continue;
    }
    if (!plainOnly && inputEnd - inputPos >= FastInputMargin) {
      InflateFast(destination, produced, count);
      continue;
    }
    int symbol = DecodeSymbol(literalTable);
    if (symbol < 256) {
      destination[produced++] = std::uint8_t(symbol);
    } else if (symbol == EndOfBlockSymbol) {
      EndOfBlock();
    } else if (symbol <= 285) {
      int index = symbol - 257;
      std::uint32_t length = LengthBase[index] + ReadBits(LengthExtra[index]);
      int distanceSymbol = DecodeSymbol(distanceTable);
      if (distanceSymbol > 29) FormatError();
      copyDistance = DistanceBase[distanceSymbol] + ReadBits(DistanceExtra[distanceSymbol]);
      copyLength = length;
    } else {
      FormatError();
    }
  }
  UpdateWindow(destination, produced);
  return produced;
}
