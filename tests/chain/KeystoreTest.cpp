/*
 * Tests the encrypted file that holds a wallet's mnemonic and derivation path. Contents are sealed
 * under a password into JSON text, stored once through DiskStorage, and opened again by deriving
 * the key with the cost written in the file. The background variants do the same work as tasks,
 * which finish only while the main loop is being run. Throughout, a failure must give a reason and
 * must leave an existing file untouched, since that file may be the only copy of the wallet.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "chain/Base64.h"
#include "chain/Keystore.h"
#include "core/AtomicFile.h"
#include "core/DiskStorage.h"
#include "core/MainLoop.h"

namespace vantry::chain {
namespace {

namespace fs = std::filesystem;

// Gives each test a storage folder of its own, removed before and after the test.
class KeystoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel from sharing a keystore.
    // Leftovers of a run that was cut short are cleared next, because Create refuses a file that
    // already exists.
    _folder = fs::temp_directory_path() / ("vantry-keystore-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_folder);
    files.emplace(_folder);
    path = _folder / file;
  }
  void TearDown() override { fs::remove_all(_folder); }

  // Each call generates a new mnemonic, so a test that compares phrases has to keep one result and
  // reuse it.
  static KeystoreContents Contents() {
    return KeystoreContents{Mnemonic::Generate(), *DerivationPath::Parse(DerivationPath::SolanaDefault)};
  }

  const std::string file = "wallet/keystore.json";
  // Optional because the folder is known only once SetUp has run.
  std::optional<core::DiskStorage> files;
  fs::path path;  // where the keystore lands on disk

 private:
  fs::path _folder;
};

TEST_F(KeystoreTest, RoundTripsWithOwnerOnlyPermissions) {
  const KeystoreContents contents = Contents();
  ASSERT_TRUE(Keystore::Create(*files, file, contents, "correct horse", KeystoreCost::Minimal()).Ok());
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = *core::ReadWholeFile(path);
  // A search for the first 12 characters is enough to notice a phrase written unencrypted.
  EXPECT_EQ(text.find(contents.mnemonic.Phrase().substr(0, 12)), std::string::npos) << "phrase stored in the clear";

  auto loaded = Keystore::Load(*files, file, "correct horse");
  ASSERT_TRUE(loaded.Ok()) << loaded.Error();
  EXPECT_EQ(loaded->mnemonic.Phrase(), contents.mnemonic.Phrase());
  EXPECT_EQ(loaded->path, contents.path);
}

// Runs the main loop, a frame's wait at a time, until `task` is done; returns how many frames passed.
template <class T>
int FramesUntilDone(const core::Task<T>& task) {
  int frames = 0;
  // Stops after 7200 frames, about two minutes, so a stuck task fails the test instead of hanging
  // it. The callers check IsDone before they read the result for that reason.
  for (; !task.IsDone() && frames < 60 * 120; ++frames) core::MainLoop::Main().Idle(1.0 / 60);
  return frames;
}

TEST_F(KeystoreTest, InTheBackgroundTheLoopRunsOnAndTheFileIsTheSameAsInTheForeground) {
  // A costly derivation (several frames' worth even on a fast machine): the loop keeps turning meanwhile.
  const KeystoreCost costly{3, 64u << 20};
  const KeystoreContents contents = Contents();
  auto creating = Keystore::CreateInBackground(*files, file, contents, "pw", costly);
  // A derivation on this thread would be finished before the first Idle and give 0 frames.
  EXPECT_GE(FramesUntilDone(creating), 3) << "the derivation ran on the main thread";
  ASSERT_TRUE(creating.IsDone());
  const core::Status created = creating.Result();
  ASSERT_TRUE(created.Ok()) << created.Error();
  auto opened = Keystore::Load(*files, file, "pw");
  ASSERT_TRUE(opened.Ok()) << opened.Error();
  EXPECT_EQ(opened->mnemonic.Phrase(), contents.mnemonic.Phrase());

  // The cheap cost is enough, as this call has to fail on the existing file.
  auto again = Keystore::CreateInBackground(*files, file, Contents(), "pw", KeystoreCost::Minimal());
  FramesUntilDone(again);
  ASSERT_TRUE(again.IsDone());
  EXPECT_FALSE(again.Result().Ok()) << "an existing keystore is never replaced";

  auto loading = Keystore::LoadInBackground(*files, file, "pw");
  // Load is given no cost. It uses the one stored in the file, so opening is as slow as creating
  // was.
  EXPECT_GE(FramesUntilDone(loading), 3);
  ASSERT_TRUE(loading.IsDone());
  const auto loaded = loading.Result();
  ASSERT_TRUE(loaded.Ok()) << loaded.Error();
  EXPECT_EQ(loaded->mnemonic.Phrase(), contents.mnemonic.Phrase());
  EXPECT_EQ(loaded->path, contents.path);

  auto opening = Keystore::OpenInBackground(*Keystore::Seal(contents, "pw", KeystoreCost::Minimal()), "not pw");
  FramesUntilDone(opening);
  ASSERT_TRUE(opening.IsDone());
  const auto wrong = opening.Result();
  ASSERT_FALSE(wrong.Ok());
  EXPECT_NE(wrong.Error().find("does not decrypt"), std::string::npos) << wrong.Error();
  auto malformed = Keystore::OpenInBackground("{}", "pw");
  // Checked without running the loop, so the refusal must already be there when the call returns.
  ASSERT_TRUE(malformed.IsDone()) << "a malformed file is refused before any derivation";
  EXPECT_FALSE(malformed.Result().Ok());
}

TEST_F(KeystoreTest, DefaultCostAndEmptyPasswordWork) {
  const KeystoreContents contents = Contents();
  auto sealed = Keystore::Seal(contents, "");
  ASSERT_TRUE(sealed.Ok()) << sealed.Error();
  // 67108864 bytes is 64 MiB, the memory used when the caller names no cost. Files carry their own
  // cost, so changing the default affects new ones only.
  EXPECT_NE(sealed->find("\"memLimit\":67108864"), std::string::npos);
  auto opened = Keystore::Open(*sealed, "");
  ASSERT_TRUE(opened.Ok()) << opened.Error();
  EXPECT_EQ(opened->mnemonic.Phrase(), contents.mnemonic.Phrase());
}

TEST_F(KeystoreTest, WrongPasswordAndDamageAreClearErrorsAndLeaveTheFile) {
  ASSERT_TRUE(Keystore::Create(*files, file, Contents(), "right", KeystoreCost::Minimal()).Ok());
  const std::string original = *core::ReadWholeFile(path);

  auto wrong = Keystore::Load(*files, file, "wrong");
  ASSERT_FALSE(wrong.Ok());
  EXPECT_NE(wrong.Error().find("wrong password"), std::string::npos) << wrong.Error();

  // Flip one bit of the encrypted box.
  const std::size_t box = original.find("\"box\":\"") + 7;
  std::string damaged = original;
  // Swapping one letter for another keeps the text valid Base64 of the same length, so the damage
  // is left for the decryption to notice.
  damaged[box + 4] = damaged[box + 4] == 'A' ? 'B' : 'A';
  // Written past Keystore, because Create would refuse to overwrite the file.
  ASSERT_TRUE(core::WriteFileAtomically(path, damaged, fs::perms::owner_read | fs::perms::owner_write).Ok());
  EXPECT_FALSE(Keystore::Load(*files, file, "right").Ok());
  EXPECT_EQ(*core::ReadWholeFile(path), damaged);

  EXPECT_FALSE(Keystore::Create(*files, file, Contents(), "right", KeystoreCost::Minimal()).Ok())
      << "an existing keystore must never be replaced";
  EXPECT_EQ(*core::ReadWholeFile(path), damaged);
}

TEST_F(KeystoreTest, RefusesMalformedFilesWithAReason) {
  const std::string good = *Keystore::Seal(Contents(), "pw", KeystoreCost::Minimal());
  // Makes a variant of a good file with one spot changed. A pattern that is no longer found fails
  // the test, as the unchanged file would otherwise pass for a broken one.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // The cost limits come from the file, so 1099511627776 bytes, a tebibyte, must be refused before
  // memory is requested. AAAA in front of the nonce is valid Base64 but adds three bytes and makes
  // its length wrong, while the ! in the salt is outside the alphabet.
  const std::string cases[] = {
      "",
      "[]",
      "{\"format\":\"vantry-keystore\"",
      replaced("\"version\":1", "\"version\":2"),
      replaced("\"format\":\"vantry-keystore\"", "\"format\":\"other\""),
      replaced("\"opsLimit\":1", "\"opsLimit\":1000000"),
      replaced("\"memLimit\":8192", "\"memLimit\":1099511627776"),
      replaced("\"memLimit\":8192", "\"memLimit\":\"8192\""),
      replaced("\"argon2id13\"", "\"scrypt\""),
      replaced("\"nonce\":\"", "\"nonce\":\"AAAA"),
      replaced("\"salt\":\"", "\"salt\":\"!"),
  };
  for (const std::string& text : cases) {
    auto opened = Keystore::Open(text, "pw");
    ASSERT_FALSE(opened.Ok()) << text;
    // The word malformed separates a broken file from a wrong password, which the user could
    // correct.
    EXPECT_NE(opened.Error().find("malformed"), std::string::npos) << opened.Error();
  }
  EXPECT_FALSE(Keystore::Load(*files, file, "pw").Ok()) << "no file";
  // A failed Load must not leave a file behind, or a later Create would be refused.
  EXPECT_FALSE(Keystore::Exists(*files, file));
}

}  // namespace
}  // namespace vantry::chain
