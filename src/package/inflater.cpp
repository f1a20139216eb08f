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
// least FastInputMargin bytes of the current input run remain, the next input
// bits sit in a 64-bit register that is topped up with one unaligned 8-byte
// load and no branch; a symbol is found with one lookup of its first bits in
// a table whose entry carries the bits to consume together with the extra
// bits of a length or distance and the value's base; the next lookup starts
// before the current symbol's output is written; and back-references are
// copied in whole words, the first few without a test. All bounds checks of
// that loop are in its guard, derived from the worst case of one round
// (FastRoundInput, FastOutputMargin); the last bytes of the caller's buffer
// are filled by the same loop with a check on every literal and copy. Near
// the end of a run it hands the unused bytes back (inputPos and bitPosition
// again describe exactly what was consumed) and the plain path finishes the
// run bit by bit, refilling only when a bit is really needed. Both paths
// decode every stream alike, abort alike and keep the same state between
// calls.
//
// Output goes straight into the caller's buffer, which serves as the history
// of the running call; the window gets the last 32 KiB once at the call's
// end, so a caller asking for large pieces copies little of its output.
//
// Format violations raise DecodeError; the callers know what was being
// decoded and report it (or substitute a fallback image).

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

[[noreturn]] void FormatError() { throw DecodeError{}; }

// ---------------------------------------------------------------------------
// Fast table entries (32 bits)
//
//   bit 31      literal: bits 16-23 are the byte
//   bits 16-30  literal byte, length base or distance base
//   bit 15      exceptional: end of block, an invalid symbol or a long code
//   bit 14      end of block
//   bit 13      long: these bits begin no code of at most the table's index
//               width; the code is longer (or matches nothing) and is
//               finished through the canonical table
//   bits 8-11   code length
//   bits 0-7    code length plus the extra bits that follow the code (below
//               64, so that a shift by the entry's low 6 bits consumes them)
//
// A symbol thus costs one lookup, one sign test for the literals, and for a
// length or distance one shift and mask that take code and extra bits
// together: value = base + (bits & mask(bits 0-7)) >> (bits 8-11).

constexpr std::uint32_t LiteralEntry = 0x80000000u;
constexpr std::uint32_t ExceptionalEntry = 0x8000;
constexpr std::uint32_t EndEntry = 0x4000 | ExceptionalEntry;
constexpr std::uint32_t LongEntry = 0x2000 | ExceptionalEntry;
constexpr std::uint32_t InvalidEntry = ExceptionalEntry;

constexpr unsigned EntryBits(std::uint32_t entry) { return entry & 0xFF; }
constexpr unsigned EntryCodeLength(std::uint32_t entry) { return (entry >> 8) & 0xF; }

// Index widths of the fast tables (the sizes of Inflater's literalFast and
// distanceFast, checked in BuildFastTables).
constexpr int LiteralIndexBits = 11;
constexpr int DistanceIndexBits = 9;
constexpr std::uint32_t LiteralFastMask = (1u << LiteralIndexBits) - 1;
constexpr std::uint32_t DistanceFastMask = (1u << DistanceIndexBits) - 1;

constexpr int MaxLengthExtra = 5;
constexpr int MaxDistanceExtra = 13;

// The bit register holds at least 56 bits after a top-up. The fast loop tops
// up at the start of a round, takes up to two literals of at most the index
// width, then a length with its extra bits (or a third literal), tops up
// again unless a distance and the next lookup still fit, and takes a distance
// with its extra bits. The next round's first lookup uses the bits left
// before the top-up that ends the round.
constexpr unsigned RegisterMinimum = 56;
static_assert(2 * LiteralIndexBits + MaxCodeLength + MaxLengthExtra <= RegisterMinimum,
              "two literals and a length fit one top-up");
static_assert(2 * LiteralIndexBits + MaxCodeLength <= RegisterMinimum,
              "a long code after two literals still has its bits in the register");
static_assert(2 * LiteralIndexBits + MaxCodeLength + MaxLengthExtra + DistanceIndexBits <= RegisterMinimum,
              "the distance lookup after two literals and a length needs no top-up");
static_assert(MaxCodeLength + MaxDistanceExtra + LiteralIndexBits <= RegisterMinimum,
              "a distance fits one top-up and leaves the next lookup's bits");
static_assert(4 * LiteralIndexBits <= RegisterMinimum, "three literals leave the next lookup's bits");
static_assert(LiteralIndexBits <= MaxCodeLength && DistanceIndexBits <= MaxCodeLength,
              "fast tables are no wider than the longest code");
static_assert(MaxCodeLength < 16 && MaxCodeLength + MaxDistanceExtra < 64,
              "code lengths fit their field and bit counts leave bits 6-7 of an entry clear");

// A top-up reads 8 bytes at the read position and advances it by at most 7.
// A round tops up at most twice, so it starts only while FastRoundInput bytes
// remain at the read position. Entering the loop loads 8 bytes at inputPos,
// advances by 7 and tops up once; with FastInputMargin bytes at inputPos at
// least one round follows.
constexpr std::ptrdiff_t FastRoundInput = 7 + 8;
constexpr std::ptrdiff_t FastInputMargin = 7 + 7 + FastRoundInput;

// Back-references are copied eight bytes at a time, the first
// UnconditionalWords words without a test (most copies are that short), so
// they write up to CopyOvershoot bytes past their end. Four words rather
// than five: in Windows binaries many copies are short and reach back less
// than 40 bytes, and a fifth word's load then waits for a store of the same
// copy that it only partly overlaps. A round writes at most
// two literals and a copy of 258 bytes, or three literals; it starts without
// output checks while FastOutputMargin bytes are left in the caller's buffer.
// Closer to its end the same loop checks every literal and copy.
constexpr int UnconditionalWords = 4;
constexpr std::uint32_t MinMatchLength = 3;
constexpr std::uint32_t CopyOvershoot = 8 * UnconditionalWords - MinMatchLength;
constexpr std::uint32_t MaxMatchLength = 258;
constexpr std::uint32_t FastOutputMargin = 2 + MaxMatchLength + CopyOvershoot;

// Each symbol's entry without its code length: the flags, the value and the
// extra bits in the low byte. The entry for a code of length l adds l to
// the low byte and l << 8, once for every code of every block.
struct SymbolEntries {
  std::uint32_t literal[LiteralSymbols];
  std::uint32_t distance[DistanceSymbols];
};

constexpr SymbolEntries MakeSymbolEntries() {
  SymbolEntries entries{};
  for (int symbol = 0; symbol < LiteralSymbols; ++symbol) {
    std::uint32_t entry = InvalidEntry;
    if (symbol < 256)
      entry = LiteralEntry | (std::uint32_t(symbol) << 16);
    else if (symbol == EndOfBlockSymbol)
      entry = EndEntry;
    else if (symbol <= 285)
      entry = (std::uint32_t(LengthBase[symbol - 257]) << 16) | LengthExtra[symbol - 257];
    entries.literal[symbol] = entry;
  }
  for (int symbol = 0; symbol < DistanceSymbols; ++symbol)
    entries.distance[symbol] =
        symbol < 30 ? (std::uint32_t(DistanceBase[symbol]) << 16) | DistanceExtra[symbol] : InvalidEntry;
  return entries;
}

constexpr SymbolEntries SymbolEntryParts = MakeSymbolEntries();

constexpr std::uint32_t WithCodeLength(std::uint32_t part, int codeLength) {
  return part + (std::uint32_t(codeLength) << 8) + std::uint32_t(codeLength);
}

std::uint32_t LiteralEntryFor(int symbol, int codeLength) {
  return WithCodeLength(SymbolEntryParts.literal[symbol], codeLength);
}

std::uint32_t DistanceEntryFor(int symbol, int codeLength) {
  return WithCodeLength(SymbolEntryParts.distance[symbol], codeLength);
}

// The value of a length or distance entry: its base plus the extra bits that
// follow its code in bits. Such an entry has bit 31 clear, so its top half is
// the base.
std::uint32_t EntryValue(std::uint32_t entry, std::uint64_t bits) {
  std::uint64_t taken = bits & ((std::uint64_t(1) << EntryBits(entry)) - 1);
  return (entry >> 16) + std::uint32_t(taken >> EntryCodeLength(entry));
}

// Code-length codes: the symbol and its code length (in both count fields).
constexpr int CodeLengthIndexBits = 7;
constexpr int MaxCodeLengthCode = 7;
static_assert((1 << CodeLengthIndexBits) <= (1 << DistanceIndexBits),
              "the code-length table fits the distance table's storage");

std::uint32_t CodeLengthEntryFor(int symbol, int codeLength) {
  std::uint32_t length = std::uint32_t(codeLength);
  return (std::uint32_t(symbol) << 16) | (length << 8) | length;
}

// The bits of each byte in reverse order.
constexpr auto ReversedBytes = [] {
  struct Table {
    std::uint8_t value[256];
  } table{};
  for (int byte = 0; byte < 256; ++byte)
    for (int bit = 0; bit < 8; ++bit)
      if (byte & (1 << bit)) table.value[byte] |= std::uint8_t(0x80 >> bit);
  return table;
}();

// The low length bits of code (at most 15) in reverse order.
std::uint32_t ReverseBits(std::uint32_t code, int length) {
  std::uint32_t reversed = (std::uint32_t(ReversedBytes.value[code & 0xFF]) << 8) | ReversedBytes.value[(code >> 8) & 0xFF];
  return reversed >> (16 - length);
}

// Fills a fast table from a canonical table. Codes of length l occupy every
// entry whose low l bits are the code reversed (the first code bit is the
// lowest input bit). The table is built for 1 bit and doubled once per
// length, so that each shorter code is replicated by the copies. A code that
// does not fit its length (an over-subscribed set, which a dynamic block may
// not use) is left out, exactly as the canonical decoder never reaches it.
template <std::uint32_t (*entryFor)(int, int)>
void BuildFastTable(std::uint32_t* fast, int bits, const HuffmanTable& table) {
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


// Copies the words from source to out until stop is reached or passed (see
// CopyOvershoot); the source lies at least 8 bytes before out.
inline void CopyWords(std::uint8_t* out, const std::uint8_t* source, const std::uint8_t* stop) {
#pragma GCC unroll 8
  for (int i = 0; i < UnconditionalWords; ++i) std::memcpy(out + 8 * i, source + 8 * i, 8);
  out += 8 * UnconditionalWords;
  source += 8 * UnconditionalWords;
  while (out < stop) {
    std::memcpy(out, source, 8);
    out += 8;
    source += 8;
  }
}

// The bit register of the table-driven paths. It holds `Count()` unused bits
// from its least significant end; bits above them are either zero or already
// the stream's next bits, so a top-up may OR the same bytes in again. `in` is
// the next byte not yet counted in the register. Only the low byte of
// `available` is the count: a table entry is subtracted whole, and the borrows
// into the higher bytes are never looked at.
struct BitRegister {
  std::uint64_t bits;
  std::uint32_t available;
  const std::uint8_t* in;

  unsigned Count() const { return available & 0xFF; }
  // Reads 8 bytes at in; afterwards at least RegisterMinimum bits are there.
  void TopUp() {
    bits |= Load64(in) << (available & 63);
    in += 7 - ((available >> 3) & 7);
    available |= RegisterMinimum;
  }
  void Consume(unsigned count) {
    bits >>= count;
    available -= count;
  }
  // Consumes the bits that a table entry names in its low byte.
  void ConsumeEntry(std::uint32_t entry) {
    bits >>= (entry & 63);
    available -= entry;
  }
};

// Takes over the plain reader's position: 8 bytes must be readable at
// position.
BitRegister OpenRegister(const std::uint8_t* position, int bitPosition) {
  unsigned skip = bitPosition < 0 ? 0u : unsigned(bitPosition);
  return BitRegister{Load64(position) >> skip, RegisterMinimum - skip, position + 7};
}

// Hands the whole bytes still in the register back to the plain reader. A
// byte boundary is described as the plain reader leaves it, the last byte
// used up (8), so that AlignToByte skips nothing that is still unread; start
// is the position the register was opened at.
void CloseRegister(const BitRegister& reg, const std::uint8_t* start, const std::uint8_t*& position,
                   std::int32_t& bitPosition) {
  const std::uint8_t* next = reg.in - (reg.Count() >> 3);
  unsigned part = reg.Count() & 7;
  if (part != 0) {
    position = next - 1;
    bitPosition = int(8 - part);
  } else if (next > start) {
    position = next - 1;
    bitPosition = 8;
  } else {
    position = next;
    bitPosition = 0;
  }
}

// Repeat codes of the code-length alphabet (16, 17, 18): extra bits and the
// smallest count.
constexpr int RepeatExtra[3] = {2, 3, 7};
constexpr int RepeatBase[3] = {3, 3, 11};
static_assert(MaxCodeLengthCode + 7 <= RegisterMinimum, "a code length with its repeat fits one top-up");

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

Inflater::Inflater(BufferedReader* source) : Inflater(RefillsItself{}) {
  this->source = source;
  inputBuffer = new std::uint8_t[InputCapacity];
  inputPos = inputBuffer;
  inputEnd = inputBuffer;
}

Inflater::Inflater(RefillsItself) : source(nullptr) {
  inputBuffer = nullptr;
  inputPos = inputBuffer;
  inputEnd = inputBuffer;
  bitPosition = -1;
  ResetWindow();
  // Until a block header has been read, every code is unknown: decoding aborts.
  SetEmptyTable(literalTable);
  SetEmptyTable(distanceTable);
  BuildFastTables();
}

Inflater::~Inflater() { delete[] inputBuffer; }

void Inflater::RefillInput() {
  inputPos = inputBuffer;
  inputEnd = inputBuffer;
  if (source == nullptr || inputBuffer == nullptr) return;
  inputEnd = inputBuffer + source->Read(inputBuffer, inputCapacity);
}

void Inflater::ResetWindow() {
  std::memset(window, 0, windowUsed);
  windowUsed = 0;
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

// No length has codes, so no symbol is ever looked up: the symbols stay as
// they are.
void Inflater::SetEmptyTable(HuffmanTable& table) {
  std::memset(table.base, 0, sizeof table.base);
  std::memset(table.limit, 0xFF, sizeof table.limit);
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
  BuildFastTable<CodeLengthEntryFor>(distanceFast, CodeLengthIndexBits, codeLengthTable);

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
  BuildFastTable<LiteralEntryFor>(literalFast, LiteralFastBits, literalTable);
  BuildFastTable<DistanceEntryFor>(distanceFast, DistanceFastBits, distanceTable);
}

namespace {

// Stores one code-length symbol at lengths[i] (a repeat with its field
// `extra`) and returns the next position.
int StoreCodeLength(std::uint8_t* lengths, int i, int count, int symbol, std::uint32_t extra) {
  if (symbol < 16) {
    lengths[i] = std::uint8_t(symbol);
    return i + 1;
  }
  std::uint8_t value = 0;
  if (symbol == 16) {
    if (i == 0) FormatError();
    value = lengths[i - 1];
  }
  int repeat = RepeatBase[symbol - 16] + int(extra);
  if (repeat > count - i) FormatError();
  std::memset(lengths + i, value, std::size_t(repeat));
  return i + repeat;
}

}  // namespace

// The table-driven part reads symbols through the bit register while a
// top-up stays inside the current run; code-length codes have at most 7 bits,
// so the table that PrepareDynamicBlock built in distanceFast's storage holds
// every one of them. The plain part finishes bit by bit, and decodes a code
// the table lacks (which aborts).
void Inflater::ReadCodeLengths(const HuffmanTable& codeLengthTable, std::uint8_t* lengths, int count) {
  int i = 0;
  if (!plainOnly && inputEnd - inputPos >= 8) {
    const std::uint8_t* const start = inputPos;
    BitRegister reg = OpenRegister(inputPos, bitPosition);
    while (i < count && inputEnd - reg.in >= 8) {
      reg.TopUp();
      std::uint32_t entry = distanceFast[reg.bits & ((1u << CodeLengthIndexBits) - 1)];
      if (entry == LongEntry) break;
      reg.ConsumeEntry(entry);
      int symbol = int(entry >> 16);
      std::uint32_t extra = 0;
      if (symbol >= 16) {
        int extraBits = RepeatExtra[symbol - 16];
        extra = std::uint32_t(reg.bits) & ((1u << extraBits) - 1);
        reg.Consume(unsigned(extraBits));
      }
      i = StoreCodeLength(lengths, i, count, symbol, extra);
    }
    CloseRegister(reg, start, inputPos, bitPosition);
  }
  while (i < count) {
    int symbol = DecodeSymbol(codeLengthTable);
    std::uint32_t extra = symbol >= 16 ? ReadBits(RepeatExtra[symbol - 16]) : 0;
    i = StoreCodeLength(lengths, i, count, symbol, extra);
  }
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
    windowUsed = WindowSize;
    return;
  }
  std::uint32_t first = WindowSize - windowPos;
  if (first > produced) first = produced;
  std::memcpy(window + windowPos, output, first);
  std::memcpy(window, output + first, produced - first);
  if (produced > first)
    windowUsed = WindowSize;  // wrapped round
  else if (windowPos + produced > windowUsed)
    windowUsed = windowPos + produced;
  windowPos = (windowPos + produced) & WindowMask;
}

// The table-driven loop for Huffman blocks. Entered in bit mode with at least
// FastInputMargin bytes at inputPos and no pending copy; leaves at the end of
// the block, when the caller's buffer is full or when a round could read past
// the current run, and then hands back the bytes it read ahead. Without
// Careful it runs only while a whole round fits the caller's buffer (the
// caller leaves more than FastOutputMargin bytes) and checks nothing else on
// output; with Careful every literal and copy is checked against the end.
template <bool Careful>
[[gnu::always_inline]] inline void Inflater::InflateFast(std::uint8_t* destination, std::uint32_t& produced,
                                                         std::uint32_t count) {
  const std::uint8_t* const start = inputPos;
  const std::uint8_t* const inLimit = inputEnd - FastRoundInput;
  BitRegister reg = OpenRegister(inputPos, bitPosition);
  std::uint8_t* out = destination + produced;
  std::uint8_t* const outEnd = destination + count;
  std::uint8_t* const outLimit = Careful ? outEnd : outEnd - FastOutputMargin;
  bool endOfBlock = false;

  // Every round starts with at least RegisterMinimum bits and the entry of
  // the next literal/length code looked up. An entry's bits are consumed
  // before it is looked at, so that the next lookup can start at once; the
  // register is topped up and the next entry looked up before a copy, whose
  // stores then overlap with them.
  reg.TopUp();
  std::uint32_t entry = literalFast[reg.bits & LiteralFastMask];
  while (out < outLimit && reg.in <= inLimit) {
    std::uint64_t saved = reg.bits;
    reg.ConsumeEntry(entry);
    if (entry & LiteralEntry) {
      // Up to three literals per round.
      *out++ = std::uint8_t(entry >> 16);
      if (Careful && out == outEnd) break;
      entry = literalFast[reg.bits & LiteralFastMask];
      saved = reg.bits;
      reg.ConsumeEntry(entry);
      if (entry & LiteralEntry) {
        *out++ = std::uint8_t(entry >> 16);
        if (Careful && out == outEnd) break;
        entry = literalFast[reg.bits & LiteralFastMask];
        saved = reg.bits;
        reg.ConsumeEntry(entry);
        if (entry & LiteralEntry) {
          // Three codes of at most the index width leave the bits of the
          // next lookup in the register: it need not wait for the top-up.
          *out++ = std::uint8_t(entry >> 16);
          entry = literalFast[reg.bits & LiteralFastMask];
          reg.TopUp();
          continue;
        }
      }
    }
    if (entry & ExceptionalEntry) {
      // A long code consumed nothing yet.
      if ((entry & LongEntry) == LongEntry) {
        entry = DecodeLong(literalTable, reg.bits, LiteralIndexBits, LiteralEntryFor);
        saved = reg.bits;
        reg.ConsumeEntry(entry);
        if (entry & LiteralEntry) {
          *out++ = std::uint8_t(entry >> 16);
          reg.TopUp();
          entry = literalFast[reg.bits & LiteralFastMask];
          continue;
        }
      }
      if ((entry & EndEntry) == EndEntry) {
        endOfBlock = true;
        break;
      }
      if (entry & ExceptionalEntry) FormatError();
    }

    std::uint32_t length = EntryValue(entry, saved);
    // The distance's first bits are in the register already: the lookup
    // need not wait for the top-up.
    entry = distanceFast[reg.bits & DistanceFastMask];
    if (reg.Count() < MaxCodeLength + MaxDistanceExtra + LiteralIndexBits) reg.TopUp();
    if (entry & ExceptionalEntry) {
      if ((entry & LongEntry) == LongEntry)
        entry = DecodeLong(distanceTable, reg.bits, DistanceIndexBits, DistanceEntryFor);
      if (entry & ExceptionalEntry) FormatError();
    }
    saved = reg.bits;
    reg.ConsumeEntry(entry);
    std::uint32_t distance = EntryValue(entry, saved);
    // The register kept the next lookup's bits past the distance.
    entry = literalFast[reg.bits & LiteralFastMask];
    reg.TopUp();

    std::uint32_t done = std::uint32_t(out - destination);
    bool roomy = !Careful || length + CopyOvershoot <= std::uint32_t(outEnd - out);
    if (distance > done) {
      // Reaches back before this call's output, into the window. The common
      // case lies wholly in it without wrapping round, and the words read
      // past its end stay inside the array.
      std::uint32_t back = distance - done;
      std::uint32_t from = (windowPos + WindowSize - back) & WindowMask;
      if (roomy && length <= back && from + length + CopyOvershoot <= WindowSize) {
        std::uint8_t* const stop = out + length;
        CopyWords(out, window + from, stop);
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
      CopyWords(out, from, stop);
    } else if (distance == 1) {
      std::uint64_t run = 0x0101010101010101ull * *from;
#pragma GCC unroll 8
      for (int i = 0; i < UnconditionalWords; ++i) std::memcpy(out + 8 * i, &run, 8);
      for (out += 8 * UnconditionalWords; out < stop; out += 8) std::memcpy(out, &run, 8);
    } else {
      // Each word stored is right in its first `distance` bytes, which the
      // next word, read `distance` further on, repeats.
      do {
        std::memcpy(out, from, 8);
        out += distance;
        from += distance;
      } while (out < stop);
    }
    out = stop;
  }

  CloseRegister(reg, start, inputPos, bitPosition);
  produced = std::uint32_t(out - destination);
  if (endOfBlock) EndOfBlock();
}

// The fast loop is compiled twice: for every x86-64 processor, and with the
// BMI2 shifts (one instruction for a shift by a variable count), taken when
// the processor has them.
void Inflater::InflateFastAny(std::uint8_t* destination, std::uint32_t& produced, std::uint32_t count) {
  if (count - produced > FastOutputMargin)
    InflateFast<false>(destination, produced, count);
  else
    InflateFast<true>(destination, produced, count);
}

#if defined(__x86_64__)
[[gnu::target("bmi2")]] void Inflater::InflateFastBmi2(std::uint8_t* destination, std::uint32_t& produced,
                                                     std::uint32_t count) {
  if (count - produced > FastOutputMargin)
    InflateFast<false>(destination, produced, count);
  else
    InflateFast<true>(destination, produced, count);
}
#endif

bool Inflater::ProcessorHasBmi2() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2");
#else
  return false;
#endif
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
#if defined(__x86_64__)
      if (bmi2Shifts) {
        InflateFastBmi2(destination, produced, count);
        continue;
      }
#endif
      InflateFastAny(destination, produced, count);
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
