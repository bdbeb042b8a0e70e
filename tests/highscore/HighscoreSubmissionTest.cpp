// Submitting highscores against the dev node, which plays the highscore program: the whole road from an
// NFT without an account to a created and then updated account, the airdrop before a submission, the
// main-network rule, and the attempts that end without sending anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/DevNodeProcess.h"
#include "../support/SceneRunner.h"
#include "../support/TestFolder.h"
#include "chain/Base64.h"
#include "chain/ComputeBudgetProgram.h"
#include "chain/InGameWallet.h"
#include "chain/Keypair.h"
#include "chain/SystemProgram.h"
#include "chain/Transaction.h"
#include "core/DiskStorage.h"
#include "core/Log.h"
#include "engine/Time.h"
#include "highscore/HighscoreProgram.h"
#include "highscore/HighscoreService.h"
#include "nft/NftService.h"
#include "services/Messages.h"
#include "wallet/TransactionService.h"
#include "wallet/WalletHolderService.h"

namespace vantry {
namespace {

using testing::DevNodeProcess;
using testing::SceneRunner;
using Outcome = HighscoreSubmission::Outcome;

// Besides being the fee of a one-signature transaction, this is the unit of the service's balance
// estimate: the tests expect it to ask for 100 of these, 500000 lamports, plus the rent while the
// score account does not exist yet.
constexpr std::uint64_t LamportsPerSignature = 5000;
constexpr std::uint64_t ProgramFee = 1000000;  // what the dev node's highscore program charges per write

// Fast commitment so a submission is confirmed within a few frames.
std::vector<std::string> FastNode() { return {"--confirm-ms", "50", "--finalize-ms", "150"}; }

// A test starts a node and hands it to BuildAndLogIn, which fills the service pointers and the
// player's key. SubmitForANewNft then runs one submission, and the other helpers read its traces
// from the notices, the logs and the node. The node is a local of the test body, so it is gone
// before TearDown, while the runner and the RPC client live until the fixture is destroyed.
class HighscoreSubmissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = vantry::testing::FreshTestFolder("vantry-highscore");
    // The storage needs the folder's path, which is known only now; hence the optional.
    files.emplace(dir);
    logReceiver = core::Log::AddReceiver([this](const std::string& text, const std::string&, core::LogLevel level) {
      logs.push_back(text);
      // A warning is kept in both lists: logs holds the whole sequence, while warnings lets a test
      // count the warnings alone.
      if (level == core::LogLevel::Warning) warnings.push_back(text);
    });
  }
  void TearDown() override {
    // The receiver captures this fixture. The log lists are declared after the runner and so are
    // destroyed before it; a receiver still registered then would append to dead vectors if
    // anything logged while the scene goes down.
    core::Log::RemoveReceiver(logReceiver);
    std::filesystem::remove_all(dir);
  }

  // The four services on a fresh scene, logged in with the in-app wallet (funded by the login's airdrop).
  void BuildAndLogIn(DevNodeProcess& node, chain::Cluster cluster = chain::Cluster::Development) {
    // Returns void because the ASSERT macros need it, and a failed one leaves this method, not the
    // calling test. Some tests call it once per case with a new node, so everything a previous
    // round left behind is reset here.
    balanceChanged = 0;
    highscoresLoaded = 0;
    // Replacing the runner destroys the previous round's scene and the services in it, so the four
    // raw pointers are assigned again below before anything uses them.
    runner = std::make_unique<SceneRunner>();
    rpc = std::make_shared<chain::RpcClient>(node.Rpc());
    auto& services = runner->scene.CreateObject("Services");
    holder = &runner->scene.CreateObject("WalletHolderService", &services).AddComponent<WalletHolderService>();
    transactions = &runner->scene.CreateObject("TransactionService", &services).AddComponent<TransactionService>();
    nfts = &runner->scene.CreateObject("NftService", &services).AddComponent<NftService>();
    highscores = &runner->scene.CreateObject("HighscoreService", &services).AddComponent<HighscoreService>();
    // The wallet and the fee receiver are set before the scene starts and before the login, so no
    // step runs with the defaults.
    holder->InGameWallet =
        std::make_shared<chain::InGameWallet>(rpc, cluster, *files, "wallet.json", chain::KeystoreCost::Minimal());
    highscores->HighscoreSubmitFeePubkey = feeReceiver;
    runner->Start();
    // Both counters are hooked up before the login, because the wait below relies on seeing the
    // balance message of the login's airdrop.
    runner->router->AddHandler(
        Handler<SolBalanceChangedMessage>::From([this](const SolBalanceChangedMessage&) { ++balanceChanged; }));
    runner->router->AddHandler(
        Handler<NewHighscoreLoadedMessage>::From([this](const NewHighscoreLoadedMessage&) { ++highscoresLoaded; }));
    auto account = runner->Await(holder->Login(true));
    ASSERT_TRUE(account) << account.Error();
    player = account->PublicKey;
    ASSERT_TRUE(runner->RunUntil([&] { return balanceChanged == 1; }, 20)) << "the login's airdrop is final";
    // Its polling run ends after one more pause.
    ASSERT_TRUE(runner->RunUntil([&] { return runner->scene.RoutineCount() == 0; }, 5, false));
    // From here a test counts just what its own submission causes. That works because the login's
    // routines have ended by now and can no longer add a message, a notice or a log line.
    balanceChanged = 0;
    runner->notices.clear();
    logs.clear();
    warnings.clear();
  }

  // A failed read records a test failure and returns 0. EXPECT is used because ASSERT cannot
  // return from a method with a value; the same goes for Rent and ScoreAccount.
  std::uint64_t Balance(const chain::PublicKey& key) {
    auto b = runner->Await(rpc->GetBalance(key));
    EXPECT_TRUE(b) << b.reason;
    return b ? b.result->value.value : 0;
  }
  std::uint64_t Rent() {
    // The score account holds 4 bytes, one 32-bit score, and the rent depends on that size.
    auto rent = runner->Await(rpc->GetMinimumBalanceForRentExemption(4));
    EXPECT_TRUE(rent) << rent.reason;
    return rent ? rent.result->value : 0;
  }
  // Empty when the account does not exist, and also when the read fails, though that is recorded
  // as a failure too. The mint must be a valid Base58 key, since the parsed key is dereferenced
  // unchecked.
  std::optional<chain::AccountInfo> ScoreAccount(const std::string& mint) {
    auto address = HighscoreProgram::ScoreAddress(*chain::PublicKey::FromBase58(mint));
    auto info = runner->Await(rpc->GetAccountInfo(address.Value().address, chain::Commitment::Confirmed));
    EXPECT_TRUE(info) << info.reason;
    return info ? info.result->value : std::nullopt;
  }
  // Sets the wallet's lamports directly (0 empties it).
  void SetLamports(DevNodeProcess& node, std::uint64_t lamports) {
    // The whole account is replaced, not topped up: it gets exactly this balance, no data, and the
    // system program as owner, as an ordinary wallet has.
    node.AdminCall("POST", "/admin/account",
                   R"({"address":")" + player.ToBase58() + R"(","lamports":)" + std::to_string(lamports) +
                       R"(,"data":"","owner":"11111111111111111111111111111111","executable":false})");
  }
  // Announces an NFT with `mint` (a fresh one by default), as the NFT service would, and submits `score`
  // for it, expecting the attempt to end in `expected`; the mint.
  std::string SubmitForANewNft(std::uint32_t score, Outcome expected, std::string mint = {}) {
    NftMetadata metadata;
    metadata.mint = mint.empty() ? chain::Keypair::Generate().PublicKey().ToBase58() : mint;
    auto nft = std::make_shared<VantryNft>(std::move(metadata));
    runner->router->RaiseMessage(NftArrivedMessage(nft));
    submission = runner->Await(highscores->SafeHighScore(nft, score));
    // Outcomes are compared by name, so that a mismatch prints words instead of numbers.
    EXPECT_EQ(OutcomeName(submission.outcome), std::string(OutcomeName(expected))) << submission.reason;
    // A signature must be present exactly when the outcome is Sent. Sent means handed over, not
    // landed: the expiry case below also ends in Sent.
    EXPECT_EQ(submission.signature.has_value(), expected == Outcome::Sent);
    if (submission.signature) {
      // SignatureFromNotice takes the first matching notice, so a test that submits twice in one
      // scene has to clear the notices in between.
      EXPECT_EQ(submission.signature->ToBase58(), SignatureFromNotice());
    }
    return nft->MetaplexData.mint;
  }
  bool Logged(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }
  std::size_t NoticesStartingWith(const std::string& prefix) const {
    std::size_t n = 0;
    // Searching backwards from position 0 can match at the start only, which makes this a
    // starts-with test; its true or false is added as 1 or 0.
    for (auto& s : runner->notices) n += s.rfind(prefix, 0) == 0;
    return n;
  }
  // The signature from the notice "Signed via BaseWallet: <signature> checking signature now. ".
  std::string SignatureFromNotice() const {
    const std::string prefix = "Signed via BaseWallet: ", suffix = " checking signature now. ";
    // The length test comes first: it keeps prefix and suffix from overlapping and requires at
    // least one character between them. Without such a notice the result is the empty string.
    for (auto& s : runner->notices)
      if (s.rfind(prefix, 0) == 0 && s.size() > prefix.size() + suffix.size() &&
          s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
        return s.substr(prefix.size(), s.size() - prefix.size() - suffix.size());
    return "";
  }
  // getTransaction's answer for `signature` (confirmed, base64), or null.
  nlohmann::json LandedRecord(DevNodeProcess& node, const std::string& signature) {
    int status = 0;
    const std::string body =
        DevNodeProcess::HttpCall(node.Rpc(), "POST", "/",
                                 R"({"jsonrpc":"2.0","id":1,"method":"getTransaction","params":[")" + signature +
                                     R"(",{"encoding":"base64","commitment":"confirmed"}]})",
                                 status);
    // Parsing without exceptions turns a broken body into a discarded value. The key is checked
    // before it is read because indexing a constant JSON object with a missing key is undefined.
    const auto answer = nlohmann::json::parse(body, nullptr, false);
    return answer.is_discarded() || !answer.contains("result") ? nlohmann::json() : answer["result"];
  }
  // The transaction `signature` as the node stored it (confirmed).
  std::optional<chain::Transaction> LandedTransaction(DevNodeProcess& node, const std::string& signature) {
    const nlohmann::json record = LandedRecord(node, signature);
    if (record.is_null()) return std::nullopt;
    // With base64 encoding the transaction is a pair of the data and the encoding's name, so
    // element 0 holds the bytes.
    auto wire = chain::Base64::Decode(record["transaction"][0].get<std::string>());
    if (!wire) return std::nullopt;
    auto parsed = chain::Transaction::Parse(*wire);
    if (!parsed) return std::nullopt;
    return std::move(parsed).Value();
  }
  // Checks the landed write's program, accounts in order and data.
  void ExpectLandedWrite(DevNodeProcess& node, const std::string& mint, const std::string& dataHex) {
    const std::string signature = SignatureFromNotice();
    ASSERT_FALSE(signature.empty());
    auto landed = LandedTransaction(node, signature);
    ASSERT_TRUE(landed) << "getTransaction " << signature;
    const chain::Message& message = landed->Message();
    ASSERT_EQ(message.instructions.size(), 1u) << "the write is the only instruction";
    const chain::CompiledInstruction& write = message.instructions.front();
    // An instruction names its program and accounts by index into the message's key table, so they
    // are resolved through accountKeys before they are compared.
    EXPECT_EQ(message.accountKeys[write.programIdIndex], HighscoreService::HighscoreProgramPublicKey);
    EXPECT_EQ(core::ToHex(write.data), dataHex);
    auto address = HighscoreProgram::ScoreAddress(*chain::PublicKey::FromBase58(mint));
    // The order is part of the program's interface: score account, player, fee receiver, system
    // program, mint. Swapping two of them fails here even though the same keys are present.
    const std::vector<chain::PublicKey> expected = {address.Value().address, player, feeReceiver,
                                                    chain::SystemProgram::Id, *chain::PublicKey::FromBase58(mint)};
    ASSERT_EQ(write.accountIndices.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(message.accountKeys[write.accountIndices[i]], expected[i]) << i;
    EXPECT_EQ(message.FeePayer(), player);
  }

  std::filesystem::path dir;
  std::optional<core::DiskStorage> files;
  std::unique_ptr<SceneRunner> runner;
  std::shared_ptr<chain::RpcClient> rpc;
  // The scene in runner owns these four services; the pointers are valid only until runner is
  // replaced or destroyed.
  WalletHolderService* holder = nullptr;
  TransactionService* transactions = nullptr;
  NftService* nfts = nullptr;
  HighscoreService* highscores = nullptr;
  chain::PublicKey player;
  // A new key for every test, so its balance starts at zero and can be compared with the exact
  // fees paid in.
  const chain::PublicKey feeReceiver = chain::Keypair::Generate().PublicKey();
  HighscoreSubmission submission;  // the last SubmitForANewNft's
  // Both counters are raised by the message handlers from BuildAndLogIn, and so stay at 0 in a
  // test that builds its own scene.
  int balanceChanged = 0;
  int highscoresLoaded = 0;
  std::vector<std::string> logs, warnings;
  core::Log::ReceiverId logReceiver = 0;
};

// Without an NFT or a login, or for a compressed NFT, the attempt ends at once, before any request.
TEST_F(HighscoreSubmissionTest, WithoutAnNftOrALoginTheAttemptEndsBeforeAnyRequest) {
  // Builds a smaller scene by hand, with no node, wallet or transaction service, so an attempt
  // that got past the first checks would find nothing to send with.
  runner = std::make_unique<SceneRunner>();
  auto& services = runner->scene.CreateObject("Services");
  runner->scene.CreateObject("WalletHolderService", &services).AddComponent<WalletHolderService>();
  highscores = &runner->scene.CreateObject("HighscoreService", &services).AddComponent<HighscoreService>();
  runner->Start();
  NftMetadata metadata;
  metadata.mint = chain::Keypair::Generate().PublicKey().ToBase58();
  // This one copies the metadata and the next one moves it, so the order matters. Both NFTs have
  // the same mint and differ in the Compressed flag alone.
  const auto nft = std::make_shared<VantryNft>(metadata);
  auto compressed = std::make_shared<VantryNft>(std::move(metadata));
  compressed->Compressed = true;
  // No wallet is logged in for any of these cases, yet the compressed NFT must end in NotScorable
  // and not in NoWallet: that check has to come before the one for the wallet.
  const struct {
    std::shared_ptr<const VantryNft> nft;
    Outcome outcome;
    bool untold;
  } cases[] = {
      {nullptr, Outcome::NoNft, true}, {nft, Outcome::NoWallet, true}, {compressed, Outcome::NotScorable, false}};
  for (const auto& c : cases) {
    const HighscoreSubmission done = runner->Await(highscores->SafeHighScore(c.nft, 300));
    EXPECT_EQ(OutcomeName(done.outcome), std::string(OutcomeName(c.outcome)));
    EXPECT_EQ(done.Untold(), c.untold) << "whether a notice has told it, or the caller logs the reason";
    EXPECT_FALSE(done.reason.empty());
  }
  EXPECT_EQ(runner->notices, (std::vector<std::string>{VantryNft::CompressedNotScorable}))
      << "only the compressed NFT's refusal is said";
}

// The player without NFTs keeps a highscore through the dummy NFT, whose mint is the wallet's key.
TEST_F(HighscoreSubmissionTest, FirstWriteCreatesTheAccountWithRentAndTheSecondUpdatesItWithout) {
  DevNodeProcess node(FastNode());
  BuildAndLogIn(node);
  // The wallet owns no NFT, so the load is expected to leave one entry in the list, the dummy.
  runner->Await(nfts->RequestNftsFromPublicKey(player.ToBase58(), false));
  ASSERT_EQ(nfts->MetaPlexNFts.size(), 1u);
  const std::shared_ptr<VantryNft> dummy = nfts->MetaPlexNFts.front();
  const std::string mint = dummy->MetaplexData.mint;
  ASSERT_EQ(mint, player.ToBase58());
  // The same entry is watched through both writes below, so the service has to update it in place
  // and not replace it.
  HighscoreEntry* entry = highscores->TryGetCurrentHighscore();
  ASSERT_NE(entry, nullptr) << "no NFT selected: the wallet's key finds the dummy's entry";
  // A missing account still counts as loaded, with a score of 0. The player gets a notice, but no
  // loaded message is raised, so the counter can wait for the first real score.
  ASSERT_TRUE(runner->RunUntil([&] { return entry->AccountLoaded; }, 5));
  EXPECT_EQ(entry->Highscore, 0u);
  EXPECT_EQ(runner->Count("No high score found yet."), 1u);
  EXPECT_EQ(highscoresLoaded, 0);

  const std::uint64_t rent = Rent();
  const std::uint64_t before = Balance(player);
  runner->notices.clear();
  auto first = runner->Await(highscores->SafeHighScore(dummy, 300));
  ASSERT_TRUE(first.Sent()) << OutcomeName(first.outcome) << ": " << first.reason;
  // The key in this line is the wallet's, which equals the mint for the dummy alone. The estimate
  // is 500000 lamports plus rent because the score account has yet to be created.
  EXPECT_TRUE(Logged("Pubkey: " + mint + " - SolAmount = " + std::to_string(before) +
                     " needed for account: " + std::to_string(LamportsPerSignature * 100 + rent)));
  EXPECT_EQ(runner->Count("Sending transaction using: InGameWallet"), 1u);
  ASSERT_FALSE(SignatureFromNotice().empty()) << ::testing::PrintToString(runner->notices);
  ASSERT_TRUE(first.signature);
  EXPECT_EQ(first.signature->ToBase58(), SignatureFromNotice());
  ASSERT_TRUE(runner->RunUntil([&] { return highscoresLoaded == 1; }, 10)) << "read again once confirmed";
  // A condition that is never true just runs frames for a while, so that a second read or message
  // would show up in the counts below.
  runner->RunUntil([] { return false; }, 0.5);
  EXPECT_EQ(entry->Highscore, 300u);
  EXPECT_EQ(highscoresLoaded, 1);
  EXPECT_EQ(runner->Count("High score of your NFT is: 300"), 1u);
  EXPECT_EQ(balanceChanged, 1);
  EXPECT_TRUE(runner->RunUntil([&] { return runner->scene.RoutineCount() == 0; }, 5, false)) << "the polling ends";
  auto address = HighscoreProgram::ScoreAddress(player).Value();
  // The data is 02, the score as four little-endian bytes, the address bump, and a final byte that
  // is 01 when the account must be created. For 300, which is 0x12c, the score bytes are 2c 01 00
  // 00.
  ExpectLandedWrite(node, mint, "022c010000" + core::ToHex(std::vector<std::uint8_t>{address.bump}) + "01");
  auto stored = ScoreAccount(mint);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->data.at(0), "LAEAAA==");
  // The actual cost is one signature, the rent and the program's fee, not the 100 signatures of
  // the estimate.
  EXPECT_EQ(Balance(player), before - LamportsPerSignature - rent - ProgramFee);
  EXPECT_EQ(Balance(feeReceiver), ProgramFee);

  const std::uint64_t middle = Balance(player);
  // Both lists are emptied so that the signature and the log line found below belong to the second
  // write.
  runner->notices.clear();
  logs.clear();
  auto second = runner->Await(highscores->SafeHighScore(dummy, 450));
  ASSERT_TRUE(second.Sent()) << OutcomeName(second.outcome) << ": " << second.reason;
  EXPECT_TRUE(Logged("Pubkey: " + mint + " - SolAmount = " + std::to_string(middle) +
                     " needed for account: " + std::to_string(LamportsPerSignature * 100)));
  ASSERT_TRUE(runner->RunUntil([&] { return entry->Highscore == 450; }, 10));
  // 450 is 0x1c2, hence c2 01 00 00; the bump is unchanged, and the last byte is 00 because the
  // account exists by now.
  ExpectLandedWrite(node, mint, "02c2010000" + core::ToHex(std::vector<std::uint8_t>{address.bump}) + "00");
  EXPECT_EQ(Balance(player), middle - LamportsPerSignature - ProgramFee) << "no rent the second time";
  // The total is 450 and not 750, as the second write replaces the score of the same entry.
  EXPECT_EQ(highscores->GetTotalScore(), 450u);
}

// An empty wallet off the main network: one airdrop of 1 SOL first; what happens next depends on the node.
TEST_F(HighscoreSubmissionTest, EmptyWalletIsToppedUpOnceOrTheAttemptEndsWithoutSending) {
  struct Case {
    const char* name;
    std::string fault;  // an admin fault rule, or empty
    bool emptyWallet;
    std::string notice;     // expected notice, or empty
    std::string logPrefix;  // expected log line start, or empty
    Outcome outcome;
    std::string mint = {};  // the NFT's mint, a fresh key when empty
  };
  // A rent of 5000000000 lamports is five times the airdrop, so the wallet stays short even after
  // it has been topped up.
  const std::string tooMuchRent =
      R"({"method":"getMinimumBalanceForRentExemption","httpStatus":200,"body":"{\"jsonrpc\":\"2.0\",\"id\":null,\"result\":5000000000}"})";
  // Every account read answers "no account", the program's included.
  const std::string noAccounts =
      R"({"method":"getAccountInfo","httpStatus":200,"body":"{\"jsonrpc\":\"2.0\",\"id\":null,\"result\":{\"context\":{\"slot\":1},\"value\":null}}"})";
  const std::vector<Case> cases = {
      {"airdrop, then sent", "", true, "", "", Outcome::Sent},
      {"airdrop refused", R"({"method":"requestAirdrop","error":{"code":-32603,"message":"airdrop limit"}})", true,
       "Air drop request failed. Are connected to the internet?", "", Outcome::AirdropFailed},
      {"still too low after the airdrop", tooMuchRent, true, "", "Request airdrop: ", Outcome::NotEnoughSol},
      {"no blockhash", R"({"method":"getLatestBlockhash","httpStatus":500})", false,
       "Block hash null. Connected to internet?", "", Outcome::NoBlockhash},
      {"program missing", noAccounts, false, "", "Program probably not deployed: ", Outcome::ProgramMissing},
      {"balance unreadable", R"({"method":"getBalance","httpStatus":500})", false, "", "", Outcome::BalanceUnknown},
      {"mint is not a key", "", false, "", "", Outcome::NoScoreAddress, "not-a-base58-key-0OIl"},
  };
  // A new node for each case, because balances and fault rules stay in a node once set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevNodeProcess node(FastNode());
    BuildAndLogIn(node);
    // The wallet is emptied and the fault installed after the login, which needs a working airdrop
    // and balance reads of its own.
    if (c.emptyWallet) SetLamports(node, 0);
    if (!c.fault.empty()) node.AdminCall("POST", "/admin/fault", c.fault);
    const bool sent = c.outcome == Outcome::Sent;
    const std::string mint = SubmitForANewNft(300, c.outcome, c.mint);
    if (!c.notice.empty()) {
      EXPECT_EQ(runner->Count(c.notice), 1u) << ::testing::PrintToString(runner->notices);
    }
    if (!c.logPrefix.empty()) {
      std::size_t found = 0;
      for (auto& line : logs) found += line.rfind(c.logPrefix, 0) == 0;
      EXPECT_EQ(found, 1u) << ::testing::PrintToString(logs);
    }
    EXPECT_EQ(runner->Count("Sending transaction using: InGameWallet"), sent ? 1u : 0u);
    if (sent) {
      // The score shows up here only after the write is confirmed and the account has been read
      // again, so the balance below is the final one.
      ASSERT_TRUE(runner->RunUntil([&] { return highscores->GetHighscoreForPubkey(mint)->Highscore == 300; }, 10));
      // 1 SOL from exactly one airdrop, less one signature, the rent and the program's fee.
      EXPECT_EQ(Balance(player), 1000000000u - LamportsPerSignature - Rent() - ProgramFee);
    } else {
      runner->RunUntil([] { return false; }, 0.3);
      // The faults must go before the account is read: the rule that answers "no account" would
      // otherwise make the next check pass whatever had been written.
      node.AdminCall("POST", "/admin/faults/clear");
      // The malformed mint has no score address to look up, so that case is left out.
      if (c.mint.empty()) {
        EXPECT_FALSE(ScoreAccount(mint)) << "nothing was written";
      }
    }
    // The log prefix picks out the case with the raised rent. Its balance is exactly the airdrop,
    // so nothing was spent.
    if (c.logPrefix == "Request airdrop: ") {
      EXPECT_EQ(Balance(player), 1000000000u) << "the airdrop arrived, but the estimate asks for more";
      EXPECT_TRUE(logs.back().find(" Are you connected to the internet or on mainnet?") != std::string::npos);
    }
  }
}

// The low balance does not end the attempt on this cluster: the player gets a notice, the
// transaction goes out, and the refusal comes from the node. This is why the outcome is
// SendRefused and not NotEnoughSol.
TEST_F(HighscoreSubmissionTest, OnTheMainNetworkALowBalanceIsToldAndTheTransactionIsSentAnyway) {
  DevNodeProcess node(FastNode());
  BuildAndLogIn(node, chain::Cluster::Main);
  // 100000 lamports pay for a signature but not for the program's fee of 1000000, so the write
  // cannot succeed.
  SetLamports(node, 100000);
  SubmitForANewNft(300, Outcome::SendRefused);
  EXPECT_EQ(runner->Count("You dont have enough sol to pay for account creation. Need at least: " +
                          std::to_string(LamportsPerSignature * 100 + Rent()) + " "),
            1u)
      << ::testing::PrintToString(runner->notices);
  EXPECT_EQ(runner->Count("Sending transaction using: InGameWallet"), 1u);
  EXPECT_EQ(NoticesStartingWith("There was an error: "), 1u) << "the node's preflight refuses it";
  EXPECT_EQ(Balance(player), 100000u) << "no airdrop on the main network, and a refused send costs nothing";
  EXPECT_EQ(runner->scene.RoutineCount(), 0u);
}

// Transactions that land: a send the node never answered is followed and sent again (and lands once); a
// paused game still follows its transaction; one that cannot land any more ends in the expiry notice.
TEST_F(HighscoreSubmissionTest, SentAgainUntilItLandsOrExpiresWhetherOrNotTheGameIsPaused) {
  {
    // Several times: libcurl asks again on a fresh connection when one dies unanswered.
    SCOPED_TRACE("the first send is dropped");
    DevNodeProcess node(FastNode());
    BuildAndLogIn(node);
    const std::uint64_t before = Balance(player), rent = Rent();
    // The rule is used up after six requests, so a later send gets through. Balance and rent are
    // read before it is installed.
    node.AdminCall("POST", "/admin/fault", R"({"method":"sendTransaction","drop":true,"times":6})");
    // The outcome is Sent although no answer came, because the transaction may still land; the
    // polling decides that.
    const std::string mint = SubmitForANewNft(300, Outcome::Sent);
    ASSERT_TRUE(runner->RunUntil([&] { return highscoresLoaded == 1; }, 15))
        << ::testing::PrintToString(runner->notices);
    EXPECT_EQ(highscores->GetHighscoreForPubkey(mint)->Highscore, 300u);
    // However often it was sent, the fee, the rent and the program's charge are taken a single
    // time.
    EXPECT_EQ(Balance(player), before - LamportsPerSignature - rent - ProgramFee) << "landed once";
    EXPECT_EQ(warnings.size(), 1u) << "the unanswered send: " << ::testing::PrintToString(warnings);
  }
  {
    SCOPED_TRACE("paused");
    DevNodeProcess node(FastNode());
    BuildAndLogIn(node);
    // The time scale is global, so it is set after the login and has to go back to 1 at the end of
    // this block.
    engine::Time::SetTimeScale(0);
    const std::string mint = SubmitForANewNft(300, Outcome::Sent);
    // EXPECT and not ASSERT: leaving the test here would skip the reset below and keep time
    // stopped for the tests that follow.
    EXPECT_TRUE(runner->RunUntil([&] { return highscoresLoaded == 1; }, 15))
        << ::testing::PrintToString(runner->notices);
    EXPECT_EQ(highscores->GetHighscoreForPubkey(mint)->Highscore, 300u);
    engine::Time::SetTimeScale(1);
  }
  {
    SCOPED_TRACE("expired");
    // Short-lived blockhashes; every send is taken and dropped, as by a congested leader.
    std::vector<std::string> flags = FastNode();
    flags.insert(flags.end(), {"--slot-ms", "20", "--blockhash-life", "30"});
    DevNodeProcess node(flags);
    BuildAndLogIn(node);
    const std::uint64_t before = Balance(player);
    // The fault reports success with this made-up signature and never runs the transaction, so to
    // the sender it looks accepted.
    const std::string anySignature(64, '1');
    node.AdminCall(
        "POST", "/admin/fault",
        R"({"method":"sendTransaction","httpStatus":200,"body":"{\"jsonrpc\":\"2.0\",\"id\":null,\"result\":\")" +
            anySignature + R"(\"}"})");
    const std::string mint = SubmitForANewNft(300, Outcome::Sent);
    // The expiry notice must come once, from the polling, after the submission itself has already
    // returned Sent.
    EXPECT_TRUE(runner->RunUntil(
        [&] { return runner->Count("The transaction expired before it landed; nothing was spent.") == 1; }, 20))
        << ::testing::PrintToString(runner->notices);
    EXPECT_GE(NoticesStartingWith("Signature is not yet processed. Try: "), 1u);
    node.AdminCall("POST", "/admin/faults/clear");
    EXPECT_EQ(Balance(player), before) << "nothing was spent";
    EXPECT_FALSE(ScoreAccount(mint));
    EXPECT_TRUE(runner->RunUntil([&] { return runner->scene.RoutineCount() == 0; }, 3, false)) << "the polling ended";
  }
}

// With priority fees on, the write carries a compute-unit limit from the simulation (plus the margin) and
// a price, fixed or the recent price paid for its accounts (capped); the fee the player is shown is the
// fee the node charges, and the balance check counts it.
TEST_F(HighscoreSubmissionTest, WithPriorityFeesTheWriteCarriesALimitAndPriceAndTheFeeShownIsTheFeeCharged) {
  using Mode = chain::PriorityFeeSettings::Mode;
  DevNodeProcess node(FastNode());
  BuildAndLogIn(node);
  chain::WalletBase& wallet = *holder->InGameWallet;
  // The order of the cases matters: both automatic ones take their price from what earlier writes
  // paid. Changing the first price also changes what the second expects.
  const struct {
    const char* name;
    Mode mode;
    std::uint64_t fixedPrice, cap;
    std::uint64_t expectedPrice;
  } cases[] = {
      {"fixed", Mode::Fixed, 7000, 1000000, 7000},
      // The last write paid 7000 for the player's account; the highest recent price is what it paid.
      {"auto", Mode::Auto, 0, 1000000, 7000},
      {"auto, capped", Mode::Auto, 0, 3000, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chain::PriorityFeeSettings fees;
    fees.mode = c.mode;
    fees.microLamportsPerUnit = c.fixedPrice;
    // Percentile 100 picks the highest recent price, so older and cheaper writes do not lower the
    // expected value.
    fees.percentile = 100;
    fees.capMicroLamportsPerUnit = c.cap;
    wallet.SetPriorityFees(fees);
    runner->notices.clear();
    logs.clear();
    const std::uint64_t before = Balance(player), rent = Rent();
    // A new mint in each round, so every write creates an account and pays the rent again.
    const std::string mint = SubmitForANewNft(300, Outcome::Sent);
    const std::string signature = SignatureFromNotice();
    // The signature is announced before the transaction lands, so its record is polled for until
    // it exists.
    ASSERT_TRUE(runner->RunUntil([&] { return !LandedRecord(node, signature).is_null(); }, 10));
    const nlohmann::json record = LandedRecord(node, signature);
    auto landed = LandedTransaction(node, signature);
    ASSERT_TRUE(landed);
    const chain::Message& message = landed->Message();
    ASSERT_EQ(message.instructions.size(), 3u) << "limit, price, then the write";
    for (std::size_t i = 0; i < 2; ++i)
      EXPECT_EQ(message.accountKeys[message.instructions[i].programIdIndex], chain::ComputeBudgetProgram::Id);
    EXPECT_EQ(message.accountKeys[message.instructions[2].programIdIndex], HighscoreService::HighscoreProgramPublicKey);
    // Each of these starts with a byte for the kind, 2 for the limit and 3 for the price, followed
    // by a little-endian number: 4 bytes for the limit, 8 for the price.
    const core::Bytes& limitData = message.instructions[0].data;
    const core::Bytes& priceData = message.instructions[1].data;
    ASSERT_EQ(limitData.size(), 5u);
    ASSERT_EQ(priceData.size(), 9u);
    EXPECT_EQ(limitData[0], 2);
    EXPECT_EQ(priceData[0], 3);
    std::uint32_t limit = 0;
    std::uint64_t price = 0;
    // Goes from the last byte to the first, shifting as it goes. A price of 7000 is stored as 58
    // 1b and then zeros: 0x1b is taken in first, then 0x58, giving 0x1b58.
    for (int i = 3; i >= 0; --i) limit = limit << 8 | limitData[1 + i];
    for (int i = 7; i >= 0; --i) price = price << 8 | priceData[1 + i];
    EXPECT_EQ(price, c.expectedPrice);
    const std::uint64_t used = record["meta"]["computeUnitsConsumed"].get<std::uint64_t>();
    EXPECT_GE(limit, used) << "room for what it used";
    // With 1000 units used, the limit may be at most 1101; the extra 1 leaves room for rounding.
    EXPECT_LE(limit, used + used / 10 + 1) << "the simulation's units plus a tenth";

    // The price is in millionths of a lamport, and the product is rounded up. At 7000, a limit of
    // 20000 costs 140 lamports and 20001 costs 141.
    const std::uint64_t priority = (price * limit + 999999) / 1000000;
    const std::uint64_t charged = record["meta"]["fee"].get<std::uint64_t>();
    EXPECT_EQ(charged, LamportsPerSignature + priority);
    // The space after the number keeps a fee of 14 from matching a notice that says 140.
    EXPECT_EQ(NoticesStartingWith("Network fee: " + std::to_string(charged) + " lamports, with a priority fee of " +
                                  std::to_string(priority) + " "),
              1u)
        << ::testing::PrintToString(runner->notices);
    // The priority fee is added once to the estimate, on top of the 100 signature fees and the
    // rent.
    EXPECT_TRUE(Logged("Pubkey: " + player.ToBase58() + " - SolAmount = " + std::to_string(before) +
                       " needed for account: " + std::to_string(LamportsPerSignature * 100 + rent + priority)))
        << ::testing::PrintToString(logs);
    ASSERT_TRUE(runner->RunUntil([&] { return highscores->GetHighscoreForPubkey(mint)->Highscore == 300; }, 10));
    EXPECT_EQ(Balance(player), before - charged - rent - ProgramFee);
  }
}

// A public cluster has no default highscore program or fee receiver: the submission says so and sends
// nothing, and without a program no score is read either.
TEST_F(HighscoreSubmissionTest, WithoutAProgramOrFeeReceiverNothingIsSentAndThePlayerIsTold) {
  DevNodeProcess node(FastNode());
  BuildAndLogIn(node, chain::Cluster::Main);
  const std::uint64_t before = Balance(player);
  const struct {
    bool program, receiver;
    const char* notice;
  } cases[] = {
      {false, true, "Highscores cannot be saved on this cluster: no highscore-program is set."},
      {true, false, "Highscores cannot be saved on this cluster: no highscore-fee-receiver is set."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    // One scene serves both rounds, so both settings are cleared first and just the one under test
    // is left out.
    highscores->ProgramPublicKey.reset();
    if (c.program) highscores->ProgramPublicKey = HighscoreService::HighscoreProgramPublicKey;
    highscores->HighscoreSubmitFeePubkey.reset();
    if (c.receiver) highscores->HighscoreSubmitFeePubkey = feeReceiver;
    runner->notices.clear();
    SubmitForANewNft(300, Outcome::NotConfigured);
    EXPECT_EQ(runner->Count(c.notice), 1u) << ::testing::PrintToString(runner->notices);
    EXPECT_EQ(runner->Count("Sending transaction using: InGameWallet"), 0u);
    EXPECT_EQ(Balance(player), before);
    // The NFT's arrival reads its score from the program, when there is one.
    runner->RunUntil([] { return false; }, 0.5);
    // With a program set, the arrival finds no account and says so, although the submission was
    // turned down. Without one there is nothing to read, hence no notice.
    EXPECT_EQ(runner->Count("No high score found yet."), c.program ? 1u : 0u);
  }
}

// The fault answers the send with an error, and the test follows that text to the submission's
// reason, the player's notice and the log.
TEST_F(HighscoreSubmissionTest, ARefusedSendIsToldWithReasonAndRawAnswerAndNothingIsPolled) {
  DevNodeProcess node(FastNode());
  BuildAndLogIn(node);
  node.AdminCall(
      "POST", "/admin/fault",
      R"({"method":"sendTransaction","error":{"code":-32002,"message":"Transaction simulation failed: Blockhash not found","data":{"err":"BlockhashNotFound","logs":[]}}})");
  SubmitForANewNft(300, Outcome::SendRefused);
  EXPECT_NE(submission.reason.find("Blockhash not found"), std::string::npos) << submission.reason;
  ASSERT_EQ(NoticesStartingWith("There was an error: "), 1u) << ::testing::PrintToString(runner->notices);
  std::string error;
  // The count above has been asserted to be 1, so this loop finds exactly that notice.
  for (auto& s : runner->notices)
    if (s.rfind("There was an error: ", 0) == 0) error = s;
  EXPECT_NE(error.find("Blockhash not found"), std::string::npos) << error;
  EXPECT_NE(error.find(R"("code":-32002)"), std::string::npos) << "the raw answer follows the reason: " << error;
  EXPECT_EQ(error.back(), ' ');
  // The log gets the same text as the player, in a single warning.
  EXPECT_EQ(warnings, std::vector<std::string>{error});
  EXPECT_EQ(NoticesStartingWith("Signed via BaseWallet: "), 0u);
  // Runs on for a moment, so that polling started by mistake would have time to appear.
  runner->RunUntil([] { return false; }, 0.5);
  EXPECT_EQ(runner->scene.RoutineCount(), 0u) << "no signature polling";
  EXPECT_EQ(balanceChanged, 0);
}

}  // namespace
}  // namespace vantry
