// The PATH element edits: whole elements compared as folders, and the
// separators around them.
#include <gtest/gtest.h>

#include <string>

#include "package/package_directory.h"
#include "system/path_entry.h"

namespace {

struct Edit {
  const char* path;
  const char* folder;
  bool changed;
  const char* result;
};

TEST(PathEdit, Add) {
  const Edit cases[] = {
      {"C:\\Windows;C:\\Tools", "D:\\Apps\\Demo", true, "C:\\Windows;C:\\Tools;D:\\Apps\\Demo"},
      {"C:\\Windows;", "D:\\Apps\\Demo", true, "C:\\Windows;D:\\Apps\\Demo"},
      {"", "D:\\Apps\\Demo", true, "D:\\Apps\\Demo"},
      {";", "D:\\Apps\\Demo", true, ";D:\\Apps\\Demo"},
      // Already an element in another case: nothing changes.
      {"C:\\Windows;d:\\apps\\demo;C:\\Tools", "D:\\Apps\\Demo", false, nullptr},
      // The folder written with a trailing separator, quoted or with a "."
      // component is the same folder.
      {"C:\\Windows;D:\\Apps\\Demo\\", "D:\\Apps\\Demo", false, nullptr},
      {"\"d:\\apps\\demo\";X", "D:\\Apps\\Demo\\", false, nullptr},
      {"X;D:\\Apps\\.\\Demo", "D:\\Apps\\Demo", false, nullptr},
      // A longer element holding the text is another folder: the package
      // beside it still gets its own element.
      {"D:\\Apps\\Demo2;X", "D:\\Apps\\Demo", true, "D:\\Apps\\Demo2;X;D:\\Apps\\Demo"},
      {"X;prefix-D:\\APPS\\DEMO", "D:\\Apps\\Demo", true, "X;prefix-D:\\APPS\\DEMO;D:\\Apps\\Demo"},
      {"X;D:\\Apps\\Demo\\bin", "D:\\Apps\\Demo", true, "X;D:\\Apps\\Demo\\bin;D:\\Apps\\Demo"},
      // A folder that could not be read back as one element is not added.
      {"X", "", false, nullptr},
      {"X", "D:\\A;B", false, nullptr},
  };
  for (const Edit& c : cases) {
    std::string value = c.path;
    EXPECT_EQ(AppendFolderToPath(value, c.folder), c.changed) << c.path;
    EXPECT_EQ(value, c.changed ? c.result : c.path) << c.path;
  }
}

TEST(PathEdit, Remove) {
  const Edit cases[] = {
      {"C:\\Windows;D:\\Apps\\Demo;C:\\Tools", "D:\\Apps\\Demo", true, "C:\\Windows;C:\\Tools"},
      {"C:\\Windows;D:\\Apps\\Demo", "D:\\Apps\\Demo", true, "C:\\Windows"},
      {"D:\\Apps\\Demo;C:\\Tools", "D:\\Apps\\Demo", true, "C:\\Tools"},
      {"D:\\Apps\\Demo", "D:\\Apps\\Demo", true, ""},
      {"D:\\Apps\\Demo;", "D:\\Apps\\Demo", true, ""},
      {"c:\\x;d:\\apps\\DEMO;", "D:\\Apps\\Demo", true, "c:\\x"},
      {"c:\\x;D:\\Apps\\Demo\\;Y", "D:\\Apps\\Demo", true, "c:\\x;Y"},
      {"\"D:\\Apps\\Demo\";Y", "d:\\apps\\demo\\", true, "Y"},
      // Only the first whole element goes.
      {"D:\\Apps\\Demo;X;D:\\Apps\\Demo", "D:\\Apps\\Demo", true, "X;D:\\Apps\\Demo"},
      // A longer element that begins with the folder is not the folder.
      {"D:\\Apps\\Demo2;X", "D:\\Apps\\Demo", false, nullptr},
      {"X;D:\\Apps\\Demo\\bin", "D:\\Apps\\Demo", false, nullptr},
      {"X;OldD:\\Apps\\Demo", "D:\\Apps\\Demo", false, nullptr},
      // A whole element after a longer one that starts with the folder.
      {"D:\\Apps\\Demo2;D:\\Apps\\Demo;Y", "D:\\Apps\\Demo", true, "D:\\Apps\\Demo2;Y"},
      {"", "D:\\Apps\\Demo", false, nullptr},
      // An empty folder never matches the empty element of a doubled ";".
      {"A;;B", "", false, nullptr},
  };
  for (const Edit& c : cases) {
    std::string value = c.path;
    EXPECT_EQ(RemoveFolderFromPath(value, c.folder), c.changed) << c.path;
    EXPECT_EQ(value, c.changed ? c.result : c.path) << c.path;
  }
}

TEST(PathEdit, LongValuesAreEditedWhole) {
  std::string head(6000, 'a');
  std::string value = head + ";D:\\Apps\\Demo;C:\\Tools";
  ASSERT_TRUE(RemoveFolderFromPath(value, "D:\\Apps\\Demo"));
  EXPECT_EQ(value, head + ";C:\\Tools");
  ASSERT_TRUE(AppendFolderToPath(value, "D:\\Apps\\Demo"));
  EXPECT_EQ(value, head + ";C:\\Tools;D:\\Apps\\Demo");
}

// Whose element a run finds in PATH: someone else's when it is there and is
// not the element the installed state added itself.
TEST(PathElementOwner, ForeignOnlyWhenThereBeforeAndNotRecordedAsOurs) {
  struct Case {
    const char* what;
    bool installedPath, installedFound, sameRoot;
    const char* installedFolder;
    bool there, foreign;
  } cases[] = {
      {"first installation, not there", false, false, true, "", false, false},
      {"first installation, there already", false, false, true, "", true, true},
      {"repair of our own element", true, false, true, "D:\\Apps\\Demo\\", true, false},
      {"repair of a foreign element", true, true, true, "d:\\apps\\demo", true, true},
      {"repair, foreign element gone since", true, true, true, "D:\\Apps\\Demo", false, false},
      {"moved folder, the new one there", true, false, true, "D:\\Apps\\Alt", true, true},
      {"other root, there", true, false, false, "D:\\Apps\\Demo", true, true},
      {"PATH option only now, there", false, false, true, "D:\\Apps\\Demo", true, true},
  };
  for (const Case& c : cases) {
    PackageDirectory package, installed;
    package.addToPath = true;
    package.allUsers = true;
    package.ProgramFolder.Set("D:\\Apps\\Demo");
    installed.addToPath = c.installedPath;
    installed.pathElementFound = c.installedFound;
    installed.allUsers = c.sameRoot;
    installed.ProgramFolder.Set(c.installedFolder);
    EXPECT_EQ(PathElementForeign(package, installed, c.there), c.foreign) << c.what;
  }
  // Without the PATH option the package has no element at all.
  PackageDirectory package, installed;
  EXPECT_FALSE(PathElementForeign(package, installed, true));
}

}  // namespace
