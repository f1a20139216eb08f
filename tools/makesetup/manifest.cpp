#include "manifest.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <unordered_map>

#include "ansi_text.h"
#include "base/text.h"
#include "package/entry_names.h"
#include "package/package_directory.h"
#include "tool_log.h"
#include "toml_reading.h"

namespace {

namespace fs = std::filesystem;

int LineOf(const toml::node& node) { return int(node.source().begin.line); }

// Typed access to the tables of one manifest. A missing optional key gives nullopt and a value of
// the wrong type ends the reading, so callers need to handle only absence.
class Reader {
 public:
  explicit Reader(const std::string& path) : path(path) {}

  // Never returns. Callers rely on that and use the checked value directly on the next line.
  [[noreturn]] void FailAt(int line, const std::string& text) const {
    Fail(path + ":" + std::to_string(line) + ": " + text);
  }

  // Refuses keys this table does not know: a misspelt key must not be ignored.
  void CheckKeys(const toml::table& table, std::initializer_list<const char*> known,
                 const char* what, std::map<std::string, int>& lines) const {
    // Also records the line of each value under its key. The error paths of the callers look up
    // these lines, so CheckKeys has to run before the values of a table are judged.
    for (auto&& [key, node] : table) {
      std::string name = TomlText(key.str());
      bool found = false;
      for (const char* k : known) found = found || name == k;
      if (!found) FailAt(int(key.source().begin.line), "unknown key \"" + name + "\" in " + what);
      lines[name] = LineOf(node);
    }
  }

  // With required set, the result always holds a value, so such callers may dereference it at
  // once. An empty string counts as present. A missing key has no line of its own, so the line of
  // its table is reported.
  std::optional<std::string> String(const toml::table& table, const char* key, int tableLine,
                                    bool required) const {
    const toml::node* node = table.get(key);
    if (!node) {
      if (required) FailAt(tableLine, std::string("missing key \"") + key + "\"");
      return std::nullopt;
    }
    if (!node->is_string()) FailAt(LineOf(*node), std::string("\"") + key + "\" must be a string");
    return TomlText(node->as_string()->get());
  }

  // A text for the package: UTF-8 in the manifest, CP1252 in the package.
  std::optional<std::string> AnsiString(const toml::table& table, const char* key, int tableLine,
                                        bool required) const {
    // A key that is missing and optional passes through as nullopt; a failed conversion is an
    // error and is not treated as absence.
    std::optional<std::string> text = String(table, key, tableLine, required);
    if (!text) return std::nullopt;
    std::optional<std::string> ansi = Utf8ToAnsi(*text);
    if (!ansi)
      FailAt(LineOf(*table.get(key)),
             std::string("\"") + key + "\" holds a character that Windows-1252 cannot write");
    // The length is measured after the conversion, in package bytes: an "ä" takes two bytes in the
    // manifest but one here.
    if (ansi->size() >= TextCapacity)
      FailAt(LineOf(*table.get(key)), std::string("\"") + key + "\" is longer than 512 bytes");
    return ansi;
  }

  std::optional<bool> Bool(const toml::table& table, const char* key) const {
    const toml::node* node = table.get(key);
    if (!node) return std::nullopt;
    if (!node->is_boolean()) FailAt(LineOf(*node), std::string("\"") + key + "\" must be true or false");
    return node->as_boolean()->get();
  }

  // Both bounds are included. Callers pass the range of the field they fill, such as 0 to 255 for
  // a byte, so their narrowing casts lose nothing.
  std::optional<std::int64_t> Integer(const toml::table& table, const char* key, std::int64_t low,
                                      std::int64_t high) const {
    const toml::node* node = table.get(key);
    if (!node) return std::nullopt;
    // The type is tested first, because as_integer() gives null for any other node.
    if (!node->is_integer() || node->as_integer()->get() < low || node->as_integer()->get() > high)
      FailAt(LineOf(*node), std::string("\"") + key + "\" must be a whole number from " +
                                std::to_string(low) + " to " + std::to_string(high));
    return node->as_integer()->get();
  }

  // A path relative to the manifest's folder.
  std::string Path(const std::string& value) const {
    // Joined and tidied as text, without touching the disk: in the manifest "setup/app.toml" the
    // value "../bin/a.exe" becomes "bin/a.exe". An absolute path is returned exactly as written.
    fs::path p(value);
    if (p.is_absolute()) return value;
    return (fs::path(path).parent_path() / p).lexically_normal().string();
  }

  std::string path;
};

// "major.minor": major 0..255, minor 0..65535, decimal digits only.
bool ParseVersion(const std::string& text, std::uint8_t& major, std::uint16_t& minor) {
  // The length limits, 3 digits before the dot and 5 after it, keep std::stoul below from
  // overflowing, and the tests for empty parts keep it from throwing. In "1.2.3" the second part
  // is "2.3", which the digit check refuses.
  std::size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == text.size() || dot > 3 ||
      text.size() - dot - 1 > 5)
    return false;
  unsigned long values[2] = {0, 0};
  std::string parts[2] = {text.substr(0, dot), text.substr(dot + 1)};
  for (int i = 0; i < 2; ++i) {
    for (char c : parts[i])
      if (c < '0' || c > '9') return false;
    values[i] = std::stoul(parts[i]);
  }
  // Values such as "256.0" pass the length test and are stopped here. The outputs are written only
  // after all checks, so a refused text leaves them unchanged.
  if (values[0] > 255 || values[1] > 65535) return false;
  major = std::uint8_t(values[0]);
  minor = std::uint16_t(values[1]);
  return true;
}

std::optional<std::uint64_t> TimeOf(const toml::node& node) {
  // Null for anything but a full date with a time, so a string or a bare date is refused as well.
  const auto* value = node.as_date_time();
  if (!value) return std::nullopt;
  const toml::date_time& time = value->get();
  auto result = FileTimeOf(time.date.year, time.date.month, time.date.day, time.time.hour,
                           time.time.minute, time.time.second, time.time.nanosecond);
  if (!result) return std::nullopt;
  // A local time without offset is taken as UTC; an offset moves it to UTC.
  std::int64_t shift = time.offset ? std::int64_t(time.offset->minutes) * 600000000ll : 0;
  // One minute is 600,000,000 units of 100 ns. For 12:00+02:00 the shift is 72,000,000,000 units
  // and the result is 10:00 UTC. A positive shift larger than the time itself would lead to before
  // 1601, which the unsigned value cannot hold.
  if (shift > 0 && std::uint64_t(shift) > *result) return std::nullopt;
  return std::uint64_t(std::int64_t(*result) - shift);
}

// The files that [[folder]] tables pack, in their order, and where each is
// found by its name as Windows compares names.
struct PackedFiles {
  std::vector<PackageFile> records;
  std::vector<ManifestFile> files;
  std::unordered_map<std::string, std::size_t> byName;
};

// The options of a file: its shortcut, icon, service flag and time.
void ReadFileOptions(const Reader& reader, const toml::table& table, int line,
                     std::map<std::string, int>& lines, PackageFile& record, ManifestFile& file) {
  std::string shortcut = reader.String(table, "shortcut", line, false).value_or("none");
  if (shortcut == "none")
    record.shortcutKind = ShortcutKind::None;
  else if (shortcut == "start-menu")
    record.shortcutKind = ShortcutKind::StartMenu;
  else if (shortcut == "start-menu+desktop")
    record.shortcutKind = ShortcutKind::StartMenuAndDesktop;
  else
    reader.FailAt(lines["shortcut"],
                  "\"shortcut\" must be \"none\", \"start-menu\" or \"start-menu+desktop\"");
  record.iconIndex = std::uint8_t(reader.Integer(table, "icon", 0, 255).value_or(0));
  record.service = reader.Bool(table, "service").value_or(false) ? 1 : 0;

  if (const toml::node* time = table.get("time")) {
    std::optional<std::uint64_t> value = TimeOf(*time);
    if (!value)
      reader.FailAt(LineOf(*time), "\"time\" must be a date and time from 1601 on, such as "
                                   "2024-05-01T12:00:00Z");
    record.fileTime = *value;
    file.hasTime = true;
  }
}

// Patterns given as one string or an array of strings.
std::vector<std::string> Patterns(const Reader& reader, const toml::table& table, const char* key) {
  std::vector<std::string> patterns;
  const toml::node* node = table.get(key);
  if (!node) return patterns;
  auto take = [&](const toml::node& element) {
    if (!element.is_string())
      reader.FailAt(LineOf(element), std::string("\"") + key + "\" must be a pattern or a list of patterns");
    std::string pattern = TomlText(element.as_string()->get());
    if (const char* problem = PatternProblem(pattern))
      reader.FailAt(LineOf(element), std::string("\"") + key + "\" pattern \"" + pattern + "\" " + problem);
    patterns.push_back(pattern);
  };
  if (const toml::array* array = node->as_array()) {
    for (const toml::node& element : *array) take(element);
  } else {
    take(*node);
  }
  return patterns;
}

// [[folder]]: every chosen file below source, named by its path relative to
// source (with \ between folders) behind the prefix.
void ReadFolderTable(const Reader& reader, const toml::table& table, int line, PackedFiles& packed,
                     int index, FolderLister list) {
  std::map<std::string, int> lines;
  reader.CheckKeys(table, {"source", "folder", "prefix", "include", "exclude"}, "[[folder]]", lines);
  std::string source = reader.Path(*reader.String(table, "source", line, true));
  std::string folder = reader.String(table, "folder", line, false).value_or("program");
  FolderKind kind = FolderKind::Program;
  if (folder == "data")
    kind = FolderKind::Data;
  else if (folder != "program")
    reader.FailAt(lines["folder"], "\"folder\" of a packed folder must be \"program\" or \"data\"");
  std::string prefix = reader.AnsiString(table, "prefix", line, false).value_or("");
  for (char& c : prefix)
    if (c == '/') c = '\\';
  while (!prefix.empty() && prefix.back() == '\\') prefix.pop_back();
  if (!prefix.empty())
    if (const char* problem = EntryNameProblem(prefix.c_str()))
      reader.FailAt(lines["prefix"], "\"prefix\" \"" + prefix + "\" " + problem);
  FolderSelection selection{Patterns(reader, table, "include"), Patterns(reader, table, "exclude")};

  int sourceLine = lines["source"];
  SetErrorPlace(reader.path + ":" + std::to_string(sourceLine) + ": ");
  std::vector<std::string> relatives = list(source, selection);
  SetErrorPlace("");
  if (relatives.empty())
    reader.FailAt(sourceLine, "\"" + source + "\" holds no file that the patterns choose");
  for (const std::string& relative : relatives) {
    std::optional<std::string> name = Utf8ToAnsi(relative);
    if (!name)
      reader.FailAt(sourceLine, "\"" + relative + "\" in \"" + source +
                                    "\": its name holds a character that Windows-1252 cannot write");
    for (char& c : *name)
      if (c == '/') c = '\\';
    if (!prefix.empty()) *name = prefix + "\\" + *name;
    if (const char* problem = EntryNameProblem(name->c_str()))
      reader.FailAt(sourceLine, "file name \"" + *name + "\" (from \"" + relative + "\") " + problem);
    PackageFile record;
    record.name = *name;
    record.folderKind = kind;
    ManifestFile file;
    file.source = (fs::path(source) / relative).string();
    file.line = line;
    file.keyLines.Set("source", sourceLine);
    file.keyLines.Set("name", sourceLine);
    file.folder = index;
    // A name twice is left to the clash check of the whole package.
    packed.byName.emplace(FoldedWindowsName(name->c_str()), packed.records.size());
    packed.records.push_back(std::move(record));
    packed.files.push_back(std::move(file));
  }
}

const char* FolderName(FolderKind kind) {
  return kind == FolderKind::Program ? "program" : kind == FolderKind::Data ? "data" : "data-only";
}

// A [[file]] table without "source" that names a packed file gives that
// file's options instead of adding a file.
bool ReadOverride(const Reader& reader, const toml::table& table, int line, PackedFiles& packed) {
  if (table.get("source")) return false;
  const toml::node* nameNode = table.get("name");
  if (!nameNode || !nameNode->is_string()) return false;
  std::optional<std::string> name = Utf8ToAnsi(TomlText(nameNode->as_string()->get()));
  if (!name) return false;
  for (char& c : *name)
    if (c == '/') c = '\\';
  auto found = packed.byName.find(FoldedWindowsName(name->c_str()));
  if (found == packed.byName.end()) return false;

  ManifestFile& file = packed.files[found->second];
  PackageFile& record = packed.records[found->second];
  std::map<std::string, int> lines;
  reader.CheckKeys(table, {"name", "folder", "shortcut", "icon", "service", "time"},
                   "a [[file]] table that gives a packed file's options", lines);
  if (file.overridden)
    reader.FailAt(line, "\"" + *name + "\" already has its options from the [[file]] table at line " +
                            std::to_string(file.keyLines.Of("table")));
  if (auto folder = reader.String(table, "folder", line, false); folder && *folder != FolderName(record.folderKind))
    reader.FailAt(lines["folder"], "\"" + *name + "\" is packed into the " + FolderName(record.folderKind) +
                                       " folder by the [[folder]] table at line " + std::to_string(file.line));
  ReadFileOptions(reader, table, line, lines, record, file);
  // Problems with these options are reported at the override's lines; the
  // name stays with the [[folder]] table that packs the file.
  for (auto& [key, keyLine] : lines)
    if (key != "name" && key != "folder") file.keyLines.Set(key, keyLine);
  file.keyLines.Set("table", line);
  file.overridden = true;
  return true;
}

void ReadFileTable(const Reader& reader, const toml::table& table, int line, Manifest& manifest,
                   PackedFiles& packed) {
  if (ReadOverride(reader, table, line, packed)) return;
  ManifestFile file;
  file.line = line;
  std::map<std::string, int> lines;
  reader.CheckKeys(table, {"source", "name", "folder", "shortcut", "icon", "service", "time"},
                   "[[file]]", lines);
  PackageFile record;

  std::string folder = reader.String(table, "folder", line, false).value_or("program");
  if (folder == "program")
    record.folderKind = FolderKind::Program;
  else if (folder == "data")
    record.folderKind = FolderKind::Data;
  else if (folder == "data-only")
    record.folderKind = FolderKind::DataOnly;
  else
    reader.FailAt(lines["folder"], "\"folder\" must be \"program\", \"data\" or \"data-only\"");
  bool dataOnly = record.folderKind == FolderKind::DataOnly;

  std::optional<std::string> source = reader.String(table, "source", line, !dataOnly);
  if (source && dataOnly)
    reader.FailAt(lines["source"],
                  "a data-only entry is not carried in the package: remove \"source\"");
  if (source) file.source = reader.Path(*source);

  std::optional<std::string> name = reader.AnsiString(table, "name", line, dataOnly);
  if (!name) {
    name = Utf8ToAnsi(fs::path(*source).filename().string());
    if (!name) reader.FailAt(line, "the source's file name holds a character that Windows-1252 "
                                   "cannot write: give \"name\"");
  }
  // Subfolders may be written with / in the manifest; the package uses \.
  for (char& c : *name)
    if (c == '/') c = '\\';
  record.name = *name;
  int nameLine = lines.count("name") ? lines["name"] : line;
  if (const char* problem = EntryNameProblem(record.name.c_str()))
    reader.FailAt(nameLine, "file name \"" + *name + "\" " + problem);

  ReadFileOptions(reader, table, line, lines, record, file);
  for (const auto& [key, keyLine] : lines) file.keyLines.Set(key, keyLine);
  manifest.layout.files.push_back(std::move(record));
  manifest.files.push_back(std::move(file));
}

void ReadAssociationTable(const Reader& reader, const toml::table& table, int line,
                          Manifest& manifest) {
  ManifestAssociation association;
  association.line = line;
  reader.CheckKeys(table, {"extension", "program", "icon", "description"}, "[[association]]",
                   association.keyLines);
  PackageFileType type;
  type.extension = *reader.AnsiString(table, "extension", line, true);
  if (!type.extension.empty() && type.extension[0] == '.') type.extension.erase(0, 1);
  if (const char* problem = ExtensionProblem(type.extension.c_str(), manifest.layout.name.c_str()))
    reader.FailAt(association.keyLines["extension"],
                  std::string("\"extension\" must be a file extension such as \"demo\": it ") + problem);
  type.program = *reader.AnsiString(table, "program", line, true);
  for (char& c : type.program)
    if (c == '/') c = '\\';
  int programLine = association.keyLines["program"];
  if (EntryNameProblem(type.program.c_str()))
    reader.FailAt(programLine, "\"program\" must be a relative path inside the program folder");
  bool carried = false;
  for (const PackageFile& file : manifest.layout.files)
    carried = carried || (file.folderKind == FolderKind::Program && SameText(file.name.c_str(), type.program.c_str()));
  if (!carried)
    reader.FailAt(programLine, "\"program\": \"" + type.program +
                                   "\" is not a program-folder file of this package");
  type.thirdText = reader.AnsiString(table, "description", line, false).value_or("");
  type.iconIndex = std::uint16_t(reader.Integer(table, "icon", 0, 65535).value_or(0));
  for (const PackageFileType& other : manifest.layout.associations)
    if (SameText(other.extension.c_str(), type.extension.c_str()))
      reader.FailAt(association.keyLines["extension"],
                    "the package already associates \"" + type.extension + "\"");
  manifest.layout.associations.push_back(std::move(type));
  manifest.associations.push_back(std::move(association));
}

// Every [[name]] entry of the root as a table with its line. Each table is
// emptied once it is read, and the whole array taken from the root at the
// end: with tens of thousands of files the parsed tables would otherwise
// stay in memory beside the records made from them, the larger of the two.
template <typename Read>
void ReadTables(const Reader& reader, toml::table& root, const char* key, Read read,
                Manifest& manifest) {
  toml::node* node = root.get(key);
  if (!node) return;
  toml::array* array = node->as_array();
  if (!array) reader.FailAt(LineOf(*node), std::string("\"") + key + "\" must be written as [[" + key + "]] tables");
  for (toml::node& element : *array) {
    toml::table* table = element.as_table();
    if (!table) reader.FailAt(LineOf(element), std::string("each \"") + key + "\" must be a table");
    read(reader, *table, LineOf(element), manifest);
    table->clear();
  }
  root.erase(key);
}

// [sign]: how makesetup build --sign signs the installer. Paths are relative
// to the manifest; the password is never written here, only the name of the
// environment variable that holds it.
void ReadSignTable(const Reader& reader, const toml::node& node, Manifest& manifest) {
  const toml::table* table = node.as_table();
  if (!table) reader.FailAt(LineOf(node), "\"sign\" must be written as a [sign] table");
  int line = LineOf(node);
  // Needed by CheckKeys but dropped afterwards; of the lines in [sign] only that of the table
  // itself is kept.
  std::map<std::string, int> lines;
  reader.CheckKeys(*table, {"program", "pkcs12", "certificate", "key", "password_env", "timestamp_url"},
                   "[sign]", lines);
  SigningSettings& sign = manifest.signing;
  sign.line = line;
  // Without this key the default in SigningSettings stays. The value does not go through Path, so
  // a plain command name is not turned into a path beside the manifest.
  if (auto program = reader.String(*table, "program", line, false)) sign.program = *program;
  // Each key is paired with the field it fills. A key that is left out leaves its field as it was.
  for (auto [key, field] : {std::pair{"pkcs12", &sign.pkcs12}, std::pair{"certificate", &sign.certificate},
                            std::pair{"key", &sign.key}})
    if (auto path = reader.String(*table, key, line, false)) *field = reader.Path(*path);
  sign.passwordEnv = reader.String(*table, "password_env", line, false).value_or("");
  sign.timestampUrl = reader.String(*table, "timestamp_url", line, false).value_or("");
}

}  // namespace

// Counts 100 ns units from the start of 1601. For 2024-05-01 12:00:00 that is 154,618 days, or
// 13,359,038,400 seconds, giving 133,590,384,000,000,000. A year before 1601 gives nullopt, so the
// unsigned result never stands for a negative time.
std::optional<std::uint64_t> FileTimeOf(int year, int month, int day, int hour, int minute,
                                        int second, std::uint32_t nanosecond) {
  // Second 60 is let through for leap seconds; it comes out as second 0 of the next minute.
  if (year < 1601 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 60)
    return std::nullopt;
  // Days from 1601-01-01 by the civil-from-days inverse (proleptic Gregorian).
  auto daysFromCivil = [](std::int64_t y, unsigned m, unsigned d) {
    // January and February count as part of the year before, which puts the leap day at the end of
    // the counted year and keeps it out of the month formula.
    y -= m <= 2;
    // Rounds down for negative years too; an era is 400 years, or 146,097 days.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = unsigned(y - era * 400);
    // Days since 1 March. For 1 May the month number is 2, (153 * 2 + 2) / 5 is 61, and that is
    // the 31 days of March plus the 30 of April.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // For 2024 the era is 5 and yoe is 24, so doe is 8760 + 6 - 0 + 61 = 8827. The return below
    // then gives 730,485 + 8827 - 719,468 = 19,844 days since 1970.
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;  // days since 1970-01-01
  };
  std::int64_t days = daysFromCivil(year, unsigned(month), unsigned(day)) -
                      daysFromCivil(1601, 1, 1);
  std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  // Anything finer than 100 ns is cut off, not rounded.
  return std::uint64_t(seconds) * 10000000ull + nanosecond / 100;
}

// A key that was not in the manifest gives the path alone, since there is no line to point to.
std::string Manifest::PlaceOfKey(const std::string& key) const {
  auto found = keyLines.find(key);
  return found == keyLines.end() ? path + ": " : path + ":" + std::to_string(found->second) + ": ";
}

int FileKeyLines::Of(std::string_view key) const {
  for (std::size_t i = 0; i < Keys.size(); ++i)
    if (key == Keys[i]) return lines[i];
  return 0;
}

void FileKeyLines::Set(std::string_view key, int line) {
  for (std::size_t i = 0; i < Keys.size(); ++i)
    if (key == Keys[i]) lines[i] = line;
}

std::string Manifest::PlaceOfFile(std::size_t index, const std::string& key) const {
  if (index >= files.size()) return path + ": ";
  int line = files[index].keyLines.Of(key);
  if (line == 0) line = files[index].line;
  return path + ":" + std::to_string(line) + ": ";
}

// A negative index means that the problem does not concern that list. The file is asked first,
// then the association; what remains is treated as a key of the root table.
std::string Manifest::PlaceOf(const LayoutProblem& problem) const {
  if (problem.file >= 0) return PlaceOfFile(std::size_t(problem.file), problem.field);
  if (problem.association >= 0 && std::size_t(problem.association) < associations.size()) {
    const ManifestAssociation& association = associations[std::size_t(problem.association)];
    auto found = association.keyLines.find(problem.field);
    int line = found == association.keyLines.end() ? association.line : found->second;
    return path + ":" + std::to_string(line) + ": ";
  }
  return PlaceOfKey(problem.field);
}

namespace {

// The parsed tree of the manifest text. The text as toml++ reads it is gone
// when this returns, so that only the tree stays.
toml::table ParseManifest(const Reader& reader, std::string_view text) {
  const std::string& path = reader.path;
  std::optional<std::string> input = TomlInput(text);
  if (!input) Fail(path + ": the manifest holds a private-use character (U+F0000 to U+F0FFF)");
  try {
    return toml::parse(*input, path);
  } catch (const toml::parse_error& problem) {
    reader.FailAt(int(problem.source().begin.line), TomlText(problem.description()));
  } catch (const TomlFault&) {
    Fail(path + ": the manifest is not valid TOML");
  }
}

Manifest ReadParsedManifest(const Reader& reader, toml::table& root, FolderLister list);

}  // namespace

Manifest ReadManifest(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) Fail(path + ": the manifest cannot be opened");
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) Fail(path + ": the manifest cannot be opened");
  Reader reader(path);
  toml::table root;
  {
    // The text is let go before the tree is read: for a manifest of tens of
    // thousands of files it is megabytes.
    std::string text;
    text.reserve(std::size_t(fs::file_size(path, error)));
    char buffer[1 << 16];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) text.append(buffer, std::size_t(file.gcount()));
    if (file.bad()) Fail(path + ": the manifest cannot be read");
    root = ParseManifest(reader, text);
  }
  return ReadParsedManifest(reader, root, ListFolder);
}

Manifest ReadManifestText(const std::string& path, std::string_view text, FolderLister list) {
  Reader reader(path);
  toml::table root = ParseManifest(reader, text);
  return ReadParsedManifest(reader, root, list);
}

namespace {

Manifest ReadParsedManifest(const Reader& reader, toml::table& root, FolderLister list) {
  const std::string& path = reader.path;
  Manifest manifest;
  manifest.path = path;
  reader.CheckKeys(root,
                   {"name", "version", "language", "patch", "display_icon", "skin", "stub", "file",
                    "folder", "association", "sign", "publisher", "copyright", "icon"},
                   "the manifest", manifest.keyLines);
  PackageLayout& layout = manifest.layout;
  layout.name = *reader.AnsiString(root, "name", 1, true);
  if (const char* problem = PackageNameProblem(layout.name.c_str()))
    reader.FailAt(manifest.keyLines["name"], "\"name\" names the uninstall entry and the setup "
                                             "copy <name>_Setup.exe, but \"" + layout.name +
                                             "\" " + problem);
  std::string version = *reader.String(root, "version", 1, true);
  if (!ParseVersion(version, layout.versionMajor, layout.versionMinor))
    reader.FailAt(manifest.keyLines["version"],
                  "\"version\" must be \"major.minor\" with major 0 to 255 and minor 0 to 65535");
  // The package stores two numbers and lists them in decimal, so a leading
  // zero ("1.05") would come back as another version ("1.5").
  std::string shown =
      std::to_string(unsigned(layout.versionMajor)) + "." + std::to_string(unsigned(layout.versionMinor));
  if (shown != version)
    reader.FailAt(manifest.keyLines["version"], "\"version\" \"" + version +
                                                    "\" would be listed as " + shown +
                                                    ": write it without leading zeros");
  std::string language = reader.String(root, "language", 1, false).value_or("de");
  if (language != "de" && language != "en")
    reader.FailAt(manifest.keyLines["language"], "\"language\" must be \"de\" or \"en\"");
  layout.language = language == "de" ? 1 : 0;
  layout.patch = reader.Bool(root, "patch").value_or(false) ? 1 : 0;
  layout.displayIcon = reader.AnsiString(root, "display_icon", 1, false).value_or("");
  if (auto skin = reader.String(root, "skin", 1, false)) manifest.skinPath = reader.Path(*skin);
  if (auto stub = reader.String(root, "stub", 1, false)) manifest.stubPath = reader.Path(*stub);
  manifest.productName = *reader.String(root, "name", 1, true);
  manifest.versionText = version;
  manifest.publisher = reader.String(root, "publisher", 1, false).value_or("");
  manifest.copyright = reader.String(root, "copyright", 1, false).value_or("");
  if (auto icon = reader.String(root, "icon", 1, false)) manifest.iconPath = reader.Path(*icon);

  // Packed folders are read first, so that [[file]] tables can give their
  // files' options; their files follow the [[file]] tables' in the package.
  PackedFiles packed;
  int folders = 0;
  ReadTables(reader, root, "folder",
             [&](const Reader& r, const toml::table& table, int line, Manifest&) {
               ReadFolderTable(r, table, line, packed, folders++, list);
             },
             manifest);
  // Room for every file at once: a table grown by doubling would hold up to
  // twice what it needs, and both its old and new block while it moves.
  std::size_t fileTables = 0;
  if (const toml::array* tables = root.get_as<toml::array>("file")) fileTables = tables->size();
  layout.files.reserve(fileTables + packed.records.size());
  manifest.files.reserve(fileTables + packed.records.size());
  ReadTables(reader, root, "file",
             [&](const Reader& r, const toml::table& table, int line, Manifest& m) {
               ReadFileTable(r, table, line, m, packed);
             },
             manifest);
  for (std::size_t i = 0; i < packed.records.size(); ++i) {
    layout.files.push_back(std::move(packed.records[i]));
    manifest.files.push_back(std::move(packed.files[i]));
  }
  packed = PackedFiles();
  std::vector<NamedEntry> names;
  for (const PackageFile& file : layout.files)
    names.push_back({file.name.c_str(), file.folderKind == FolderKind::Program});
  NameClash clash = FindNameClash(names.data(), int(names.size()), layout.name.c_str());
  if (clash.Found()) {
    std::string other = clash.other >= 0 ? " (\"" + layout.files[clash.other].name + "\")" : "";
    Fail(manifest.PlaceOfFile(std::size_t(clash.entry), "name") + "file name \"" +
         layout.files[clash.entry].name + "\" " + clash.reason + other);
  }
  names = std::vector<NamedEntry>();
  ReadTables(reader, root, "association", ReadAssociationTable, manifest);
  if (const toml::node* sign = root.get("sign")) ReadSignTable(reader, *sign, manifest);

  // The icon reference names a program-folder file, then a comma and an index.
  if (!layout.displayIcon.empty()) {
    std::size_t comma = layout.displayIcon.rfind(',');
    std::string file = layout.displayIcon.substr(0, comma);
    if (comma != std::string::npos) {
      std::string index = layout.displayIcon.substr(comma + 1);
      std::size_t digits = index.rfind('-', 0) == 0 ? 1 : 0;
      if (index.size() == digits || index.size() > digits + 5 ||
          index.find_first_not_of("0123456789", digits) != std::string::npos)
        reader.FailAt(manifest.keyLines["display_icon"],
                      "\"display_icon\": the icon index after the comma must be a number, such as "
                      "\"" + file + ",0\"");
    }
    bool carried = false;
    for (const PackageFile& entry : layout.files)
      carried = carried || (entry.folderKind == FolderKind::Program && SameText(entry.name.c_str(), file.c_str()));
    if (!carried)
      reader.FailAt(manifest.keyLines["display_icon"],
                    "\"display_icon\": \"" + file + "\" is not a program-folder file of this package");
  }
  return manifest;
}

}  // namespace
