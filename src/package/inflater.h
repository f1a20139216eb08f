// Raw deflate (RFC 1951) pull decoder.
//
// The caller asks for up to N output bytes at a time; the decoder pulls input
// through the overridable RefillInput and keeps its whole state (input buffer,
// bit position, 32 KiB history window, pending copy, current block) between
// calls. The window starts as 32768 zero bytes and back-references may reach
// into those zeros: some skin images depend on it. Every format violation
// raises DecodeError; the object stays usable for RestartInflater. Nothing is
// allocated after construction.
//
// The public and protected members are the contract that the package
// extraction and the PNG decoder build on.
#pragma once

#include <cstdint>

class BufferedReader;

// The decoders' own failure: the input is no valid stream (deflate here, PNG
// in the PNG decoder). It carries no message and is caught by the decoders'
// callers, who know what was being decoded: the package extraction turns it
// into its one logged "Lesefehler in der Datei: %s" line, the skin table into
// its fallback picture, makesetup into its own message. A failure to read the
// input is the file layer's, logged there, and raises the AbortException.
struct DecodeError {};

// Canonical decoding table for at most 288 symbols. Index of base and limit is
// code length - 1. For a length with codes, limit is its largest code and base
// is the position in symbols of its first symbol minus its first code; for an
// unused length limit is -1 and base 0. Symbols are sorted by code length,
// then by value; symbols of length 0 come first and are never decoded.
struct HuffmanTable {
  std::int32_t base[16];
  std::int32_t limit[16];
  std::uint16_t symbols[288];
};

class Inflater {
 public:
  static constexpr std::uint32_t InputCapacity = 65536;
  static constexpr std::uint32_t WindowSize = 32768;

  // InitInflater: stores the source (may be null for a derived type that
  // refills otherwise), byte mode, empty input buffer, zero-filled window.
  // Reads nothing.
  explicit Inflater(BufferedReader* source);
  // ReleaseInflater.
  virtual ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Must make inputPos..inputEnd a run of fresh input bytes with inputPos at
  // its start. Default: up to InputCapacity bytes from source.
  virtual void RefillInput();

  // Zero-fills the window; the write, copy positions and pending copy become 0.
  void ResetWindow();
  // New stream at the source's current position: byte mode, empty input,
  // ResetWindow, ReadBlockHeader.
  void RestartInflater();
  // Writes up to count bytes to destination; fewer only when the final block
  // ended (0 once the stream is finished).
  std::uint32_t Inflate(std::uint8_t* destination, std::uint32_t count);

  // Byte-mode read (aborts in bit mode); refills when the input is used up.
  std::uint8_t ReadInputByte();
  // Leaves bit mode, skipping the partly used byte.
  void AlignToByte();
  // Reads the next block header and prepares the block.
  void ReadBlockHeader();

  void SetSource(BufferedReader* newSource) { source = newSource; }
  bool Finished() const { return finished; }

 protected:
  const std::uint8_t* inputEnd;
  std::int32_t bitPosition;  // -1 byte mode; 0..8 bits of *inputPos consumed
  const std::uint8_t* inputPos;
  std::uint8_t* inputBuffer;
  std::uint32_t inputCapacity = InputCapacity;
  BufferedReader* source;

  // For a derived type whose RefillInput hands out bytes it holds itself: no
  // input buffer is allocated (a PNG decoder or a stream check is made per
  // picture or stream, and 64 KiB each would only churn memory), and the
  // default RefillInput, should it be reached, gives no input.
  struct RefillsItself {};
  explicit Inflater(RefillsItself);

 private:
  // Private state: free to change with the implementation.
  //
  // Output of the running call goes straight to the caller's buffer; the window
  // holds the history up to the start of that call and is brought up to date
  // once at its end. A back-reference therefore reads the caller's buffer for
  // the part this call produced and the window for the rest.
  std::uint8_t window[WindowSize];
  std::uint32_t windowPos = 0;     // next write position, modulo WindowSize
  // The window's bytes from 0 up to this may be other than zero: output is
  // written from 0 on after a reset, so a reset clears only this part.
  std::uint32_t windowUsed = WindowSize;
  std::uint32_t copyDistance = 0;  // distance of the pending back-reference
  std::uint32_t copyLength = 0;    // bytes of it still to copy
  HuffmanTable literalTable;
  HuffmanTable distanceTable;
  bool finalBlock = false;
  bool finished = false;
  std::uint32_t storedLength = 0;
  // Decodes every code bit by bit through the canonical tables, as the
  // table-driven path must agree with; only tests switch it on.
  bool plainOnly = false;
  // The fast loop's BMI2 build is taken; tests switch it off to run the other.
  bool bmi2Shifts = ProcessorHasBmi2();
  friend class InflaterTestAccess;

  // Lookup tables of the current block for the table-driven path: indexed by
  // the next input bits, each entry gives the symbol's meaning and code length
  // (format in inflater.cpp). Codes longer than the index are finished through
  // the canonical tables above.
  static constexpr int LiteralFastBits = 11;
  static constexpr int DistanceFastBits = 9;
  std::uint32_t literalFast[1u << LiteralFastBits];
  std::uint32_t distanceFast[1u << DistanceFastBits];
  bool fixedTablesReady = false;  // the tables hold the fixed code

  void EnterBitMode();
  std::uint32_t ReadBit();
  std::uint32_t ReadBits(int count);
  int DecodeSymbol(const HuffmanTable& table);
  std::int32_t BuildHuffmanTable(HuffmanTable& table, int count, const std::uint8_t* lengths);
  // A table as BuildHuffmanTable makes it from lengths that are all 0.
  static void SetEmptyTable(HuffmanTable& table);
  void ReadCodeLengths(const HuffmanTable& codeLengthTable, std::uint8_t* lengths, int count);
  void PrepareFixedBlock();
  void PrepareDynamicBlock();
  void EndOfBlock();
  void CopyStored(std::uint8_t* destination, std::uint32_t& produced, std::uint32_t count);
  void CopyMatch(std::uint8_t* destination, std::uint32_t& produced, std::uint32_t count);
  void CopyMatchBulk(std::uint8_t* destination, std::uint32_t& produced, std::uint32_t count);
  void UpdateWindow(const std::uint8_t* output, std::uint32_t produced);
  void BuildFastTables();
  template <bool Careful>
  void InflateFast(std::uint8_t* destination, std::uint32_t& produced, std::uint32_t count);
  void InflateFastAny(std::uint8_t* destination, std::uint32_t& produced, std::uint32_t count);
  void InflateFastBmi2(std::uint8_t* destination, std::uint32_t& produced, std::uint32_t count);
  static bool ProcessorHasBmi2();
};
