// The removal batch under Wine: its folder, its access list, and a real run by
// the command interpreter.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>

#include "base/windows_api.h"
#include "support/win_helpers.h"
#include "system/removal_batch.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string SidText(PSID sid) {
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "";
  std::string result = text;
  LocalFree(text);
  return result;
}

TEST(RemovalBatchFolder, NewUnpredictableFolderUnderWindowsTemp) {
  Text first, second;
  ASSERT_TRUE(CreateBatchFolder(first));
  ASSERT_TRUE(CreateBatchFolder(second));
  EXPECT_STRNE(first.c_str(), second.c_str());
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  std::string prefix = std::string(windows) + "\\Temp\\_setup_";
  EXPECT_EQ(std::string(first.c_str()).substr(0, prefix.size()), prefix);
  DWORD attributes = GetFileAttributesA(first.c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  RemoveDirectoryA(first.c_str());
  RemoveDirectoryA(second.c_str());
}

TEST(RemovalBatchFolder, AccessListIsSystemAndAdministratorsOnly) {
  // Wine does not enforce folder access lists and reads back only an
  // approximation, so the descriptor the folder is created with is checked.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(BatchFolderSecurity,
                                                                   SDDL_REVISION_1, &descriptor,
                                                                   nullptr));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing may be inherited from the temp folder";
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
  ASSERT_TRUE(present && acl);
  ASSERT_EQ(acl->AceCount, 2);
  std::string sids[2];
  for (DWORD i = 0; i < 2; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, i, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Mask, DWORD(FILE_ALL_ACCESS));
    sids[i] = SidText(&allowed->SidStart);
  }
  EXPECT_EQ(sids[0], "S-1-5-18");
  EXPECT_EQ(sids[1], "S-1-5-32-544");
  LocalFree(descriptor);
}

// The names a package and the folder fields allow, umlauts in the folder and
// in the package name included, run through the real command interpreter.
// Wine's interpreter expands "%" once more inside a variable's value (Windows
// does not), so the paths with an umlaut hold no "%" here.
TEST(RemovalBatchFolder, BatchRemovesCopyFolderAndEmptyParentsThenItself) {
  struct Case {
    const char* apps;     // a parent that goes too
    const char* program;  // the copy's folder and name
  };
  const Case cases[] = {
      {"Ap%ps%", "Demo\\Demo_Setup.exe"},
      {"Apps", "B\xFCro\\B\xFCro_Setup.exe"},
      {"A & (x) ^!a!", "Gr\xF6\xDF" "e & (x) ^!a!\\\xC4rger_Setup.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // C:\<unique>\keep\<apps>\<folder>\<name>, with a file in keep so that
    // the walk stops there.
    std::string root = "C:\\" + UniqueName("batchrun");
    std::string keep = root + "\\keep", apps = keep + "\\" + c.apps;
    std::string program = apps + "\\" + c.program;
    std::string demo = program.substr(0, program.rfind('\\'));
    for (const std::string& folder : {root, keep, apps, demo})
      ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    ASSERT_TRUE(WriteWholeFile(program, "MZ"));
    ASSERT_TRUE(WriteWholeFile(keep + "\\other.txt", "stays"));

    // Hold the program open like the running setup: the batch has to wait.
    HANDLE running = CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    Text batch;
    ASSERT_TRUE(WriteRemovalBatch(program.c_str(), &batch));
    Sleep(1500);
    EXPECT_TRUE(Exists(program));
    CloseHandle(running);

    for (int i = 0; i < 300 && Exists(apps); ++i) Sleep(100);
    EXPECT_FALSE(Exists(program));
    EXPECT_FALSE(Exists(demo));
    EXPECT_FALSE(Exists(apps));
    EXPECT_TRUE(Exists(keep + "\\other.txt"));
    std::string batchFolder = batch.c_str();
    batchFolder.resize(batchFolder.rfind('\\'));
    for (int i = 0; i < 50 && Exists(batchFolder); ++i) Sleep(100);
    EXPECT_FALSE(Exists(batch.c_str())) << "the batch deletes itself";
    EXPECT_FALSE(Exists(batchFolder)) << "and its folder";
    RemoveDirectoryA(batchFolder.c_str());

    DeleteFileA(program.c_str());
    RemoveDirectoryA(demo.c_str());
    RemoveDirectoryA(apps.c_str());
    DeleteFileA((keep + "\\other.txt").c_str());
    RemoveDirectoryA(keep.c_str());
    RemoveDirectoryA(root.c_str());
  }
}

// A program that stays held open: the batch gives up after its tries, a
// pause of about a second apart, and still deletes itself and its folder;
// the program and its folder stay as they were.
TEST(RemovalBatchFolder, BatchGivesUpOnAProgramThatNeverGoes) {
  std::string root = "C:\\" + UniqueName("batchheld");
  std::string program = root + "\\Held_Setup.exe";
  ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
  ASSERT_TRUE(WriteWholeFile(program, "MZ"));
  HANDLE held = CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Text batch;
  const DWORD started = GetTickCount();
  ASSERT_TRUE(WriteRemovalBatch(program.c_str(), &batch, 3));
  std::string batchFolder = batch.c_str();
  batchFolder.resize(batchFolder.rfind('\\'));
  for (int i = 0; i < 300 && Exists(batchFolder); ++i) Sleep(50);
  const DWORD took = GetTickCount() - started;
  EXPECT_FALSE(Exists(batchFolder)) << "the batch ends and removes its folder";
  EXPECT_EQ(ReadWholeFile(program), "MZ");
  // Not a timing goal: the tries were spent with pauses, not in a spin.
  std::printf("three tries of a held program took %lu ms\n", static_cast<unsigned long>(took));
  CloseHandle(held);
  DeleteFileA(program.c_str());
  RemoveDirectoryA(root.c_str());
  RemoveDirectoryA(batchFolder.c_str());
}

}  // namespace
