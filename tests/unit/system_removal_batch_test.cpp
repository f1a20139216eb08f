/*
 * Compares the whole text of a batch file that removes an installed program with the expected
 * lines. The text loops on deleting the program until it is gone, then removes its folder and the
 * parents, nearest first because rmdir takes away just empty folders, and lastly deletes itself.
 * RemovalBatchText and RemovalBatchVariables work as a pair: where a path is not ASCII, the first
 * writes a variable reference and the second gives the name and value for it, so both must choose
 * the same names.
 */
#include <gtest/gtest.h>

#include "system/removal_batch.h"

namespace {

TEST(RemovalBatch, RemovesCopyFolderAndParentsButNeverTheDriveRoot) {
  EXPECT_EQ(RemovalBatchText("C:\\Apps\\Demo\\Demo_Setup.exe"),
            "setlocal DisableDelayedExpansion\r\n"
            ":Repeat\r\n"
            "Del \"C:\\Apps\\Demo\\Demo_Setup.exe\" \r\n"
            "if exist \"C:\\Apps\\Demo\\Demo_Setup.exe\" goto Repeat\r\n"
            "rmdir \"C:\\Apps\\Demo\"\r\n"
            "rmdir \"C:\\Apps\"\r\n"
            "del %0");
  // A path of pure ASCII is written into the text itself, so there is nothing to pass in
  // variables.
  EXPECT_TRUE(RemovalBatchVariables("C:\\Apps\\Demo\\Demo_Setup.exe").empty());
}

TEST(RemovalBatch, FolderDirectlyBelowTheRootHasNoParentLine) {
  EXPECT_EQ(RemovalBatchText("D:\\Demo\\Demo_Setup.exe"),
            "setlocal DisableDelayedExpansion\r\n"
            ":Repeat\r\n"
            "Del \"D:\\Demo\\Demo_Setup.exe\" \r\n"
            "if exist \"D:\\Demo\\Demo_Setup.exe\" goto Repeat\r\n"
            "rmdir \"D:\\Demo\"\r\n"
            "del %0");
}

TEST(RemovalBatch, PercentSignsAreDoubledSoNothingExpands) {
  // Unescaped, "%Apps%" would be read as a variable reference.
  EXPECT_EQ(RemovalBatchText("C:\\100%Apps%\\A B\\x_Setup.exe"),
            "setlocal DisableDelayedExpansion\r\n"
            ":Repeat\r\n"
            "Del \"C:\\100%%Apps%%\\A B\\x_Setup.exe\" \r\n"
            "if exist \"C:\\100%%Apps%%\\A B\\x_Setup.exe\" goto Repeat\r\n"
            "rmdir \"C:\\100%%Apps%%\\A B\"\r\n"
            "rmdir \"C:\\100%%Apps%%\"\r\n"
            "del %0");
}

TEST(RemovalBatch, PathsThatAreNotAsciiComeFromVariables) {
  // The batch text stays ASCII, so that no code page changes what it names.
  const char* program = "C:\\Apps\\B\xFCro\\B\xFCro_Setup.exe";
  EXPECT_EQ(RemovalBatchText(program),
            "setlocal DisableDelayedExpansion\r\n"
            ":Repeat\r\n"
            "Del \"%TrelvikRemoveProgram%\" \r\n"
            "if exist \"%TrelvikRemoveProgram%\" goto Repeat\r\n"
            "rmdir \"%TrelvikRemoveFolder1%\"\r\n"
            "rmdir \"C:\\Apps\"\r\n"
            "del %0");
  std::vector<BatchVariable> variables = RemovalBatchVariables(program);
  // C:\Apps is ASCII and stays literal, which leaves two variables for the three paths.
  ASSERT_EQ(variables.size(), 2u);
  EXPECT_EQ(variables[0].name, "TrelvikRemoveProgram");
  EXPECT_EQ(variables[0].value, program);
  EXPECT_EQ(variables[1].name, "TrelvikRemoveFolder1");
  EXPECT_EQ(variables[1].value, "C:\\Apps\\B\xFCro");
}

}  // namespace
