// Installers signed with Authenticode by osslsigncode, the signing tool that
// publishers run on Linux: the signature verifies, makesetup reads the signed
// file, and the setup copy of it verifies too, or is cleanly unsigned when its
// header had to change. osslsigncode is the oracle for the signature and for
// the PE checksum that makesetup and the copy writer compute.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "native/makesetup_run.h"
#include "package/package_directory.h"
#include "package/setup_copy_file.h"
#include "support/capture_log.h"

namespace {

namespace fs = std::filesystem;

std::string Pseudorandom(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, 0);
  for (char& c : bytes) c = char(random());
  return bytes;
}

class SignedInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_regular_file(SETUP_STUB_PATH))
        << SETUP_STUB_PATH << " is missing: build the Windows tree first";
    folder = ScratchFolder("package_signed");
    WriteBytes(folder / "tool.bin", Pseudorandom(300000, 7));
    WriteBytes(folder / "liesmich.txt", std::string(5000, 'x') + "Ende\r\n");
    RunResult made = RunShell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Trelvik Test Publisher' -keyout " +
                              Quote(folder / "key.pem") + " -out " + Quote(folder / "cert.pem"));
    ASSERT_EQ(made.status, 0) << made.error;
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path Build(const char* name, bool patch) {
    fs::path manifest = folder / (std::string(name) + ".toml");
    WriteBytes(manifest, std::string("name = \"Signiert\"\nversion = \"2.5\"\n") +
                             (patch ? "patch = true\n" : "") +
                             "display_icon = \"Tool.exe,0\"\n"
                             "[[file]]\nsource = \"tool.bin\"\nname = \"Tool.exe\"\n"
                             "[[file]]\nsource = \"liesmich.txt\"\nname = \"liesmich.txt\"\n");
    fs::path out = folder / (std::string(name) + ".exe");
    RunResult built = RunMakesetup("build " + Quote(manifest) + " -o " + Quote(out) + " --stub '" +
                                   SETUP_STUB_PATH + "'");
    EXPECT_EQ(built.status, 0) << built.error;
    return out;
  }

  fs::path Sign(const fs::path& installer) {
    fs::path out = installer.parent_path() / (installer.stem().string() + "-signed.exe");
    RunResult sign = RunShell("osslsigncode sign -certs " + Quote(folder / "cert.pem") + " -key " +
                              Quote(folder / "key.pem") + " -n Signiert -in " + Quote(installer) +
                              " -out " + Quote(out));
    EXPECT_EQ(sign.status, 0) << sign.output << sign.error;
    return out;
  }

  RunResult Verify(const fs::path& file) {
    return RunShell("osslsigncode verify -CAfile " + Quote(folder / "cert.pem") + " -in " + Quote(file));
  }

  // osslsigncode computes the checksum of an unsigned file itself and warns
  // when the stored one differs ("Current ... / Calculated ... / invalid").
  void ExpectValidChecksum(const fs::path& file) {
    RunResult check = RunShell("osslsigncode verify -in " + Quote(file));
    std::string all = check.output + check.error;
    EXPECT_NE(all.find("No signature found"), std::string::npos) << all;
    EXPECT_NE(all.find("PE checksum   : "), std::string::npos) << all;
    EXPECT_EQ(all.find("invalid PE checksum"), std::string::npos) << all;
  }

  fs::path folder;
};

TEST_F(SignedInstaller, VerifiesAndReadsLikeTheUnsignedOne) {
  fs::path installer = Build("setup", false);
  EXPECT_EQ(fs::file_size(installer) % 8, 0u);
  ExpectValidChecksum(installer);
  fs::path signedInstaller = Sign(installer);
  RunResult verified = Verify(signedInstaller);
  EXPECT_EQ(verified.status, 0) << verified.output << verified.error;
  EXPECT_NE(verified.output.find("Signature verification: ok"), std::string::npos);

  // The listing shows the signer and that the digest matches; the rest is
  // the unsigned installer's.
  RunResult plain = RunMakesetup("list " + Quote(installer));
  RunResult listed = RunMakesetup("list " + Quote(signedInstaller));
  ASSERT_EQ(listed.status, 0) << listed.error;
  EXPECT_NE(plain.output.find("signature     none\n"), std::string::npos) << plain.output;
  const std::string signature = "signature     Authenticode, SHA-256 digest matches the file\n"
                                "  signer        /CN=Trelvik Test Publisher\n"
                                "  issuer        /CN=Trelvik Test Publisher\n";
  std::string unsigned_ = listed.output;
  std::size_t at = unsigned_.find(signature);
  ASSERT_NE(at, std::string::npos) << listed.output;
  unsigned_.replace(at, signature.size(), "signature     none\n");
  EXPECT_EQ(unsigned_, plain.output);
  RunResult extracted = RunMakesetup("extract " + Quote(signedInstaller) + " " + Quote(folder / "out"));
  ASSERT_EQ(extracted.status, 0) << extracted.error;
  EXPECT_EQ(ReadBytes(folder / "out/program/Tool.exe"), ReadBytes(folder / "tool.bin"));
  EXPECT_EQ(ReadBytes(folder / "out/program/liesmich.txt"), ReadBytes(folder / "liesmich.txt"));

  // The setup copy changes no byte of a full package: its signature holds.
  CaptureLog log;
  fs::path copy = folder / "Signiert_Setup.exe";
  WriteSetupCopyFile(signedInstaller.c_str(), copy.c_str());
  EXPECT_EQ(ReadBytes(copy), ReadBytes(signedInstaller));
  RunResult copyVerified = Verify(copy);
  EXPECT_EQ(copyVerified.status, 0) << copyVerified.output << copyVerified.error;
}

TEST_F(SignedInstaller, CopyOfASignedPatchIsCleanlyUnsigned) {
  fs::path patch = Sign(Build("patch", true));
  RunResult patchVerified = Verify(patch);
  ASSERT_EQ(patchVerified.status, 0) << patchVerified.output << patchVerified.error;
  CaptureLog log;
  fs::path copy = folder / "Signiert_Setup.exe";
  WriteSetupCopyFile(patch.c_str(), copy.c_str());
  // No broken signature: no table at all, and a checksum that fits the file.
  ExpectValidChecksum(copy);
  EXPECT_NE(Verify(copy).status, 0);
  RunResult listed = RunMakesetup("list " + Quote(copy));
  EXPECT_EQ(listed.status, 0) << listed.error;
  EXPECT_NE(listed.output.find("signature     none\n"), std::string::npos);
  PackageDirectory directory;
  ASSERT_TRUE(ReadPackageDirectory(directory, copy.c_str()));
  EXPECT_FALSE(directory.IsPatch());
  RunResult extracted = RunMakesetup("extract " + Quote(copy) + " " + Quote(folder / "out"));
  ASSERT_EQ(extracted.status, 0) << extracted.error;
  EXPECT_EQ(ReadBytes(folder / "out/program/Tool.exe"), ReadBytes(folder / "tool.bin"));
}

// One byte changed in a stored block (random bytes) and in Huffman codes (a
// text): list names the entry, extract stops there and leaves nothing of it;
// for a signed installer osslsigncode finds the digest broken as well.
TEST_F(SignedInstaller, DamagedEntriesAreReportedByListAndExtract) {
  fs::path plain = Build("setup", false);
  fs::path signedInstaller = Sign(plain);
  for (const fs::path& good : {plain, signedInstaller}) {
    SCOPED_TRACE(good.filename().string());
    RunResult listed = RunMakesetup("list " + Quote(good));
    ASSERT_EQ(listed.status, 0) << listed.error;
    EXPECT_NE(listed.output.find("CRC-32 recorded for every file, all match"), std::string::npos);
    PackageDirectory directory;
    {
      CaptureLog log;
      ASSERT_TRUE(ReadPackageDirectory(directory, good.c_str()));
    }
    std::string bytes = ReadBytes(good);
    const std::uint32_t ends[] = {0, directory.entries[2]->dataOffset, directory.directoryOffset};
    for (int index : {1, 2}) {
      const PackageEntry& entry = *directory.entries[index];
      SCOPED_TRACE(entry.name.c_str());
      std::string damaged = bytes;
      damaged[(entry.dataOffset + ends[index]) / 2] ^= 0x04;
      fs::path file = folder / "damaged.exe";
      WriteBytes(file, damaged);
      std::string what = "entry " + std::to_string(index) + " (" + entry.name.c_str() + ")";
      RunResult list = RunMakesetup("list " + Quote(file));
      EXPECT_EQ(list.status, 1) << list.output << list.error;
      EXPECT_NE(list.error.find(what), std::string::npos) << list.error;
      fs::remove_all(folder / "out");
      RunResult extract = RunMakesetup("extract " + Quote(file) + " " + Quote(folder / "out"));
      EXPECT_EQ(extract.status, 1) << extract.output << extract.error;
      EXPECT_FALSE(fs::exists(folder / "out/program" / entry.name.c_str()));
      if (good == signedInstaller) {
        EXPECT_NE(Verify(file).status, 0);
        EXPECT_NE(list.output.find("SHA-256 digest DOES NOT MATCH the file"), std::string::npos) << list.output;
        EXPECT_NE(list.error.find("the signature's digest does not match the file"), std::string::npos);
      }
    }
    // The directory is checked as well: the reader refuses a changed name.
    std::string renamed = bytes;
    renamed[directory.directoryOffset + 10] ^= 0x01;
    WriteBytes(folder / "renamed.exe", renamed);
    RunResult list = RunMakesetup("list " + Quote(folder / "renamed.exe"));
    EXPECT_EQ(list.status, 1) << list.output;
    EXPECT_NE(list.error.find("Ung"), std::string::npos) << list.error;
  }
}

// makesetup build --sign: the key's password comes from the environment and
// reaches the signer through a pipe, never its command line or any output;
// a failed signing leaves no installer.
TEST_F(SignedInstaller, BuildSignsWithThePasswordFromTheEnvironment) {
  RunResult exported = RunShell("openssl pkcs12 -export -inkey " + Quote(folder / "key.pem") + " -in " +
                                Quote(folder / "cert.pem") + " -out " + Quote(folder / "pub.pfx") +
                                " -passout pass:Geheim-4711");
  ASSERT_EQ(exported.status, 0) << exported.error;
  // A signer that takes osslsigncode's arguments: it records them, then signs.
  fs::path signer = folder / "signer.sh";
  WriteBytes(signer, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + Quote(folder / "arguments.log") +
                         "\nexec osslsigncode \"$@\"\n");
  fs::permissions(signer, fs::perms::owner_all);
  WriteBytes(folder / "signed.toml",
             "name = \"Signiert\"\nversion = \"2.5\"\n"
             "[[file]]\nsource = \"tool.bin\"\nname = \"Tool.exe\"\n"
             "[sign]\nprogram = \"" + signer.string() +
                 "\"\npkcs12 = \"pub.pfx\"\npassword_env = \"TRELVIK_TEST_PASSWORD\"\n");
  std::string build = "build " + Quote(folder / "signed.toml") + " -o " + Quote(folder / "out.exe") +
                      " --stub '" + SETUP_STUB_PATH + "' --sign";

  RunResult built = RunShell("TRELVIK_TEST_PASSWORD=Geheim-4711 '" + std::string(MAKESETUP_PATH) + "' " + build);
  ASSERT_EQ(built.status, 0) << built.output << built.error;
  EXPECT_EQ((built.output + built.error).find("Geheim"), std::string::npos);
  std::string arguments = ReadBytes(folder / "arguments.log");
  EXPECT_NE(arguments.find("-readpass"), std::string::npos) << arguments;
  EXPECT_EQ(arguments.find("Geheim"), std::string::npos) << arguments;
  RunResult verified = Verify(folder / "out.exe");
  EXPECT_EQ(verified.status, 0) << verified.output << verified.error;
  RunResult signedList = RunMakesetup("list " + Quote(folder / "out.exe"));
  EXPECT_EQ(signedList.status, 0) << signedList.error;

  // Without the variable, or with a wrong password: no installer, no leftovers.
  fs::remove(folder / "out.exe");
  RunResult missing = RunMakesetup(build);
  EXPECT_EQ(missing.status, 1) << missing.output << missing.error;
  EXPECT_NE(missing.error.find("TRELVIK_TEST_PASSWORD"), std::string::npos) << missing.error;
  RunResult wrong = RunShell("TRELVIK_TEST_PASSWORD=falsch '" + std::string(MAKESETUP_PATH) + "' " + build);
  EXPECT_EQ(wrong.status, 1) << wrong.output << wrong.error;
  EXPECT_NE(wrong.error.find("signing with"), std::string::npos) << wrong.error;
  for (const auto& file : fs::directory_iterator(folder))
    EXPECT_EQ(file.path().filename().string().find("out.exe"), std::string::npos) << file.path();

  // The key given on the command line, without a password.
  RunResult plain = RunMakesetup("build " + Quote(folder / "signed.toml") + " -o " + Quote(folder / "cli.exe") +
                                 " --stub '" + SETUP_STUB_PATH + "' --sign-program osslsigncode --sign-pkcs12 '' " +
                                 "--sign-password-env '' --sign-certificate " + Quote(folder / "cert.pem") +
                                 " --sign-key " + Quote(folder / "key.pem"));
  ASSERT_EQ(plain.status, 0) << plain.error;
  RunResult cliVerified = Verify(folder / "cli.exe");
  EXPECT_EQ(cliVerified.status, 0) << cliVerified.output << cliVerified.error;
}

}  // namespace
