#include <gtest/gtest.h>

#include "system/removal_batch.h"

#include <string>
#include <vector>

namespace {

// The batch around its path lines: the tries, the pause, the give-up, and
// the last line that deletes the batch and its folder.
std::string Batch(const std::string& program, const std::vector<std::string>& folders,
                  int tries = RemovalBatchTries) {
  std::string text =
      "setlocal DisableDelayedExpansion\r\n"
      "set TrelvikRemoveTries=0\r\n"
      ":Repeat\r\n"
      "Del " + program + " \r\n"
      "if not exist " + program + " goto Removed\r\n"
      "set /a TrelvikRemoveTries+=1\r\n"
      "if %TrelvikRemoveTries% GEQ " + std::to_string(tries) + " goto Removed\r\n"
      "ping -n 2 127.0.0.1 >nul\r\n"
      "goto Repeat\r\n"
      ":Removed\r\n";
  for (const std::string& folder : folders) text += "rmdir " + folder + "\r\n";
  return text + "start \"\" /b cmd /d /c \"ping -n 2 127.0.0.1 >nul & rmdir \"%~dp0\"\" & del \"%~f0\"";
}

TEST(RemovalBatch, RemovesCopyFolderAndParentsButNeverTheDriveRoot) {
  EXPECT_EQ(RemovalBatchText("C:\\Apps\\Demo\\Demo_Setup.exe"),
            "setlocal DisableDelayedExpansion\r\n"
            "set TrelvikRemoveTries=0\r\n"
            ":Repeat\r\n"
            "Del \"C:\\Apps\\Demo\\Demo_Setup.exe\" \r\n"
            "if not exist \"C:\\Apps\\Demo\\Demo_Setup.exe\" goto Removed\r\n"
            "set /a TrelvikRemoveTries+=1\r\n"
            "if %TrelvikRemoveTries% GEQ 60 goto Removed\r\n"
            "ping -n 2 127.0.0.1 >nul\r\n"
            "goto Repeat\r\n"
            ":Removed\r\n"
            "rmdir \"C:\\Apps\\Demo\"\r\n"
            "rmdir \"C:\\Apps\"\r\n"
            "start \"\" /b cmd /d /c \"ping -n 2 127.0.0.1 >nul & rmdir \"%~dp0\"\" & del \"%~f0\"");
  EXPECT_TRUE(RemovalBatchVariables("C:\\Apps\\Demo\\Demo_Setup.exe").empty());
  EXPECT_EQ(RemovalBatchText("C:\\Apps\\Demo\\Demo_Setup.exe", 3),
            Batch("\"C:\\Apps\\Demo\\Demo_Setup.exe\"", {"\"C:\\Apps\\Demo\"", "\"C:\\Apps\""}, 3));
}

TEST(RemovalBatch, FolderDirectlyBelowTheRootHasNoParentLine) {
  EXPECT_EQ(RemovalBatchText("D:\\Demo\\Demo_Setup.exe"),
            Batch("\"D:\\Demo\\Demo_Setup.exe\"", {"\"D:\\Demo\""}));
}

TEST(RemovalBatch, PercentSignsAreDoubledSoNothingExpands) {
  // Unescaped, "%Apps%" would be read as a variable reference.
  EXPECT_EQ(RemovalBatchText("C:\\100%Apps%\\A B\\x_Setup.exe"),
            Batch("\"C:\\100%%Apps%%\\A B\\x_Setup.exe\"",
                  {"\"C:\\100%%Apps%%\\A B\"", "\"C:\\100%%Apps%%\""}));
}

TEST(RemovalBatch, PathsThatAreNotAsciiComeFromVariables) {
  // The batch text stays ASCII, so that no code page changes what it names.
  const char* program = "C:\\Apps\\B\xFCro\\B\xFCro_Setup.exe";
  EXPECT_EQ(RemovalBatchText(program),
            Batch("\"%TrelvikRemoveProgram%\"", {"\"%TrelvikRemoveFolder1%\"", "\"C:\\Apps\""}));
  std::vector<BatchVariable> variables = RemovalBatchVariables(program);
  ASSERT_EQ(variables.size(), 2u);
  EXPECT_EQ(variables[0].name, "TrelvikRemoveProgram");
  EXPECT_EQ(variables[0].value, program);
  EXPECT_EQ(variables[1].name, "TrelvikRemoveFolder1");
  EXPECT_EQ(variables[1].value, "C:\\Apps\\B\xFCro");
}

}  // namespace
