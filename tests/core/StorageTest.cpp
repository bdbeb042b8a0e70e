/*
 * Puts DiskStorage and MemoryStorage through the same calls on the Storage interface, so both must
 * give the same answers for the same relative paths. The bool parameter picks the kind, and SetUp
 * builds a new storage for each test. A last test covers what only the disk has: real locations,
 * file modes and links.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/TestFolder.h"
#include "core/AtomicFile.h"
#include "core/DiskStorage.h"
#include "core/MemoryStorage.h"

namespace vantry::core {
namespace {

namespace fs = std::filesystem;
using Access = Storage::Access;

// Every storage keeps the same contract; the browser's implements it too.
class StorageContractTest : public ::testing::TestWithParam<bool> {
 protected:
  // The folder is made for the memory kind too, so that TearDown and the check beside the root
  // work the same for both.
  void SetUp() override {
    folder = testing::FreshTestFolder("vantry-storage");
    if (GetParam())
      storage = std::make_unique<DiskStorage>(folder);
    else
      storage = std::make_unique<MemoryStorage>();
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
  std::unique_ptr<Storage> storage;
};

TEST_P(StorageContractTest, FilesAndFoldersOnRelativePaths) {
  Storage& s = *storage;
  // A missing file reads as no value, which differs from the empty file further down that reads as
  // an empty string.
  EXPECT_FALSE(s.Read("prefs.json"));
  EXPECT_FALSE(s.Exists("prefs.json"));
  ASSERT_TRUE(s.WriteAtomically("prefs.json", "{}"));
  ASSERT_TRUE(s.WriteAtomically("prefs.json", "{\"a\":1}"));
  // The explicit length 6 keeps the zero byte and the x after it; built from the literal alone,
  // the string would end after 4 bytes. Contents must survive as raw bytes.
  ASSERT_TRUE(s.WriteAtomically("cache/mint.png", std::string("\x89PNG\0x", 6), Access::Private));
  ASSERT_TRUE(s.WriteAtomically("cache/mint.json", ""));
  EXPECT_EQ(s.Read("prefs.json"), "{\"a\":1}");
  EXPECT_EQ(s.Read("cache/mint.png"), std::string("\x89PNG\0x", 6));
  EXPECT_EQ(s.Read("cache/mint.json"), "");
  EXPECT_FALSE(s.Read("cache")) << "a folder is not a file";
  EXPECT_TRUE(s.Exists("cache"));
  // Lists direct children only, in sorted order: the files inside cache appear only when cache
  // itself is listed.
  EXPECT_EQ(s.List(""), (std::vector<std::string>{"cache", "prefs.json"}));
  EXPECT_EQ(s.List("cache"), (std::vector<std::string>{"mint.json", "mint.png"}));
  EXPECT_TRUE(s.List("missing").empty());
  EXPECT_FALSE(s.WriteAtomically("prefs.json/under", "x")) << "a file is not a folder";

  ASSERT_TRUE(s.Rename("prefs.json", "prefs.json.corrupt"));
  EXPECT_FALSE(s.Exists("prefs.json"));
  EXPECT_EQ(s.Read("prefs.json.corrupt"), "{\"a\":1}");
  // Removing a folder takes its contents along.
  ASSERT_TRUE(s.Remove("cache"));
  EXPECT_FALSE(s.Exists("cache/mint.png"));
  EXPECT_TRUE(s.Remove("never-there")) << "nothing to remove is success";
  EXPECT_TRUE(s.Flush());
  EXPECT_EQ(s.List(""), (std::vector<std::string>{"prefs.json.corrupt"}));
}

TEST_P(StorageContractTest, NothingReachesOutsideTheRoot) {
  Storage& s = *storage;
  ASSERT_TRUE(s.WriteAtomically("x", "inside"));
  // Absolute paths, parent steps, empty or "." parts, a trailing slash and an embedded zero byte.
  // "./x" and "x/" would lead to the existing x if they were tidied up, so the paths must be
  // refused for their form and not because nothing is there.
  const std::vector<std::string> outside = {"/etc/passwd", "../x", "a/../../x",           "a//b", "./x", "a/.",
                                            "x/",          "..",   std::string("a\0b", 3)};
  for (const std::string& path : outside) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(s.WriteAtomically(path, "x"));
    EXPECT_FALSE(s.Read(path));
    EXPECT_FALSE(s.Exists(path));
    EXPECT_FALSE(s.Remove(path));
    // The source exists, so only the target path can be the reason for the refusal.
    EXPECT_FALSE(s.Rename("x", path));
    EXPECT_TRUE(s.List(path).empty());
  }
  EXPECT_FALSE(s.WriteAtomically("", "x"));
  EXPECT_FALSE(s.Remove("")) << "the root itself is never removed";
  EXPECT_EQ(s.Read("x"), "inside");
  // This is where "../x" would have landed.
  EXPECT_FALSE(fs::exists(folder.parent_path() / "x"));
}

// The generator turns the parameter into a readable suffix, so a failure names Disk or Memory.
INSTANTIATE_TEST_SUITE_P(Kinds, StorageContractTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& kind) { return kind.param ? "Disk" : "Memory"; });

TEST(DiskStorageTest, KeepsFilesWhereTheyWereWithTheirModes) {
  const fs::path folder = testing::FreshTestFolder("vantry-disk");
  DiskStorage storage(folder);
  ASSERT_TRUE(storage.WriteAtomically("wallet.keystore", "secret", Access::Private));
  ASSERT_TRUE(storage.WriteAtomically("nft/a.png", "png"));
  EXPECT_EQ(ReadWholeFile(folder / "wallet.keystore"), "secret");
  // Private means exactly read and write for the owner. For the default access below, only the
  // absence of write permission for others is checked.
  EXPECT_EQ(fs::status(folder / "wallet.keystore").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(folder / "nft" / "a.png").permissions() & fs::perms::others_write, fs::perms::none);
  EXPECT_EQ(storage.Describe("wallet.keystore"), (folder / "wallet.keystore").string());
  // A dangling link counts as something there, so a keystore is never written through it.
  fs::create_symlink(folder / "elsewhere", folder / "link");
  // fs::exists follows links and would answer false here, since "elsewhere" is never created.
  // Exists has to look at the link itself.
  EXPECT_TRUE(storage.Exists("link"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vantry::core
