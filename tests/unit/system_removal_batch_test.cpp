#include <gtest/gtest.h>

#include "system/removal_batch.h"

namespace {

TEST(RemovalBatch, RemovesCopyFolderAndParentsButNeverTheDriveRoot) {
  EXPECT_EQ(RemovalBatchText("C:\\Apps\\Demo\\Demo_Setup.exe"),
            ":Repeat\r\n"
            "Del \"C:\\Apps\\Demo\\Demo_Setup.exe\" \r\n"
            "if exist \"C:\\Apps\\Demo\\Demo_Setup.exe\" goto Repeat\r\n"
            "rmdir \"C:\\Apps\\Demo\"\r\n"
            "rmdir \"C:\\Apps\"\r\n"
            "del %0");
}

TEST(RemovalBatch, FolderDirectlyBelowTheRootHasNoParentLine) {
  EXPECT_EQ(RemovalBatchText("D:\\Demo\\Demo_Setup.exe"),
            ":Repeat\r\n"
            "Del \"D:\\Demo\\Demo_Setup.exe\" \r\n"
            "if exist \"D:\\Demo\\Demo_Setup.exe\" goto Repeat\r\n"
            "rmdir \"D:\\Demo\"\r\n"
            "del %0");
}

TEST(RemovalBatch, PercentSignsAreDoubledSoNothingExpands) {
  // Unescaped, "%Apps%" would be read as a variable reference.
  EXPECT_EQ(RemovalBatchText("C:\\100%Apps%\\A B\\x_Setup.exe"),
            ":Repeat\r\n"
            "Del \"C:\\100%%Apps%%\\A B\\x_Setup.exe\" \r\n"
            "if exist \"C:\\100%%Apps%%\\A B\\x_Setup.exe\" goto Repeat\r\n"
            "rmdir \"C:\\100%%Apps%%\\A B\"\r\n"
            "rmdir \"C:\\100%%Apps%%\"\r\n"
            "del %0");
}

}  // namespace
