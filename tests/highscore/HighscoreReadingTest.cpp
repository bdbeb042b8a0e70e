// Reading highscores: the service against a loopback node whose account answer each case sets (given for
// getAccountInfo, and repeated per key for the getMultipleAccounts that reads arrivals), so
// the walk over the account's data texts, the notices and messages, the entry keys and the sums can be
// checked exactly.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/LoopbackHttpServer.h"
#include "../support/SceneRunner.h"
#include "chain/Base64.h"
#include "chain/InGameWallet.h"
#include "chain/Keypair.h"
#include "core/Log.h"
#include "core/MemoryStorage.h"
#include "highscore/HighscoreProgram.h"
#include "highscore/HighscoreService.h"
#include "nft/NftService.h"
#include "services/Messages.h"
#include "wallet/WalletHolderService.h"

namespace vantry {
namespace {

using testing::LoopbackHttpServer;
using testing::SceneRunner;
using testing::TestRequest;
using testing::TestResponse;

// A getAccountInfo answer whose value is `value` (JSON text).
std::string AccountAnswer(const std::string& value) {
  // The value is pasted in as it is, so it must be valid JSON: an object from Account, a list of
  // them, or null for an account that does not exist. The closing braces end the result and the
  // whole answer.
  return R"({"jsonrpc":"2.0","id":null,"result":{"context":{"slot":5},"value":)" + value + "}}";
}

// One account object as a node returns it. dataJson is the pair of data text and encoding, for
// example ["LAEAAA==","base64"], and is not checked, so that a case can pass broken data.
std::string Account(const std::string& dataJson, bool executable = false) {
  return R"({"data":)" + dataJson + R"(,"executable":)" + (executable ? "true" : "false") +
         R"(,"lamports":918720,"owner":"F3qQ9mJep9hwCkJRtRSUcxov5etdRvQU9NBFpPjh4LKo","rentEpoch":18446744073709551615,"space":4})";
}

// A getAccountInfo answer as the answer to a getMultipleAccounts of `keys` keys: its value, once per key.
// Answers without a result (errors, HTTP failures) stay as they are.
TestResponse ForKeys(TestResponse single, std::size_t keys) {
  // Parsing without exceptions gives a discarded value for a body such as "busy"; that is no
  // object, so the answer goes back unchanged.
  auto json = nlohmann::json::parse(single.body, nullptr, false);
  if (!json.is_object() || !json.contains("result")) return single;
  nlohmann::json values = nlohmann::json::array();
  // For two keys an account object becomes a list of two equal objects, and null becomes [null,
  // null], which stands for two missing accounts.
  for (std::size_t i = 0; i < keys; ++i) values.push_back(json["result"]["value"]);
  json["result"]["value"] = values;
  single.body = json.dump();
  return single;
}

std::shared_ptr<VantryNft> NftOfMint(const std::string& mint) {
  NftMetadata metadata;
  metadata.mint = mint;
  return std::make_shared<VantryNft>(std::move(metadata));
}

// A test sets the node's answer and raises an arrival; the service then asks the loopback node,
// and frames of the runner complete the read, which fills the entry and raises the message. The
// fixture records requests, notices, messages and log lines along the way. The mutex covers what
// the node's handler shares with the test, so answers and scores are changed under it.
class HighscoreReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node.On("/", [this](const TestRequest& request) {
      std::lock_guard<std::mutex> lock(mutex);
      ++requests;
      // Only the deployment check names the program's own key. Score reads name derived addresses,
      // so searching the body is enough to tell the two kinds apart.
      const bool program =
          request.body.find(HighscoreService::HighscoreProgramPublicKey.ToBase58()) != std::string::npos;
      if (program) return programAnswer;
      auto asked = nlohmann::json::parse(request.body, nullptr, false);
      if (asked.is_object() && asked.value("method", "") == "getMultipleAccounts") {
        // The first parameter of getMultipleAccounts is the list of keys, and the answer must hold
        // one value per key in the same order.
        std::vector<std::string> keys = asked["params"][0];
        multipleReads.push_back(keys);
        // Once a test has filled scoreOf, it decides the batch answers and accountAnswer is no
        // longer used for them.
        if (!scoreOf.empty()) return ScoresOf(keys);
        return ForKeys(accountAnswer, keys.size());
      }
      return accountAnswer;
    });
    auto& holder = runner.scene.CreateObject("WalletHolderService").AddComponent<WalletHolderService>();
    nfts = &runner.scene.CreateObject("NftService").AddComponent<NftService>();
    service = &runner.scene.CreateObject("HighscoreService").AddComponent<HighscoreService>();
    holder.InGameWallet = std::make_shared<chain::InGameWallet>(std::make_shared<chain::RpcClient>(node.Url("/")),
                                                                chain::Cluster::Development, noKeystore, "wallet.json");
    // BaseWallet is a plain pointer to the wallet that InGameWallet owns, so the shared pointer
    // has to stay set as long as BaseWallet is used.
    holder.BaseWallet = holder.InGameWallet.get();
    runner.Start();
    // The pointers are kept as they come, which lets a test check that a message carries the
    // service's own entry and not a copy.
    runner.router->AddHandler(Handler<NewHighscoreLoadedMessage>::From(
        [this](const NewHighscoreLoadedMessage& m) { loaded.push_back(m.HighscoreEntry); }));
    logReceiver = core::Log::AddReceiver(
        [this](const std::string& text, const std::string&, core::LogLevel) { logs.push_back(text); });
  }
  // The receiver captures this fixture, so it must be gone before the fixture is destroyed; a
  // later log line would otherwise call into a dead object.
  void TearDown() override { core::Log::RemoveReceiver(logReceiver); }

  void Answer(TestResponse account) {
    // Pairs with the lock in the node's handler, so a request sees either the old answer or the
    // new one, never half of each.
    std::lock_guard<std::mutex> lock(mutex);
    accountAnswer = std::move(account);
  }
  static TestResponse Json(std::string body, int status = 200) {
    return TestResponse{status, std::move(body), "application/json"};
  }

  // Raises the arrival of `nft` and steps frames until its read has completed.
  HighscoreEntry* Arrive(const std::shared_ptr<VantryNft>& nft) {
    runner.router->RaiseMessage(NftArrivedMessage(nft));
    // The entry already exists when RaiseMessage returns; only its score comes later. A mint of
    // fewer than eight characters makes no entry, and the result is then null.
    HighscoreEntry* entry = service->GetHighscoreForPubkey(nft->MetaplexData.mint);
    EXPECT_NE(entry, nullptr);
    if (entry) {
      // AccountLoaded means that the read has ended, not that a score was found: it also turns
      // true for a missing account or a failed request.
      EXPECT_TRUE(runner.RunUntil([&] { return entry->AccountLoaded; }, 5, false));
    }
    return entry;
  }

  // An answer giving each key its score from scoreOf (no account for a key not in it).
  TestResponse ScoresOf(const std::vector<std::string>& keys) {
    // Called from the node's handler with the mutex already held. Locking it again here would
    // deadlock, since std::mutex is not recursive.
    std::string values;
    for (auto& k : keys) {
      auto it = scoreOf.find(k);
      std::uint8_t le[4] = {0, 0, 0, 0};
      if (it != scoreOf.end())
        for (int b = 0; b < 4; ++b) le[b] = static_cast<std::uint8_t>(it->second >> (8 * b));
      values +=
          (values.empty() ? "" : ",") +
          (it == scoreOf.end() ? std::string("null")
                               : Account("[\"" + chain::Base64::Encode(core::ByteView(le, 4)) + "\",\"base64\"]"));
    }
    return Json(AccountAnswer("[" + values + "]"));
  }

  // The node and the key store come before the runner and are therefore destroyed after it, so
  // both still exist while the scene is torn down.
  LoopbackHttpServer node;
  core::MemoryStorage noKeystore;
  SceneRunner runner;
  // Both point to components that belong to the runner's scene; SetUp fills them in and nothing
  // here deletes them.
  NftService* nfts = nullptr;
  HighscoreService* service = nullptr;
  std::mutex mutex;
  // Until a test says otherwise no score account exists, while the program's account exists and is
  // executable.
  TestResponse accountAnswer = Json(AccountAnswer("null"));
  TestResponse programAnswer = Json(AccountAnswer(Account(R"(["","base64"])", true)));
  int requests = 0;
  std::vector<std::vector<std::string>> multipleReads;  // the keys of each getMultipleAccounts
  std::map<std::string, std::uint32_t> scoreOf;         // score account → its score, for ScoresOf
  std::vector<HighscoreEntry*> loaded;
  std::vector<std::string> logs;
  core::Log::ReceiverId logReceiver = 0;
};

// Two kinds of failure are told apart. An account whose data cannot be read as a score gives
// neither notice nor message, whereas a missing account or a failed request gives the "No high
// score" notice. The score stays 0 in both.
TEST_F(HighscoreReadingTest, OnlyDataTextsThatDecodeToFourBytesOrMoreGiveAScore) {
  struct Case {
    const char* name;
    TestResponse answer;
    std::vector<std::string> notices;
    std::uint32_t score;
  };
  const std::string found = "High score of your NFT is: 300";
  // "LAE*AA==" has the right length but a character outside the base64 alphabet. "LAEA" is valid
  // base64 but holds only three bytes.
  const std::vector<Case> cases = {
      {"four bytes", Json(AccountAnswer(Account(R"(["LAEAAA==","base64"])"))), {found}, 300},
      {"longer data", Json(AccountAnswer(Account(R"(["LAEAAAcJ","base64"])"))), {found}, 300},
      {"largest score",
       Json(AccountAnswer(Account(R"(["/////w==","base64"])"))),
       {"High score of your NFT is: 4294967295"},
       4294967295u},
      {"three bytes", Json(AccountAnswer(Account(R"(["LAEA","base64"])"))), {}, 0},
      {"not base64", Json(AccountAnswer(Account(R"(["LAE*AA==","base64"])"))), {}, 0},
      {"empty data", Json(AccountAnswer(Account(R"(["","base64"])"))), {}, 0},
      {"no account", Json(AccountAnswer("null")), {"No high score found yet."}, 0},
      {"node error",
       Json(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32005,"message":"Node is behind"}})"),
       {"No high score found yet."},
       0},
      {"HTTP failure", Json("busy", 503), {"No high score found yet."}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.answer);
    // Notices and messages pile up over the whole test, so they are emptied to let each case
    // compare its own exactly.
    runner.notices.clear();
    loaded.clear();
    // A new mint for each case gives a new entry; an entry from the case before would still carry
    // its old score and notices could not be tied to one read.
    HighscoreEntry* entry = Arrive(NftOfMint(chain::Keypair::Generate().PublicKey().ToBase58()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(runner.notices, c.notices);
    EXPECT_EQ(entry->Highscore, c.score);
    EXPECT_TRUE(entry->AccountLoaded);
    // A score of 0 in the table stands for no score found, and then no message may be raised.
    EXPECT_EQ(loaded.size(), c.score ? 1u : 0u);
    if (!loaded.empty()) {
      EXPECT_EQ(loaded.front(), entry) << "the message carries the stored entry";
    }
  }
}

TEST_F(HighscoreReadingTest, ArrivalsAreReadInBatchesOfAHundredWithEachOutcomeInArrivalOrder) {
  service->HighscoreReadWindowSeconds = 1000;  // only a full batch or the end of the load sends
  std::vector<std::shared_ptr<VantryNft>> arrived;
  std::vector<std::string> expected;
  // Every third NFT, at 2, 5, 8 and so on, has no account: 100 of the 150 have a score and 50 have
  // none. Adding i to 1000 gives each score its own value, so a mixed-up order cannot go
  // unnoticed.
  for (std::uint32_t i = 0; i < 150; ++i) {
    auto nft = NftOfMint(chain::Keypair::Generate().PublicKey().ToBase58());
    // The node is asked for score addresses, not mints, so scoreOf must be keyed by the address
    // derived from the mint.
    auto address = HighscoreProgram::ScoreAddress(*chain::PublicKey::FromBase58(nft->MetaplexData.mint));
    if (i % 3 != 2) {
      std::lock_guard<std::mutex> lock(mutex);
      scoreOf[address->address.ToBase58()] = 1000 + i;
    }
    // The missing accounts are expected as 50 separate notices. No NftLoadingStartedMessage is
    // raised here, so they are not reduced to one as in the test for whole loads.
    expected.push_back(i % 3 != 2 ? "High score of your NFT is: " + std::to_string(1000 + i)
                                  : "No high score found yet.");
    arrived.push_back(nft);
  }
  for (auto& nft : arrived) runner.router->RaiseMessage(NftArrivedMessage(nft));
  EXPECT_EQ(multipleReads.size(), 0u) << "nothing is sent before the loop runs";
  // The first 100 arrivals fill a batch. The remaining 50 would wait for the long window, and the
  // end of the load is what sends them.
  runner.router->RaiseMessage(NftLoadingFinishedMessage{});
  ASSERT_TRUE(runner.RunUntil(
      [&] {
        // The lookup needs no null check, because raising the arrivals has already made an entry
        // for each of these mints.
        for (auto& nft : arrived)
          if (!service->GetHighscoreForPubkey(nft->MetaplexData.mint)->AccountLoaded) return false;
        return true;
      },
      10, false));
  ASSERT_EQ(multipleReads.size(), 2u) << "150 arrivals, ⌈150/100⌉ reads";
  EXPECT_EQ(multipleReads[0].size() + multipleReads[1].size(), 150u);
  // A sum of 150 with a larger part of 100 leaves only the split into 100 and 50, without fixing
  // which came first.
  EXPECT_EQ(std::max(multipleReads[0].size(), multipleReads[1].size()), 100u) << "sent together, either may come first";
  // Counts requests of every kind, so it also rules out single reads beside the two batches.
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(runner.notices, expected) << "in arrival order, whichever read the node answered first";
  EXPECT_EQ(loaded.size(), 100u);
  for (std::uint32_t i = 0; i < 150; ++i)
    EXPECT_EQ(service->GetHighscoreForPubkey(arrived[i]->MetaplexData.mint)->Highscore, i % 3 != 2 ? 1000 + i : 0);
}

TEST_F(HighscoreReadingTest, ALoadSaysNoHighScoreOnceHoweverManyOfItsNftsHaveNone) {
  // The second round shows that the suppression ends with its load: the notice must appear again,
  // and once more only once.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    runner.notices.clear();
    // Marks the beginning of a load, within which the notice for missing accounts is given a
    // single time.
    runner.router->RaiseMessage(NftLoadingStartedMessage{});
    std::vector<std::shared_ptr<VantryNft>> arrived;
    for (int i = 0; i < 4; ++i) arrived.push_back(NftOfMint(chain::Keypair::Generate().PublicKey().ToBase58()));
    {
      std::lock_guard<std::mutex> lock(mutex);
      // The last of the four gets the score. Outcomes are handled in arrival order, so once its
      // entry is loaded the three before it have been dealt with, and waiting for it alone is
      // enough.
      scoreOf[HighscoreProgram::ScoreAddress(*chain::PublicKey::FromBase58(arrived[3]->MetaplexData.mint))
                  ->address.ToBase58()] = 7;
    }
    for (auto& nft : arrived) runner.router->RaiseMessage(NftArrivedMessage(nft));
    runner.router->RaiseMessage(NftLoadingFinishedMessage{});
    ASSERT_TRUE(runner.RunUntil(
        [&] { return service->GetHighscoreForPubkey(arrived[3]->MetaplexData.mint)->AccountLoaded; }, 10, false));
    EXPECT_EQ(runner.notices, (std::vector<std::string>{"No high score found yet.", "High score of your NFT is: 7"}))
        << "three without an account, one notice; the next load says it again";
  }
}

TEST_F(HighscoreReadingTest, ASecondArrivalStartsTheSameEntryAfreshUntilItsReadCompletes) {
  Answer(Json(AccountAnswer(Account(R"(["LAEAAA==","base64"])"))));
  auto nft = NftOfMint(chain::Keypair::Generate().PublicKey().ToBase58());
  HighscoreEntry* first = Arrive(nft);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Highscore, 300u);
  // The second arrival resets the entry in place and at once, before any frame runs: the score
  // drops from 300 to 0 and AccountLoaded to false until the new read ends.
  runner.router->RaiseMessage(NftArrivedMessage(nft));
  EXPECT_EQ(service->GetHighscoreForPubkey(nft->MetaplexData.mint), first) << "holders keep seeing the entry";
  EXPECT_EQ(first->Highscore, 0u);
  EXPECT_FALSE(first->AccountLoaded);
  EXPECT_EQ(first->Seed, nft->MetaplexData.mint.substr(0, 8));
  ASSERT_TRUE(runner.RunUntil([&] { return first->AccountLoaded; }, 5, false));
  EXPECT_EQ(first->Highscore, 300u);
  // Each completed read raises its own message, even when the score is the same as before.
  EXPECT_EQ(loaded.size(), 2u);
}

TEST_F(HighscoreReadingTest, LookupsByKeyAndForTheCurrentPlayer) {
  EXPECT_EQ(service->TryGetCurrentHighscore(), nullptr) << "nothing loaded, nobody logged in";
  EXPECT_EQ(service->GetTotalScore(), 0u);
  // The largest possible score is used so that the sum at the end of the test must overflow.
  Answer(Json(AccountAnswer(Account(R"(["/////w==","base64"])"))));
  const std::string mint = chain::Keypair::Generate().PublicKey().ToBase58();
  auto nft = NftOfMint(mint);
  HighscoreEntry* entry = Arrive(nft);
  ASSERT_NE(entry, nullptr);
  // Only the first eight characters of the text count as the key. The bare seed and any longer
  // text that begins with it find the entry, while seven characters or none find nothing.
  EXPECT_EQ(service->GetHighscoreForPubkey(mint.substr(0, 8)), entry);
  EXPECT_EQ(service->GetHighscoreForPubkey(mint.substr(0, 8) + "something else"), entry);
  EXPECT_EQ(service->GetHighscoreForPubkey(mint.substr(0, 7)), nullptr);
  EXPECT_EQ(service->GetHighscoreForPubkey(""), nullptr);
  EXPECT_EQ(service->GetHighscoreForPubkey(chain::Keypair::Generate().PublicKey().ToBase58()), nullptr);

  EXPECT_EQ(service->TryGetCurrentHighscore(), nullptr) << "no selection and no account";
  // The selected NFT alone is enough to determine the current seed; nobody has to be logged in.
  nfts->SelectedNft = nft;
  EXPECT_EQ(service->GetCurrentAccountSeed(), mint.substr(0, 8));
  EXPECT_EQ(service->TryGetCurrentHighscore(), entry);

  // Three scores of 2^32-1 add up modulo 2^32.
  Arrive(NftOfMint(chain::Keypair::Generate().PublicKey().ToBase58()));
  Arrive(NftOfMint(chain::Keypair::Generate().PublicKey().ToBase58()));
  // 3 * 4294967295 is 12884901885, which leaves 4294967293 in 32 bits. The product is formed in 64
  // bits first, so the cast shows the wrap plainly.
  EXPECT_EQ(service->GetTotalScore(), static_cast<std::uint32_t>(3ull * 4294967295ull));
}

TEST_F(HighscoreReadingTest, NoAddressMeansNoRequestAndAMissingEntryFailsWithoutANotice) {
  // This text has more than eight characters and so makes an entry, but its spaces are not base58,
  // so no score address can be derived from it.
  runner.router->RaiseMessage(NftArrivedMessage(NftOfMint("not a base58 key")));
  // The condition is never met, so frames run for the whole time given. A request sent by mistake
  // would have the chance to show up in the count.
  runner.RunUntil([] { return false; }, 0.2, false);
  HighscoreEntry* entry = service->GetHighscoreForPubkey("not a base58 key");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->AccountLoaded);
  EXPECT_TRUE(runner.notices.empty());
  EXPECT_EQ(requests, 0);

  runner.router->RaiseMessage(NftArrivedMessage(NftOfMint("short")));
  EXPECT_EQ(service->GetHighscoreForPubkey("short"), nullptr) << "a mint shorter than a key makes no entry";

  // This NFT never arrived, so the service holds no entry for it. Asking for its data directly
  // must end in an error and leave the player's notices alone.
  auto stranger = NftOfMint(chain::Keypair::Generate().PublicKey().ToBase58());
  auto read = runner.Await(service->GetHighscoreAccountData(stranger), 5);
  EXPECT_FALSE(read.Ok());
  EXPECT_NE(read.Error().find("no highscore entry"), std::string::npos) << read.Error();
  EXPECT_TRUE(runner.notices.empty());
}

// Existence alone decides the result. Whether the account is executable only changes the logged
// text, so the second case still counts as deployed.
TEST_F(HighscoreReadingTest, TheProgramCountsAsDeployedWhenItsAccountExists) {
  struct Case {
    const char* name;
    std::string value;
    bool deployed;
    std::string log;
  };
  const Case cases[] = {
      {"executable", Account(R"(["","base64"])", true), true, "Program is available and executable: True"},
      {"not executable", Account(R"(["","base64"])", false), true, "Program is available and executable: False"},
      {"missing", "null", false, "Program probably not deployed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // programAnswer is read by the node's handler under the same lock.
      std::lock_guard<std::mutex> lock(mutex);
      programAnswer = Json(AccountAnswer(c.value));
    }
    logs.clear();
    // The check takes the client to ask through, here one of its own aimed at the same node; its
    // request names the program's key and so receives programAnswer.
    chain::RpcClient rpc(node.Url("/"));
    EXPECT_EQ(runner.Await(service->CheckIfProgramIsDeployed(rpc), 5), c.deployed);
    // The whole list is compared, so the check must write exactly one log line, and nothing else
    // may log while it runs.
    EXPECT_EQ(logs, std::vector<std::string>{c.log});
  }
}

}  // namespace
}  // namespace vantry
