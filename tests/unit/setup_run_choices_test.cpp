// The window's choices put into the run context.
#include <gtest/gtest.h>

#include <memory>

#include "package/run_context.h"
#include "setup/run_choices.h"

namespace {

// Starts each test from a context with known folders and three selected associations, then lets
// ApplyChoices overwrite it from a RunChoices. The tests compare the result with those starting
// values, so a setting that was applied can be told from one left alone. The folders carry a
// separate chosen flag, and the data folder also depends on needsDataFolder.
class ApplyChoicesTest : public testing::Test {
 protected:
  void SetUp() override {
    PackageDirectory& package = context->package;
    package.ProgramFolder.Set("C:\\Vorher\\Programm");
    package.DataFolder.Set("C:\\Vorher\\Daten");
    package.associationCount = 3;
    // All start selected, so the cleared ones in the tests show that ApplyChoices also takes
    // selections away.
    for (int k = 0; k < 3; ++k) package.associations[k].selected = true;
  }
  std::unique_ptr<SetupContext> context = std::make_unique<SetupContext>();
};

TEST_F(ApplyChoicesTest, OptionsAssociationsAndFoldersReachThePackage) {
  context->package.needsDataFolder = true;
  RunChoices choices;
  choices.startMenuLinks = true;
  choices.addToPath = true;
  choices.keepData = true;
  choices.associationSelected[1] = true;
  choices.associationSelected[3] = true;  // beyond the package's three: no record to change
  // The result of Set becomes the chosen flag, so a path that Set refuses would leave the
  // package's folder in place.
  choices.programFolderChosen = choices.programFolder.Set("D:\\Neu");
  choices.dataFolderChosen = choices.dataFolder.Set("D:\\Neu\\Daten");
  ApplyChoices(*context, choices);

  const PackageDirectory& package = context->package;
  EXPECT_TRUE(package.startMenuLinks);
  EXPECT_FALSE(package.desktopLinks);
  EXPECT_FALSE(package.allUsers);
  EXPECT_TRUE(package.addToPath);
  EXPECT_TRUE(context->keepData);
  EXPECT_FALSE(package.associations[0].selected);
  EXPECT_TRUE(package.associations[1].selected);
  EXPECT_FALSE(package.associations[2].selected);
  // Index 3 lies past associationCount, and SetUp never touched it; it must still hold its initial
  // false.
  EXPECT_FALSE(package.associations[3].selected);
  EXPECT_STREQ(package.ProgramFolder.c_str(), "D:\\Neu");
  EXPECT_STREQ(package.DataFolder.c_str(), "D:\\Neu\\Daten");
}

TEST_F(ApplyChoicesTest, FoldersNotChosenOrNotNeededStayAsTheyWere) {
  struct Case {
    const char* what;
    bool needsDataFolder, programChosen, dataChosen;
    const char* program;
    const char* data;
  } cases[] = {
      {"a refused program folder", true, false, true, "C:\\Vorher\\Programm", "D:\\Daten"},
      {"a refused data folder", true, true, false, "D:\\Programm", "C:\\Vorher\\Daten"},
      {"no data folder in the package", false, true, true, "D:\\Programm", "C:\\Vorher\\Daten"},
  };
  for (const Case& c : cases) {
    // The cases share one context, so the folders changed by the previous case are put back first.
    SetUp();
    context->package.needsDataFolder = c.needsDataFolder;
    RunChoices choices;
    // Both folders are filled in every case, even when their flag is false, so that only the flags
    // and needsDataFolder decide what is copied.
    choices.programFolder.Set("D:\\Programm");
    choices.programFolderChosen = c.programChosen;
    choices.dataFolder.Set("D:\\Daten");
    choices.dataFolderChosen = c.dataChosen;
    ApplyChoices(*context, choices);
    EXPECT_STREQ(context->package.ProgramFolder.c_str(), c.program) << c.what;
    EXPECT_STREQ(context->package.DataFolder.c_str(), c.data) << c.what;
  }
}

TEST(ChoicesComplete, ARunNeedsEveryFolderOfItsPackage) {
  struct Case {
    bool needsDataFolder, programChosen, dataChosen, complete;
  } cases[] = {
      {false, true, false, true},
      {false, false, true, false},
      {true, true, true, true},
      {true, true, false, false},
      {true, false, true, false},
  };
  for (const Case& c : cases) {
    PackageDirectory package;
    package.needsDataFolder = c.needsDataFolder;
    RunChoices choices;
    choices.programFolderChosen = c.programChosen;
    choices.dataFolderChosen = c.dataChosen;
    EXPECT_EQ(ChoicesComplete(choices, package), c.complete)
        << c.needsDataFolder << c.programChosen << c.dataChosen;
  }
}

}  // namespace
