// File associations under Wine: the keys under HKEY_CLASSES_ROOT and the saved
// former types in the uninstall entry, read back through the registry API, and
// the shell's association-change notification counted by a registered window.
// Extensions, type names and the package name are unique to this process.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/windows_api.h"
#include "package/package_directory.h"
#include "package/run_context.h"
#include "support/capture_log.h"
#include "support/registry_acl.h"
#include "support/registry_values.h"
#include "support/win_helpers.h"
#include "system/file_associations.h"
#include "system/uninstall_entry.h"

namespace {

// Exercises UpdateFileTypes, RemoveAllFileTypes and MarkRegisteredAssociations against the real
// registry and compares what they leave there with fixed expectations. The fixture points the
// globals PackageName and UninstallKeyName at unique names and creates the uninstall key, so this
// must happen before the tested calls and be undone afterwards. A test declares extensions in
// context->package, an update carries them over to context->installed, and removal then works from
// that second directory. Results are read back as text by DefaultOf and Saved, which turn missing
// keys and values into marker strings, while Take tells how often the shell was notified.
constexpr UINT NotifyMessage = WM_USER + 7;

// Default value of a key under HKEY_CLASSES_ROOT; "<none>" when the key is
// missing.
std::string DefaultOf(const std::string& key) {
  bool found = false;
  RegistryValue value = ReadRegistryValue(HKEY_CLASSES_ROOT, key, nullptr, &found);
  if (!found) return "<none>";
  if (!value.present) return "<no value>";
  return value.type == REG_SZ ? RegistryText(value) : "<not a string>";
}

void SetDefault(const std::string& key, const std::string& value) {
  ASSERT_TRUE(WriteRegistryValue(HKEY_CLASSES_ROOT, key, nullptr, StringRegistryValue(REG_SZ, value)));
}

// The result is ignored, so TearDown can call this for keys that the test has already removed.
void DeleteTree(const std::string& key) { RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str()); }

// Lays the three texts out in one block, each with its own zero, and records where the second and
// third begin. With "txt" and "Viewer.exe", secondText is 4, thirdText is 4 + 10 + 1 = 15 and
// textSize is 28. Sizes and offsets are narrowed to 16 bits, so the block must stay below 65536
// bytes.
void MakeAssociation(FileAssociation& association, const std::string& extension,
                     const char* program, std::uint16_t iconIndex, bool selected) {
  // Each zero is appended as a character to a std::string on its left, so the zeros stay inside
  // texts and count in its size.
  std::string texts = extension + '\0' + program + '\0' + "Beschreibung" + '\0';
  association.textArea = std::make_unique<char[]>(texts.size());
  std::memcpy(association.textArea.get(), texts.data(), texts.size());
  association.textSize = std::uint16_t(texts.size());
  association.secondText = std::uint16_t(extension.size() + 1);
  association.thirdText = std::uint16_t(extension.size() + 1 + std::strlen(program) + 1);
  association.iconIndex = iconIndex;
  association.selected = selected;
}

// A window registered for the shell's association-change notifications.
class ShellNotifications {
 public:
  // Each fixture object builds its own window, but the class stays registered in the process. From
  // the second test on RegisterClassA fails, which is ignored because the existing class serves
  // just as well.
  ShellNotifications() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "sysB_assoc_notify";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, "sysB_assoc_notify", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                             nullptr, windowClass.hInstance, nullptr);
    // A null item list with the recursive flag stands for the whole shell namespace, so an
    // association change is not filtered out by location.
    SHChangeNotifyEntry everything = {nullptr, TRUE};
    id = SHChangeNotifyRegister(window, SHCNRF_ShellLevel | SHCNRF_InterruptLevel,
                                SHCNE_ASSOCCHANGED, NotifyMessage, 1, &everything);
  }
  // The registration is withdrawn while its window still exists, so the shell is not left with a
  // handle to a destroyed window.
  ~ShellNotifications() {
    SHChangeNotifyDeregister(id);
    DestroyWindow(window);
  }
  bool Ready() const { return window && id; }
  // Notifications received since the last call.
  int Take() {
    // Messages still waiting for the window are handled first, so a notification queued before
    // this call is counted in it and not in the next one.
    MSG message;
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    int taken = received;
    received = 0;
    return taken;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == NotifyMessage) ++received;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  // Static because the window procedure has no object to count in. The number therefore outlives a
  // fixture object, and SetUp calls Take once to start from zero.
  static inline int received = 0;
  HWND window = nullptr;
  ULONG id = 0;
};

class FileAssociations : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(notifications.Ready());
    savedName = PackageName;
    name = UniqueName("sysB_Assoc");
    PackageName.Set(name.c_str());
    entryKey = UninstallKeyPrefix + name;
    HKEY entry;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, entryKey.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &entry, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(entry);
    // txt stands for an extension with a former type, fresh for one without.
    txt = UniqueName("sysbtxt");
    fresh = UniqueName("sysbnew");
    oldType = UniqueName("sysb_txtfile");
    SetDefault("." + txt, oldType);
    context = std::make_unique<SetupContext>();
    context->package.ProgramFolder.Set("D:\\Apps\\Demo");
    notifications.Take();
  }
  void TearDown() override {
    for (const std::string& extension : {txt, fresh}) {
      OpenKeyToEveryone(HKEY_CLASSES_ROOT, ("." + extension).c_str());
      DeleteTree("." + extension);
      DeleteTree(FileTypeName(name.c_str(), extension.c_str()));
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, entryKey.c_str());
    PackageName = savedName;
  }

  std::string Saved(const std::string& extension) {
    bool found = false;
    RegistryValue value = ReadRegistryValue(HKEY_LOCAL_MACHINE, entryKey, extension.c_str(), &found);
    if (!found) return "<no entry>";
    return value.present ? RegistryText(value) : "<none>";
  }
  std::string Type(const std::string& extension) {
    return FileTypeName(name.c_str(), extension.c_str());
  }
  // The package declares txt (Viewer.exe, icon 2) and fresh (Demo.exe, icon 0).
  void DeclareBoth(bool txtSelected, bool freshSelected) {
    PackageDirectory& package = context->package;
    MakeAssociation(package.associations[0], txt, "Viewer.exe", 2, txtSelected);
    MakeAssociation(package.associations[1], fresh, "Demo.exe", 0, freshSelected);
    package.associationCount = 2;
  }
  void ExpectRegistered(const std::string& extension, const char* program, int icon) {
    SCOPED_TRACE(extension);
    std::string type = Type(extension);
    std::string path = std::string("D:\\Apps\\Demo\\") + program;
    EXPECT_EQ(DefaultOf("." + extension), type);
    EXPECT_EQ(DefaultOf(type), "<no value>");
    EXPECT_EQ(DefaultOf(type + "\\DefaultIcon"), "\"" + path + "\"," + std::to_string(icon));
    EXPECT_EQ(DefaultOf(type + "\\shell\\open\\command"), "\"" + path + "\"");
    EXPECT_EQ(DefaultOf(type + "\\shell\\open\\ddeexec"), "%1");
    EXPECT_EQ(DefaultOf(type + "\\shell\\open\\ddeexec\\Application"), path);
    EXPECT_EQ(DefaultOf(type + "\\shell\\open\\ddeexec\\Topic"), "openfile");
  }

  ShellNotifications notifications;
  CaptureLog log;
  Text savedName;
  std::string name, entryKey, txt, fresh, oldType;
  std::unique_ptr<SetupContext> context;
};

TEST_F(FileAssociations, InstallReinstallAndRemove) {
  DeclareBoth(true, true);
  UpdateFileTypes(context->package, context->installed);
  EXPECT_EQ(Saved(txt), oldType);
  // An extension without a former type leaves no value behind, and that absence later decides that
  // its key is deleted instead of restored.
  EXPECT_EQ(Saved(fresh), "<none>");
  ExpectRegistered(txt, "Viewer.exe", 2);
  ExpectRegistered(fresh, "Demo.exe", 0);
  // Two extensions were registered but the shell is told once, so the notification belongs to the
  // whole update and not to a single extension.
  EXPECT_EQ(notifications.Take(), 1);
  PackageDirectory& installed = context->installed;
  // The update copies the declarations to the installed directory, which is what the removal below
  // relies on.
  ASSERT_EQ(installed.associationCount, 2);
  EXPECT_STREQ(installed.associations[0].Extension(), txt.c_str());
  EXPECT_STREQ(installed.associations[1].Program(), "Demo.exe");
  EXPECT_TRUE(installed.associations[0].selected && installed.associations[1].selected);

  // Another program took .txt over meanwhile; the reinstallation registers
  // again but keeps the type saved first.
  SetDefault("." + txt, "sysb_intruder");
  UpdateFileTypes(context->package, context->installed);
  EXPECT_EQ(Saved(txt), oldType);
  ExpectRegistered(txt, "Viewer.exe", 2);
  EXPECT_EQ(notifications.Take(), 1);

  RemoveAllFileTypes(installed);
  EXPECT_EQ(installed.associationCount, 0);
  EXPECT_EQ(DefaultOf("." + txt), oldType);
  EXPECT_EQ(DefaultOf("." + fresh), "<none>") << "no former type: the key goes";
  for (const std::string& extension : {txt, fresh})
    for (const std::string& key : FileTypeKeysToDelete(Type(extension).c_str()))
      EXPECT_EQ(DefaultOf(key), "<none>") << key;
  EXPECT_EQ(notifications.Take(), 1);
  EXPECT_TRUE(log.errors.empty());
  // The order matters: registration runs from the first association to the last, removal from the
  // last to the first. For txt the former type is put back before its own keys are reported as
  // deleted.
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "Die Dateizuordnung " + txt + " wurde registriert",
                           "Die Dateizuordnung " + fresh + " wurde registriert",
                           "Die Dateizuordnung " + txt + " wurde registriert",
                           "Die Dateizuordnung " + fresh + " wurde registriert",
                           "Die Dateizuordnung " + fresh + " wurde gelöscht",
                           "Der alte Dateityp " + txt + " wurde wieder hergestellt",
                           "Die Dateizuordnung " + txt + " wurde gelöscht",
                       }));
}

TEST_F(FileAssociations, UpdateDeselectsAndDropsTypes) {
  DeclareBoth(true, true);
  UpdateFileTypes(context->package, context->installed);
  notifications.Take();

  // The user unticks txt; the new version no longer declares fresh.
  ReleasePackageDirectory(context->package);
  // The directory was released first, so the package now holds txt alone. fresh is known only from
  // the installed directory, and the update must find it there to remove it.
  MakeAssociation(context->package.associations[0], txt, "Viewer.exe", 2, false);
  context->package.associationCount = 1;
  UpdateFileTypes(context->package, context->installed);
  EXPECT_EQ(DefaultOf("." + txt), oldType);
  EXPECT_EQ(DefaultOf(Type(txt)), "<none>");
  EXPECT_EQ(DefaultOf("." + fresh), "<none>");
  EXPECT_EQ(DefaultOf(Type(fresh) + "\\shell"), "<none>");
  // The installed directory follows the new package: txt stays listed although it is not selected,
  // and fresh is gone.
  ASSERT_EQ(context->installed.associationCount, 1);
  EXPECT_STREQ(context->installed.associations[0].Extension(), txt.c_str());
  EXPECT_FALSE(context->installed.associations[0].selected);
  EXPECT_EQ(notifications.Take(), 1);

  // Nothing selected and nothing registered: nothing changes, nobody is told.
  UpdateFileTypes(context->package, context->installed);
  // Cleared after the update, so the empty log below speaks for RemoveAllFileTypes alone, while
  // the notification count of zero covers both calls.
  log.Clear();
  RemoveAllFileTypes(context->installed);
  EXPECT_EQ(notifications.Take(), 0);
  EXPECT_EQ(DefaultOf("." + txt), oldType);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileAssociations, KeysAlreadyGoneCountAsRemoved) {
  DeclareBoth(true, true);
  UpdateFileTypes(context->package, context->installed);
  notifications.Take();
  // Someone deleted a key of ours, and the whole .fresh key.
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, (Type(txt) + "\\DefaultIcon").c_str()), ERROR_SUCCESS);
  // RegDeleteKeyA refuses a key that has subkeys. It succeeds here because the registration puts
  // only a default value under the extension's key.
  ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ("." + fresh).c_str()), ERROR_SUCCESS);
  log.Clear();
  RemoveAllFileTypes(context->installed);
  // The streamed message is evaluated only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
  EXPECT_EQ(context->installed.associationCount, 0);
  EXPECT_EQ(DefaultOf("." + txt), oldType);
  EXPECT_EQ(DefaultOf("." + fresh), "<none>");
  for (const std::string& extension : {txt, fresh})
    EXPECT_EQ(DefaultOf(Type(extension)), "<none>");
  EXPECT_EQ(notifications.Take(), 1);
}

TEST_F(FileAssociations, ForeignKeysStayAndAFormerTypeThatCannotBePutBackWaitsForTheNextPress) {
  DeclareBoth(true, true);
  UpdateFileTypes(context->package, context->installed);
  // Other programs added keys and a value of their own under ours.
  SetDefault("." + fresh + "\\OpenWithProgids", "");
  SetDefault(Type(fresh) + "\\shell\\edit\\command", "notepad.exe \"%1\"");
  HKEY type;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, Type(fresh).c_str(), 0, KEY_SET_VALUE, &type),
            ERROR_SUCCESS);
  // Six bytes are the five letters of "Fremd" and the terminating zero.
  ASSERT_EQ(RegSetValueExA(type, "FriendlyTypeName", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>("Fremd"), 6),
            ERROR_SUCCESS);
  RegCloseKey(type);
  // .txt cannot be written for the moment.
  ASSERT_TRUE(RestrictKeyToReading(HKEY_CLASSES_ROOT, ("." + txt).c_str()));

  log.Clear();
  // Removal begins with the last association, so fresh is already done when txt fails. The
  // exception then stops the work, which explains the two different states checked below.
  EXPECT_THROW(RemoveAllFileTypes(context->installed), AbortException);
  EXPECT_EQ(log.errors, std::vector<std::string>{"Der alte Dateityp " + txt +
                                                 " konte nicht wieder hergestellt werden"});
  // fresh went as far as it was ours.
  EXPECT_EQ(DefaultOf("." + fresh), "<no value>");
  // The extension's key survives because of this foreign subkey; only the default value naming our
  // type was taken out of it.
  EXPECT_EQ(DefaultOf("." + fresh + "\\OpenWithProgids"), "");
  EXPECT_EQ(DefaultOf(Type(fresh) + "\\shell\\edit\\command"), "notepad.exe \"%1\"");
  EXPECT_EQ(DefaultOf(Type(fresh) + "\\shell\\open"), "<none>");
  EXPECT_EQ(DefaultOf(Type(fresh) + "\\DefaultIcon"), "<none>");
  // Nothing of txt after the failed step was done.
  EXPECT_EQ(DefaultOf("." + txt), Type(txt));
  EXPECT_EQ(DefaultOf(Type(txt) + "\\shell\\open\\ddeexec\\Topic"), "openfile");

  // The next press finishes; the foreign keys still stay.
  OpenKeyToEveryone(HKEY_CLASSES_ROOT, ("." + txt).c_str());
  log.Clear();
  // The second call meets fresh with our parts already gone and must accept that as done before it
  // gets to txt.
  RemoveAllFileTypes(context->installed);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(context->installed.associationCount, 0);
  EXPECT_EQ(DefaultOf("." + txt), oldType);
  EXPECT_EQ(DefaultOf(Type(txt)), "<none>");
  EXPECT_EQ(DefaultOf("." + fresh + "\\OpenWithProgids"), "");
  EXPECT_EQ(DefaultOf(Type(fresh) + "\\shell\\edit\\command"), "notepad.exe \"%1\"");
}

TEST_F(FileAssociations, RegisteredTypesAreRecognised) {
  PackageDirectory& installed = context->installed;
  // Both start unselected, so a flag that is true afterwards can come only from
  // MarkRegisteredAssociations having compared the registry with the type name.
  MakeAssociation(installed.associations[0], txt, "Viewer.exe", 0, false);
  MakeAssociation(installed.associations[1], fresh, "Viewer.exe", 0, false);
  installed.associationCount = 2;
  SetDefault("." + txt, Type(txt));
  MarkRegisteredAssociations(installed);
  EXPECT_TRUE(installed.associations[0].selected);
  EXPECT_FALSE(installed.associations[1].selected) << "no .ext key";

  // The comparison is exact: the type name in another case is not ours.
  std::string upper = Type(txt);
  for (char& c : upper) c = char(toupper(c));
  SetDefault("." + txt, upper);
  // Reset by hand, so a flag left over from the first call is not mistaken for a match in the
  // second.
  installed.associations[0].selected = false;
  MarkRegisteredAssociations(installed);
  EXPECT_FALSE(installed.associations[0].selected);
}

TEST_F(FileAssociations, RegistrationThatCannotBeCompletedAborts) {
  // A key name longer than the registry allows cannot be created: that is a
  // failed registration, never a silent success. An extension that would
  // reach into another key is refused before anything is written.
  for (const std::string& extension : {std::string(300, 'x'), txt + "\\shell"}) {
    // Only the first 20 characters go into the trace, because one of the extensions is 300
    // characters long. Registry key names end at 255.
    SCOPED_TRACE(extension.substr(0, 20));
    ReleasePackageDirectory(context->package);
    MakeAssociation(context->package.associations[0], extension, "Viewer.exe", 0, true);
    context->package.associationCount = 1;
    log.Clear();
    EXPECT_THROW(UpdateFileTypes(context->package, context->installed), AbortException);
    EXPECT_EQ(log.errors, std::vector<std::string>{"Die Dateizuordnung " + extension +
                                                   " konnte nicht registriert werden"});
  }
  // With the second extension the key would have been .txt\shell, inside the key of a foreign
  // type. Both the former default and the absence of the subkey show that nothing was written
  // there.
  EXPECT_EQ(DefaultOf("." + txt), oldType);
  EXPECT_EQ(DefaultOf("." + txt + "\\shell"), "<none>");
}

}  // namespace
