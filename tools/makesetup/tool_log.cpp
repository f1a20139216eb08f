/*
 * Stands in as the setup's CurrentLog while a ToolLog exists and turns its German lines into
 * English ones on stdout or stderr. An error line is matched against a table of formats, given its
 * file name, system reason and place, printed, and then ends the work with AbortException. The
 * free functions reach the current ToolLog through activeLog.
 */
#include "tool_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ansi_text.h"
#include "package/package_directory.h"

namespace {

ToolLog* activeLog = nullptr;
// Counts error lines only; warnings leave it alone.
int printedErrors = 0;

// The setup's messages that reach the tool, and what the tool says instead.
// "%s" is the file's name; `reason` appends the system's reason.
struct Translation {
  const char* german;
  const char* english;
  bool reason;
};
constexpr Translation Translations[] = {
    {"Fehler beim Öffnen der Datei: %s", "cannot open %s", true},
    {"Lesefehler in der Datei: %s", "cannot read %s", true},
    {"Fehler beim lesen der Dateigrösse von: %s", "cannot read the size of %s", true},
    {"Fehler beim lesen der Dateizeit von: %s", "cannot read the time of %s", true},
    {"Fehler beim setzen der Dateizeit: %s", "cannot set the time of %s", true},
    {"Fehler beim positionieren in der Datei: %s", "cannot seek in %s", true},
    {"Fehler beim schreiben der Datei: %s", "cannot write %s", true},
    {"Kein Speicher mehr", "out of memory", false},
    {"Höhe und/oder Breite des Bildes überschreitet 8192 pixel",
     "the image is wider or higher than 8192 pixels", false},
    {"Bild %s nicht gefunden", "no image named %s", false},
    {"Zeile wurde gekürzt", "a line was cut at 512 bytes", false},
};

// The text in place of %s when text matches the format; false otherwise.
bool Matches(const std::string& text, const std::string& format, std::string& argument) {
  // "Bild logo nicht gefunden" against "Bild %s nicht gefunden" has a head of 5 and a tail of 15
  // bytes, which leaves the 4 bytes "logo" of 24.
  std::size_t at = format.find("%s");
  if (at == std::string::npos) {
    argument.clear();
    return text == format;
  }
  std::string head = format.substr(0, at), tail = format.substr(at + 2);
  // The length test comes first: it keeps head and tail from overlapping and the subtraction from
  // wrapping.
  if (text.size() < head.size() + tail.size() || text.compare(0, head.size(), head) != 0 ||
      text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  argument = text.substr(head.size(), text.size() - head.size() - tail.size());
  return true;
}

// The English line; place prefixes it unless the line names the same file.
std::string Translate(const char* text, int error, const std::string& place,
                      const std::string& hidden, const std::string& shown) {
  std::string line = text;
  if (line == InvalidPackageText)
    return place + "the setup would refuse this installer: " + AnsiToUtf8(line);
  for (const Translation& translation : Translations) {
    std::string argument;
    if (!Matches(line, translation.german, argument)) continue;
    // Swapped before the conversion to UTF-8, so both alias names must be in the encoding of the
    // logged text.
    if (!hidden.empty() && argument == hidden) argument = shown;
    std::string english = translation.english;
    std::size_t at = english.find("%s");
    if (at != std::string::npos) english.replace(at, 2, AnsiToUtf8(argument));
    if (translation.reason && error != 0) english += std::string(": ") + std::strerror(error);
    // With the place "demo.toml: " this gives "cannot open demo.toml" without naming the file
    // twice. A place with a line number, such as "demo.toml:12: ", differs and stays.
    if (at != std::string::npos && place == AnsiToUtf8(argument) + ": ") return english;
    return place + english;
  }
  // A message without a translation is shown as it is, never dropped.
  return place + AnsiToUtf8(line);
}

}  // namespace

// previous is taken before the body replaces CurrentLog, so the destructor can put it back.
ToolLog::ToolLog() : previous(CurrentLog) {
  CurrentLog = this;
  activeLog = this;
}

ToolLog::~ToolLog() {
  CurrentLog = previous;
  // From here on SetErrorPlace and SetErrorAlias do nothing and ErrorPlace returns an empty
  // string.
  activeLog = nullptr;
}

void ToolLog::SetAlias(std::string hidden, std::string shown) {
  this->hidden = std::move(hidden);
  this->shown = std::move(shown);
}

void SetErrorPlace(std::string place) {
  if (activeLog) activeLog->SetPlace(std::move(place));
}

void SetErrorAlias(std::string hidden, std::string shown) {
  if (activeLog) activeLog->SetAlias(std::move(hidden), std::move(shown));
}
std::string ErrorPlace() { return activeLog ? activeLog->Place() : std::string(); }

void ToolLog::LogError(const char* text) {
  // Taken before anything else, since the calls that build the line may change errno.
  int error = errno;
  PrintError(Translate(text, error, place, hidden, shown));
  throw AbortException{};
}

void ToolLog::LogMessage(const char* text) {
  // Passes 0 as the error and no place, so a message never carries a system reason.
  std::printf("%s\n", Translate(text, 0, "", hidden, shown).c_str());
}

void Fail(std::string text) { throw ToolError{std::move(text), false}; }

void FailUsage(std::string text) { throw ToolError{std::move(text), true}; }

int PrintedErrors() { return printedErrors; }

void PrintError(const std::string& text) {
  ++printedErrors;
  // Pushes out buffered normal output first, so that the lines keep their order when both streams
  // go to one terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "makesetup: %s\n", text.c_str());
}

void PrintWarning(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "makesetup: warning: %s\n", text.c_str());
}
