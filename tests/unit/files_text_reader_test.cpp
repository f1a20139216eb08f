// TextReader lines: line ends, tabs, control characters and the cut line.
#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <vector>

#include "files/text_reader.h"
#include "support/capture_log.h"

namespace {

constexpr const char* Cut = "Zeile wurde gekürzt";

// One entry per ReadLine call in both lists: the text, and the returned value, which is the text's
// length plus 1.
struct Lines {
  std::vector<std::string> lines;
  std::vector<std::uint32_t> results;
};

// Reads every line of text with a destination of the given capacity.
Lines ReadAll(const std::string& text, std::uint32_t capacity) {
  TextReader reader;
  reader.OpenTextMemory("text.txt", text.data(), std::uint32_t(text.size()));
  Lines out;
  // The 8 bytes beyond the capacity are a guard zone. The buffer is reused for every line, so an
  // overrun in one call stays visible in the later checks.
  std::vector<char> line(capacity + 8, '#');
  while (!reader.AtEnd()) {
    out.results.push_back(reader.ReadLine(line.data(), capacity));
    out.lines.push_back(line.data());
    EXPECT_EQ(line[capacity], '#') << "written past the capacity";
  }
  return out;
}

TEST(TextReader, LineEndsTabsAndControlCharacters) {
  CaptureLog log;
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // A tab becomes three spaces, a zero byte ends a line as "\n" does, and carriage returns leave
  // nothing behind. Bytes 0x01, 0x1f and 0xff turn into spaces, while 0x7f and 0xfe are kept. A
  // final line end starts no further line. The literal is split before "b" because the hex escape
  // would otherwise take in that letter.
  const Case cases[] = {
      {"eins\r\nzwei\ndrei", {"eins", "zwei", "drei"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\tb", {"a   b"}},
      {std::string("x\0y", 3), {"x", "y"}},
      {"a\x01\x1f\x7f\xfe\xff" "b", {"a  \x7f\xfe b"}},
      {"\r\r\n", {""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Lines got = ReadAll(c.text, 80);
    EXPECT_EQ(got.lines, c.lines) << c.text;
    for (std::size_t i = 0; i < got.lines.size(); ++i)
      EXPECT_EQ(got.results[i], got.lines[i].size() + 1);
  }
  EXPECT_TRUE(log.messages.empty());
}

TEST(TextReader, LineOfExactlyCapacityMinusOneIsCutThenItsEndComes) {
  CaptureLog log;
  // Seven letters fill the line before its "\n" has been seen, so it counts as cut. The next call
  // meets the "\n" at once and returns an empty line with result 1.
  Lines got = ReadAll("abcdefg\nh", 8);
  EXPECT_EQ(got.lines, (std::vector<std::string>{"abcdefg", "", "h"}));
  EXPECT_EQ(got.results, (std::vector<std::uint32_t>{8, 1, 2}));
  EXPECT_EQ(log.messages, std::vector<std::string>{Cut});

  // A longer line goes on in the next call.
  log.Clear();
  got = ReadAll("abcdefghijk", 5);
  EXPECT_EQ(got.lines, (std::vector<std::string>{"abcd", "efgh", "ijk"}));
  EXPECT_EQ(log.messages.size(), 2u);
}

TEST(TextReader, TabThatNoLongerFitsFillsTheLineAndStaysForTheNext) {
  CaptureLog log;
  // After five letters the tab would need columns 5 to 7, but just two are free. Two spaces fill
  // the line, and the tab, not yet used up, gives its full three spaces in the next one.
  Lines got = ReadAll("abcde\tx", 8);
  EXPECT_EQ(got.lines, (std::vector<std::string>{"abcde  ", "   x"}));
  EXPECT_EQ(log.messages, std::vector<std::string>{Cut});

  // A line too short for any tab still moves on past it.
  got = ReadAll("\t\tab", 3);
  // With two characters a line a three-space tab can never fit. Keeping it for the next call would
  // repeat forever, so it is used up once it has filled a line.
  EXPECT_EQ(got.lines, (std::vector<std::string>{"  ", "  ", "ab"}));
}

TEST(TextReader, ReadsAFileAcrossBufferRefills) {
  CaptureLog log;
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "Zeile " + std::to_string(i) + "\r\n";
  ASSERT_GT(text.size(), 2u * BufferedReader::BufferSize);
  // Named for this run: several test runs may share the temporary folder.
  std::string path = ::testing::TempDir() + "files_text_reader_" +
                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".txt";
  // Binary mode keeps "\r\n" as written; text mode on Windows would turn it into "\r\r\n".
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);

  TextReader reader;
  reader.OpenTextFile(path.c_str());
  char line[100];
  int count = 0;
  bool same = true;
  while (!reader.AtEnd()) {
    reader.ReadLine(line, sizeof line);
    // The && stops counting at the first wrong line, so after a failure count is one more than
    // that line's index.
    same = same && line == "Zeile " + std::to_string(count++);
  }
  // Closed before the removal, since Windows does not normally delete a file that is still open.
  reader.Close();
  std::remove(path.c_str());
  EXPECT_TRUE(same);
  EXPECT_EQ(count, 10000);
  EXPECT_TRUE(log.messages.empty());
}

}  // namespace
