// Names of the shortcut files the setup makes and deletes. Every name is
// built in a fixed text; one that would not fit is refused, never cut, so a
// shortcut is never written or deleted under a wrong name.
#include "system/shortcuts.h"

#include <cstring>

bool EntryBaseName(const char* entryName, Text& baseName) {
  const char* start = std::strrchr(entryName, '\\');
  start = start ? start + 1 : entryName;
  const char* dot = std::strchr(start, '.');
  std::size_t length = dot ? std::size_t(dot - start) : std::strlen(start);
  baseName.clear();
  if (length >= Text::capacity()) return false;
  std::memcpy(baseName.data(), start, length);
  baseName.data()[length] = 0;
  return true;
}

bool EntryShortcutName(const char* entryName, Text& fileName) {
  if (!EntryBaseName(entryName, fileName)) return false;
  if (fileName.Append(".lnk")) return true;
  fileName.clear();
  return false;
}

bool ServiceShortcutName(const char* serviceName, ServiceCommand command, Text& fileName) {
  const char* prefix = command == ServiceCommand::Start ? "Start " : "Stop ";
  if (fileName.Set(prefix) && fileName.Append(serviceName) && fileName.Append(" Dienst.lnk"))
    return true;
  fileName.clear();
  return false;
}

const char* ServiceShortcutArguments(ServiceCommand command) {
  return command == ServiceCommand::Start ? "start" : "stop";
}

int ServiceShortcutIconIndex(ServiceCommand command) {
  return command == ServiceCommand::Start ? 1 : 2;
}

bool SetupShortcutName(const char* packageName, Text& fileName) {
  if (fileName.Set(packageName) && fileName.Append("_Setup.lnk")) return true;
  fileName.clear();
  return false;
}

bool LinkWorkingFolder(const char* target, Text& folder) {
  const char* last = std::strrchr(target, '\\');
  folder.clear();
  if (!last) return true;
  std::size_t length = std::size_t(last - target);
  if (length >= Text::capacity()) return false;
  std::memcpy(folder.data(), target, length);
  folder.data()[length] = 0;
  return true;
}
