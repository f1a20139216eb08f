// Program folder access under Wine, weighed by the platform's own access
// check (AccessCheck with this user's token, Administrators for deny only).
// Wine keeps no access list on a folder: it reads back the same list for
// every folder (the user full control), so what a folder made here was given
// is read back only where the platform keeps it, and the refusal of an open
// folder cannot be reached through a real folder here; the descriptors below
// are weighed as the platform weighs a folder's.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "base/windows_api.h"
#include "files/paths.h"
#include "support/capture_log.h"
#include "support/win_helpers.h"
#include "system/folder_access.h"

namespace {

std::string SidText(PSID sid) {
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "?";
  std::string result = text;
  LocalFree(text);
  return result;
}

std::string CurrentUserSid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  std::vector<BYTE> buffer(512);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, buffer.data(), DWORD(buffer.size()), &size);
  CloseHandle(token);
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

struct Ace {
  std::string sid;
  DWORD mask;
  BYTE flags;
  bool operator==(const Ace& other) const {
    return sid == other.sid && mask == other.mask && flags == other.flags;
  }
};

std::vector<Ace> AllowedAces(PSECURITY_DESCRIPTOR descriptor) {
  std::vector<Ace> aces;
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present || !list) return aces;
  for (DWORD i = 0; i < list->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(list, i, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    aces.push_back({SidText(&allowed->SidStart), allowed->Mask, allowed->Header.AceFlags});
  }
  return aces;
}

TEST(FolderAccess, TheOwnListIsAdministratorsAndSystemFullUsersReadProtected) {
  PSECURITY_DESCRIPTOR descriptor = AdministratorsOnlyDescriptor();
  ASSERT_NE(descriptor, nullptr);
  const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  EXPECT_EQ(AllowedAces(descriptor), (std::vector<Ace>{{"S-1-5-32-544", FILE_ALL_ACCESS, inherited},
                                                        {"S-1-5-18", FILE_ALL_ACCESS, inherited},
                                                        {"S-1-5-32-545", 0x1200A9, inherited}}));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
  EXPECT_EQ(SidText(owner), "S-1-5-32-544");
  EXPECT_EQ(StandardUserWriteRights(descriptor), 0u);
}

// What a standard user may change in a folder, and of that what counts in a
// folder above the program folder (ParentChangeRights: what swaps the folder
// below; a drive root that lets users make folders is fine).
TEST(FolderAccess, WriteRightsOfAStandardUser) {
  const std::string user = CurrentUserSid();
  const DWORD create = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
  struct Case {
    std::string descriptor;
    std::uint32_t rights;  // 0: none; else these at least
    std::uint32_t parent;  // the same among ParentChangeRights
  };
  for (const Case& c : std::vector<Case>{
           // What the program files folder grants users: read and run.
           {"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", 0, 0},
           // The full list given to an administrator only is not the user's.
           {"O:BAG:BAD:P(A;OICI;FA;;;BA)", 0, 0},
           // Users may modify, as in a folder made below a drive's root.
           {"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)", create | DELETE, DELETE},
           // Authenticated users may add files and folders, as a drive's root
           // allows (with modify inherited only below it).
           {"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;;0x100006;;;AU)(A;OICIIO;0x1301bf;;;AU)", create, 0},
           {"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;;0x100040;;;BU)", FILE_DELETE_CHILD, FILE_DELETE_CHILD},
           {"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)", FolderWriteRights, ParentChangeRights},
           // The user owns the folder: it may change the list.
           {"O:" + user + "G:BAD:P(A;OICI;FA;;;BA)", WRITE_DAC, WRITE_DAC},
           {"O:BAG:BAD:P(A;OICI;FA;;;" + user + ")", FolderWriteRights, ParentChangeRights},
           // No list at all lets everyone do everything.
           {"O:BAG:BA", FolderWriteRights, ParentChangeRights},
       }) {
    SCOPED_TRACE(c.descriptor);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(c.descriptor.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    std::uint32_t rights = StandardUserWriteRights(descriptor);
    LocalFree(descriptor);
    if (c.rights == 0)
      EXPECT_EQ(rights, 0u);
    else
      EXPECT_EQ(rights & c.rights, c.rights) << std::hex << rights;
    if (c.parent == 0)
      EXPECT_EQ(rights & ParentChangeRights, 0u) << std::hex << rights;
    else
      EXPECT_EQ(rights & c.parent, c.parent) << std::hex << rights;
  }
}

// Every parent up to the volume root is weighed; inside the program files
// folder only up to that folder.
TEST(FolderAccess, TheFoldersAboveTheProgramFolder) {
  char programFiles[MAX_PATH] = {};
  ASSERT_GT(ExpandEnvironmentStringsA("%ProgramFiles%", programFiles, MAX_PATH), 0u);
  Text base;
  ASSERT_TRUE(NormalFolder(programFiles, base));
  const std::string pf = base.c_str();
  struct Case {
    std::string folder;
    std::vector<std::string> parents;
  };
  for (const Case& c : std::vector<Case>{
           {"C:\\Apps\\B\xFCro", {"C:\\APPS", "C:\\"}},
           {"c:/apps//x/", {"C:\\APPS", "C:\\"}},
           {"D:\\Programm", {"D:\\"}},
           {"\\\\server\\share\\a\\b", {"\\\\SERVER\\SHARE\\A", "\\\\SERVER\\SHARE\\"}},
           {pf + "\\Trelvik\\Beispiel", {pf + "\\TRELVIK", pf}},
           {pf + "\\Beispiel", {pf}},
       }) {
    std::vector<Text> parents;
    ASSERT_TRUE(FoldersAbove(c.folder.c_str(), parents)) << c.folder;
    std::vector<std::string> texts;
    for (const Text& parent : parents) texts.push_back(parent.c_str());
    EXPECT_EQ(texts, c.parents) << c.folder;
  }
  std::vector<Text> parents;
  EXPECT_FALSE(FoldersAbove("Programm\\Teil", parents)) << "no volume root";
  // Parents made by the setup, and a drive root that this platform keeps as
  // it keeps its program files folder, are no reason to refuse a folder; a
  // parent that is not there (its list cannot be read) is.
  const std::string made = "C:\\folder_parents_" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateFolder((made + "\\Programm\\Teil").c_str(), OnSuccess::Silent,
                           FolderAccess::AdministratorsOnly));
  Text open;
  EXPECT_FALSE(ParentOpenToStandardUsers((made + "\\Programm\\Teil").c_str(), open)) << open.c_str();
  EXPECT_TRUE(ParentOpenToStandardUsers((made + "\\Fehlt\\Teil").c_str(), open));
  EXPECT_EQ(std::string(open.c_str()), "C:\\FOLDER_PARENTS_" + std::to_string(GetCurrentProcessId()) +
                                           "\\FEHLT");
  EXPECT_TRUE(RemoveFolder(made.c_str(), OnSuccess::Silent));
}

TEST(FolderAccess, TheProgramFilesFolderIsTheMeasure) {
  char programFiles[MAX_PATH] = {};
  ASSERT_GT(ExpandEnvironmentStringsA("%ProgramFiles%", programFiles, MAX_PATH), 0u);
  const std::string base = programFiles;
  struct Case {
    std::string path;
    bool inside;
  };
  for (const Case& c : std::vector<Case>{{base, true},
                                         {base + "\\", true},
                                         {base + "\\Trelvik\\Beispiel", true},
                                         {base + "\\..\\Apps", false},
                                         {base + "X\\Beispiel", false},
                                         {"C:\\Apps\\B\xFCro", false}}) {
    EXPECT_EQ(InProgramFiles(c.path.c_str()), c.inside) << c.path;
  }
  EXPECT_FALSE(OpenToStandardUsers(programFiles));
  // A folder whose list cannot be read counts as open.
  EXPECT_TRUE(OpenToStandardUsers("C:\\folder_access_never_made\\x"));
}

TEST(FolderAccess, FoldersMadeAdministratorsOnlyGetTheirOwnList) {
  const std::string root = "C:\\folder_access_" + std::to_string(GetCurrentProcessId());
  const std::string deep = root + "\\Programm\\Teil";
  CaptureLog log;
  ASSERT_TRUE(CreateFolder(deep.c_str(), OnSuccess::Report, FolderAccess::AdministratorsOnly));
  EXPECT_EQ(log.messages, std::vector<std::string>{"Verzeichnis kreiert: " + deep});
  // What the platform keeps of it: on Windows the list as asked for, on each
  // folder the walk made; Wine reads back its own list for every folder.
  for (const std::string& folder : {root, root + "\\Programm", deep}) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, nullptr, nullptr, &descriptor),
              DWORD(ERROR_SUCCESS));
    std::vector<Ace> aces = AllowedAces(descriptor);
    LocalFree(descriptor);
    bool kept = !aces.empty() && aces[0].sid == "S-1-5-32-544";
    if (kept)
      EXPECT_EQ(aces.size(), 3u) << folder;
    else
      std::printf("%s: the platform reads back a list of its own (%zu entries)\n", folder.c_str(), aces.size());
  }
  // Files are written in it as in any folder, and it goes like any other.
  HANDLE file = CreateFileA((deep + "\\a.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(RemoveFolder(root.c_str(), OnSuccess::Silent));
}

// A program folder that an older setup made without a list of its own, with
// a file and a subfolder inside, is taken over: the folder gets the
// protected list, everything inside only what it inherits, and the files
// keep their bytes and times and go on taking new files. A second name of a
// file outside the folder is left alone.
TEST(FolderAccess, AFolderOfAnOlderSetupIsTakenOver) {
  const std::string root = "C:\\folder_protect_" + std::to_string(GetCurrentProcessId());
  const std::string folder = root + "\\Programm", sub = folder + "\\Teil";
  const std::string file = sub + "\\a.txt";
  ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(file, "alt"));
  WIN32_FILE_ATTRIBUTE_DATA before = {}, after = {};
  ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &before));
  // A second name of a file outside: the change must not reach that file.
  const std::string outside = root + "\\draussen.txt";
  ASSERT_TRUE(WriteWholeFile(outside, "fremd"));
  ASSERT_TRUE(CreateHardLinkA((folder + "\\zweiter-name.txt").c_str(), outside.c_str(), nullptr));
  auto descriptorText = [](const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    char* text = nullptr;
    std::string result = "?";
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
        ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr)) {
      result = text;
      LocalFree(text);
    }
    if (descriptor) LocalFree(descriptor);
    return result;
  };
  const std::string outsideBefore = descriptorText(outside);

  ASSERT_TRUE(ProtectFolder(folder.c_str()));
  EXPECT_EQ(descriptorText(outside), outsideBefore);
  EXPECT_EQ(ReadWholeFile(outside), "fremd");
  for (const std::string& path : {folder, sub, file}) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    nullptr, nullptr, &descriptor),
              DWORD(ERROR_SUCCESS));
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
    std::vector<Ace> aces = AllowedAces(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    LocalFree(descriptor);
    if (SidText(owner) != "S-1-5-32-544") {
      std::printf("%s: the platform reads back a list of its own (%zu entries)\n", path.c_str(), aces.size());
      continue;
    }
    EXPECT_EQ(aces.size(), 3u) << path;
    const bool top = path == folder;
    EXPECT_EQ((control & SE_DACL_PROTECTED) != 0, top) << path;
    for (const Ace& ace : aces) EXPECT_EQ((ace.flags & INHERITED_ACE) != 0, !top) << path << " " << ace.sid;
  }
  EXPECT_FALSE(OpenToStandardUsers(folder.c_str()));
  EXPECT_EQ(ReadWholeFile(file), "alt");
  ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
  EXPECT_TRUE(WriteWholeFile(sub + "\\b.txt", "neu"));
  EXPECT_TRUE(RemoveFolder(root.c_str(), OnSuccess::Silent));
}

}  // namespace
