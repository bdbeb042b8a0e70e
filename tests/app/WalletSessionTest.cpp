// End to end: the in-app wallet's session — its recovery phrase behind the password, log out, and the
// deletion of its keystore behind a confirmation. Real binary, headless, dev node.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/DevNodeProcess.h"
#include "../support/GameProcess.h"
#include "../support/TestFolder.h"
#include "chain/Keystore.h"
#include "chain/PublicKey.h"
#include "chain/Sha256.h"
#include "core/Bytes.h"

namespace vantry::app {
namespace {

using nlohmann::json;
using vantry::testing::DevNodeProcess;
using vantry::testing::GameProcess;

constexpr const char* Password = "correct horse";

class WalletSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { node = std::make_unique<DevNodeProcess>(std::vector<std::string>{}); }
  static void TearDownTestSuite() { node.reset(); }
  void SetUp() override {
    dataDir = vantry::testing::FreshTestFolder("vantry-session");
    std::filesystem::create_directories(dataDir);
    const std::filesystem::path passwordFile = dataDir / "password";
    std::ofstream(passwordFile) << Password;
    ::chmod(passwordFile.c_str(), 0600);
    game = std::make_unique<GameProcess>(
        VANTRY_GAME_BINARY,
        std::vector<std::string>{"--data-dir", (dataDir / "data").string(), "--rpc", node->Rpc(), "--ws", node->Ws(),
                                 "--window", "390x844", "--password-file", passwordFile.string()});
  }
  void TearDown() override {
    game.reset();
    std::filesystem::remove_all(dataDir);
  }
  json Send(const json& command, double timeout = 60) { return game->Send(command, timeout); }
  json Dump() { return Send({{"cmd", "dump"}}); }
  json Click(const std::string& name) { return Send({{"cmd", "click"}, {"name", name}}); }
  static json Find(const json& dump, const std::string& name) {
    for (auto& o : dump["objects"])
      if (o["active"] && o["name"] == name) return o;
    return json();
  }
  bool Active(const std::string& name) { return !Find(Dump(), name).is_null(); }
  // The dump once `holds` is true of it (the keystore opens off the main thread), or after about 10 s.
  json DumpOnce(const std::function<bool(const json&)>& holds) {
    json dump = Dump();
    for (int i = 0; i < 200 && !holds(dump); ++i) {
      Send({{"cmd", "step"}, {"frames", 3}});
      ::usleep(50000);
      dump = Dump();
    }
    return dump;
  }
  std::filesystem::path Keystore() const { return dataDir / "data" / "wallet.keystore"; }
  // Logs in with the in-app wallet and waits for its NFTs (the log out is off while they load); its key.
  std::string LogIn() {
    EXPECT_TRUE(Click("DevnetInGameWalletButton")["ok"]);
    EXPECT_TRUE(Send({{"cmd", "wait"}, {"until", {{"log", "Logged in: "}}}, {"timeout", 30}})["ok"]);
    for (int i = 0; i < 400; ++i) {
      json key = Find(Dump(), "WalletPubKeyText");
      if (!key.is_null() && !key.value("text", "").empty() && !Send({{"cmd", "nfts"}})["loading"])
        return key.value("text", "");
      Send({{"cmd", "step"}, {"frames", 6}});
      ::usleep(20000);
    }
    ADD_FAILURE() << "the login did not end in a loaded wallet page";
    return "";
  }
  std::string StoredPhrase() const {
    std::ifstream in(Keystore());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto opened = chain::Keystore::Open(text, Password);
    return opened ? opened.Value().mnemonic.Phrase() : "";
  }

  static inline std::unique_ptr<DevNodeProcess> node;
  std::filesystem::path dataDir;
  std::unique_ptr<GameProcess> game;
};

TEST_F(WalletSessionTest, ThePhraseShowsOnlyAfterThePasswordAndGoesWithThePanel) {
  LogIn();
  const std::string phrase = StoredPhrase();
  ASSERT_FALSE(phrase.empty());
  const auto digest = chain::Sha256::Hash(core::ToBytes(phrase));
  const std::string phraseDigest = core::ToHex(core::ByteView(digest.data(), digest.size()));
  const std::string firstWord = phrase.substr(0, phrase.find(' '));
  // Nothing the automation sees carries the phrase or the password: neither a text nor a log line.
  auto CheckNothingLeaks = [&](const json& dump) {
    const std::string all = dump.dump();
    EXPECT_EQ(all.find(phrase), std::string::npos);
    EXPECT_EQ(all.find(Password), std::string::npos);
    EXPECT_EQ(all.find("\"" + firstWord + " "), std::string::npos);
  };

  ASSERT_TRUE(Click("WalletButton")["ok"]);
  ASSERT_TRUE(Click("RecoveryPhraseButton")["ok"]);
  json dump = Dump();
  EXPECT_FALSE(Find(dump, "PasswordField").is_null()) << "a password is set: it is asked";
  EXPECT_TRUE(Find(dump, "RecoveryPhraseText").is_null()) << "nothing shown before it";

  // A wrong password, typed and sent with enter: said, and nothing shown.
  ASSERT_TRUE(Send({{"cmd", "type"}, {"text", "wrong horse\n"}})["ok"]);
  dump = DumpOnce([](const json& d) { return !Find(d, "PhraseErrorText").value("text", "").empty(); });
  EXPECT_EQ(Find(dump, "PhraseErrorText").value("text", ""), "Wrong password (or a damaged keystore).");
  EXPECT_TRUE(Find(dump, "RecoveryPhraseText").is_null());
  EXPECT_EQ(Find(dump, "PasswordFieldText").value("text", ""), "|") << "the field was emptied for the next try";

  // The right one, with a slip corrected by backspace: the phrase is on screen, and the dump has only its
  // digest.
  ASSERT_TRUE(Send({{"cmd", "type"}, {"text", std::string(Password) + "x\b"}})["ok"]);
  dump = Dump();
  EXPECT_EQ(Find(dump, "PasswordFieldText").value("text", "").substr(0, 3), "\xE2\x80\xA2") << "bullets";
  ASSERT_TRUE(Click("ShowPhraseButton")["ok"]);
  dump = DumpOnce([](const json& d) { return !Find(d, "RecoveryPhraseText").is_null(); });
  json shown = Find(dump, "RecoveryPhraseText");
  ASSERT_FALSE(shown.is_null());
  EXPECT_TRUE(shown.value("secret", false));
  EXPECT_FALSE(shown.contains("text"));
  EXPECT_EQ(shown.value("textSha256", ""), phraseDigest) << "the keystore's own phrase";
  EXPECT_TRUE(shown.value("visible", false));
  CheckNothingLeaks(dump);

  // The window losing the player's attention (the app switcher) wipes it and asks again.
  ASSERT_TRUE(Send({{"cmd", "focus"}, {"focused", false}})["ok"]);
  dump = Dump();
  EXPECT_TRUE(Find(dump, "RecoveryPhraseText").is_null()) << "hidden before the switcher's thumbnail";
  EXPECT_FALSE(Find(dump, "ShowPhraseButton").is_null());
  ASSERT_TRUE(Send({{"cmd", "focus"}, {"focused", true}})["ok"]);
  ASSERT_TRUE(Send({{"cmd", "type"}, {"text", std::string(Password)}})["ok"]);
  ASSERT_TRUE(Click("ShowPhraseButton")["ok"]);
  dump = DumpOnce([](const json& d) { return !Find(d, "RecoveryPhraseText").is_null(); });
  ASSERT_FALSE(Find(dump, "RecoveryPhraseText").is_null()) << "the right password shows it again";

  // A press beside the panel closes it; the phrase is wiped, and the panel opens on the question again.
  ASSERT_TRUE(Send({{"cmd", "tap"}, {"at", {195, 820}}})["ok"]);
  EXPECT_FALSE(Active("WalletPanel"));
  ASSERT_TRUE(Click("WalletButton")["ok"]);
  dump = Dump();
  EXPECT_TRUE(Find(dump, "RecoveryPhraseText").is_null());
  EXPECT_FALSE(Find(dump, "ShowPhraseButton").is_null());
  CheckNothingLeaks(dump);
}

TEST_F(WalletSessionTest, LogOutKeepsTheWalletAndDeletingItAsksFirst) {
  const std::string key = LogIn();
  ASSERT_TRUE(chain::PublicKey::FromBase58(key)) << key;
  ASSERT_TRUE(Click("WalletButton")["ok"]);
  ASSERT_TRUE(Click("LogOutButton")["ok"]);
  json dump = Dump();
  EXPECT_FALSE(Find(dump, "DevnetInGameWalletButton").is_null()) << "back at the login buttons";
  EXPECT_TRUE(Find(dump, "ConnectedRoot").is_null());
  EXPECT_TRUE(Find(dump, "TabBarRoot").is_null());
  EXPECT_TRUE(std::filesystem::exists(Keystore())) << "the keystore stays";
  EXPECT_EQ(LogIn(), key) << "the same wallet again";
  EXPECT_FALSE(Active("WalletPanel")) << "the panel was closed by the log out";

  ASSERT_TRUE(Click("WalletButton")["ok"]);
  ASSERT_TRUE(Click("DeleteWalletButton")["ok"]);
  EXPECT_NE(Find(Dump(), "DeleteWalletText").value("text", "").find("cannot be undone"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(Keystore())) << "the first tap deletes nothing";
  ASSERT_TRUE(Click("DeleteBackButton")["ok"]);
  ASSERT_TRUE(Click("DeleteWalletButton")["ok"]);
  ASSERT_TRUE(Click("ConfirmDeleteButton")["ok"]);
  EXPECT_FALSE(std::filesystem::exists(Keystore()));
  EXPECT_TRUE(Active("DevnetInGameWalletButton")) << "logged out";
  const std::string fresh = LogIn();
  EXPECT_TRUE(chain::PublicKey::FromBase58(fresh)) << fresh;
  EXPECT_NE(fresh, key) << "a new wallet";
}

}  // namespace
}  // namespace vantry::app
