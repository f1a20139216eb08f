#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/target_folders.h"

namespace {

// Every folder RemoveEmptyParents would try, nearest first.
std::vector<std::string> Walk(const char* path) {
  Text text;
  text.Set(path);
  std::vector<std::string> tried;
  while (CutToParentFolder(text)) tried.push_back(text.c_str());
  return tried;
}

TEST(FolderWalk, ParentsUpToButNeverTheDrive) {
  using List = std::vector<std::string>;
  EXPECT_EQ(Walk("C:\\Programme\\Trelvik\\Demo"), (List{"C:\\Programme\\Trelvik", "C:\\Programme"}));
  // A trailing backslash names the same folder; its parent comes first.
  EXPECT_EQ(Walk("C:\\Programme\\Trelvik\\"), (List{"C:\\Programme"}));
  EXPECT_EQ(Walk("C:\\Trelvik"), List{});
  EXPECT_EQ(Walk("C:\\"), List{});
  EXPECT_EQ(Walk("Demo"), List{});
  EXPECT_EQ(Walk(""), List{});
  EXPECT_EQ(Walk("\\\\server\\share\\Demo"), (List{"\\\\server\\share", "\\\\server"}));
}

}  // namespace
