// The setup's own extraction of an installer that makesetup built at its
// default level from 8 MB of real text (the machine's Python sources): every
// file is unpacked into a scratch folder under Wine and read back through the
// platform, byte for byte equal to its source.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "package/extraction.h"
#include "package/package_directory.h"
#include "package/run_context.h"
#include "setup/entries.h"
#include "support/capture_log.h"
#include "support/scratch_files.h"

namespace {

TEST(ExtractionRealText, InstalledFilesEqualTheirSources) {
  const std::string folder = REAL_TEXT_DIR;
  fixtures::ScratchFolder scratch{"realtext"};
  CreateDirectoryA((scratch / "Programme").c_str(), nullptr);
  CreateDirectoryA((scratch / "Daten").c_str(), nullptr);
  CaptureLog log;
  auto context = std::make_unique<SetupContext>();
  PackageDirectory& package = context->package;
  std::string installer = folder + "\\realtext.exe";
  ASSERT_TRUE(ReadPackageDirectory(package, installer.c_str())) << (log.lines.empty() ? "" : log.lines.back());
  package.ProgramFolder.Set((scratch / "Programme").c_str());
  package.DataFolder.Set((scratch / "Daten").c_str());
  package.StartMenuFolder.Set((scratch / "Start").c_str());
  package.DesktopFolder.Set((scratch / "Desktop").c_str());
  context->source.OpenBufferedFile(installer.c_str());
  EXPECT_NO_THROW(ReconcileEntries(*context));
  context->source.Close();
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();

  ASSERT_EQ(package.entryCount, 4);
  std::size_t total = 0;
  for (int i = 1; i < package.entryCount; ++i) {
    std::string name = package.entries[i]->name.c_str();
    SCOPED_TRACE(name);
    std::string source, installed;
    ASSERT_TRUE(fixtures::ReadFile(folder + "\\sources\\" + name, &source));
    ASSERT_TRUE(fixtures::ReadFile(scratch / ("Programme\\" + name), &installed));
    ASSERT_EQ(installed.size(), source.size());
    EXPECT_TRUE(installed == source);
    total += source.size();
  }
  EXPECT_EQ(total, 8000000u);
  ReleasePackageDirectory(context->package);
  ReleasePackageDirectory(context->installed);
}

}  // namespace
