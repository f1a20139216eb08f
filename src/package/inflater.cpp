// Raw deflate decoder.
//
// A pull decoder: every call of Inflate writes into the caller's buffer and
// keeps the whole decoding state in the object, so that package files and
// image data are decompressed in small pieces without ever holding a whole
// file. Input arrives through RefillInput, which the PNG decoder replaces to
// walk its data chunks; the bit reader therefore never reads a byte before it
// is needed, because a needless refill there would step into the next chunk.
//
// Format violations raise the AbortException without a log line; the callers
// know what was being decoded and report it (or substitute a fallback image).

#include "package/inflater.h"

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

std::uint32_t Inflater::ReadBits(int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value |= ReadBit() << i;
  return value;
}

// ---------------------------------------------------------------------------
// Canonical Huffman codes
//
// Codes of one length are consecutive numbers, so a code read most
// significant bit first is found by comparing it with the largest code of each
// length in turn; base turns it into a position in the sorted symbols.

void Inflater::BuildHuffmanTable(HuffmanTable& table, int count, const std::uint8_t* lengths) {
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

// An empty stored block is valid deflate (zlib's sync and full flushes write
// one): it ends at once, so further headers follow in this loop rather than
// through recursion that a run of such blocks could drive arbitrarily deep.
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

void Inflater::PrepareFixedBlock() {
  std::uint8_t lengths[LiteralSymbols];
  std::memset(lengths, 8, 144);
  std::memset(lengths + 144, 9, 256 - 144);
  std::memset(lengths + 256, 7, 280 - 256);
  std::memset(lengths + 280, 8, LiteralSymbols - 280);
  BuildHuffmanTable(literalTable, LiteralSymbols, lengths);
  std::memset(lengths, 5, DistanceSymbols);
  BuildHuffmanTable(distanceTable, DistanceSymbols, lengths);
}

void Inflater::PrepareDynamicBlock() {
  int literalCount = int(ReadBits(5)) + 257;
  int distanceCount = int(ReadBits(5)) + 1;
  int codeLengthCount = int(ReadBits(4)) + 4;

  std::uint8_t codeLengthLengths[19] = {};
  for (int i = 0; i < codeLengthCount; ++i) codeLengthLengths[CodeLengthOrder[i]] = std::uint8_t(ReadBits(3));
  // The code-length code is decoded from distanceTable's storage: both are
  // rebuilt below anyway.
  HuffmanTable& codeLengthTable = distanceTable;
  BuildHuffmanTable(codeLengthTable, 19, codeLengthLengths);

  std::uint8_t literalLengths[LiteralSymbols];
  std::uint8_t distanceLengths[DistanceSymbols];
  ReadCodeLengths(codeLengthTable, literalLengths, literalCount);
  ReadCodeLengths(codeLengthTable, distanceLengths, distanceCount);
  BuildHuffmanTable(literalTable, literalCount, literalLengths);
  BuildHuffmanTable(distanceTable, distanceCount, distanceLengths);
}

void Inflater::ReadCodeLengths(const HuffmanTable& codeLengthTable, std::uint8_t* lengths, int count) {
  int i = 0;
  while (i < count) {
    int symbol = DecodeSymbol(codeLengthTable);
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

std::uint32_t Inflater::Inflate(std::uint8_t* destination, std::uint32_t count) {
  std::uint32_t produced = 0;
  while (produced < count && !finished) {
    if (storedLength > 0) {
      CopyStored(destination, produced, count);
      continue;
    }
    if (copyLength > 0) {
      CopyMatch(destination, produced, count);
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
