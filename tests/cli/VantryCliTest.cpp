// Runs the built vantry-cli and checks the shape of what it prints: one compact JSON object on stdout,
// exit 0 with the documented fields, or non-zero with {"error": ...} alone.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../support/DevNodeProcess.h"
#include "chain/Base64.h"
#include "chain/ComputeBudgetProgram.h"
#include "chain/Transaction.h"

// POSIX leaves this declaration to the program. RunCli hands it to posix_spawn so that the tool
// inherits the environment of the test.
extern char** environ;

namespace vantry::cli {
namespace {

// The exit code stays -1 when the pipe or the spawn fails, or when the tool dies from a signal. No
// real exit status has that value, so such a run never looks like success.
struct CliRun {
  int exitCode = -1;
  std::string out;
};

// Runs the tool with `args` (no shell involved) and collects its stdout.
CliRun RunCli(const std::vector<std::string>& args) {
  // posix_spawn wants a null-terminated array of mutable char pointers. They point into the
  // strings of argv, so argv must not grow or change once the pointers have been collected.
  std::vector<std::string> argv = {VANTRY_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, stdout becomes the write end of the pipe, and the read end, which only the
  // parent uses, is closed. Stderr is not redirected, so it never mixes with the JSON under test.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  CliRun run;
  char buffer[4096];
  // End of file arrives only once every write end is closed, which is why the parent has just
  // closed its own. Reading comes before waitpid because a child whose output fills the pipe would
  // block on writing while the parent waited for its exit.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    run.out.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  // The order of the checks matters: pid is meaningful only after a successful spawn, and status
  // only after waitpid has returned that pid.
  if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// Comparing whole sets makes an unexpected extra field fail a test just as a missing one does,
// whatever order the tool prints them in.
std::set<std::string> Keys(const nlohmann::json& object) {
  std::set<std::string> keys;
  for (const auto& item : object.items()) keys.insert(item.key());
  return keys;
}

// The single JSON object of a run, which must end in exactly one newline.
nlohmann::json Output(const CliRun& run) {
  EXPECT_FALSE(run.out.empty());
  // The first newline must also be the last character. For empty output both sides would wrap to
  // the same value, npos, and match, so emptiness is checked separately above.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one compact line: " << run.out;
  // The false argument turns exceptions off: malformed text gives a discarded value, which then
  // fails the object check with the raw output in the message.
  auto json = nlohmann::json::parse(run.out, nullptr, false);
  EXPECT_TRUE(json.is_object()) << run.out;
  return json;
}

// Serves wherever a well-formed 32-byte base58 value is needed, including as a program id and as a
// blockhash, so that a refusal case can be wrong in something else.
constexpr const char* Mint = "So11111111111111111111111111111111111111112";
// A widely used BIP-39 test phrase with a valid checksum. The two-word phrase in the refusal cases
// is the invalid counterpart.
constexpr const char* Abandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

// Gives each test a fresh key file, so a test may overwrite it without affecting the next one.
class VantryCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from sharing a file. The
    // stream below is a temporary, so the file is flushed and closed before any tool is started.
    keyFile = std::filesystem::temp_directory_path() / ("vantry-cli-key-" + std::to_string(::getpid()) + ".json");
    // Keypair.fromSeed(32 x 0x07).secretKey, the usual Solana key-file format.
    std::ofstream(keyFile) << "[7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,234,74,108,99,226,156,"
                              "82,10,190,245,80,123,19,46,197,249,149,71,118,174,190,190,123,146,66,30,234,105,20,70,"
                              "210,44]";
  }
  void TearDown() override { std::filesystem::remove(keyFile); }

  // Holds 64 numbers: the 32-byte seed, then the 32-byte public key, whose base58 form is the
  // GmaDrpp... address used as sender elsewhere in these tests.
  std::filesystem::path keyFile;
};

TEST_F(VantryCliTest, EachSubcommandPrintsItsFields) {
  const std::string key = keyFile.string();
  // Shared by transfer and message, so both describe the same payment. They differ in the sender:
  // transfer reads a key file and returns a signed transaction, while message takes a bare address
  // and returns only the bytes to sign.
  const std::vector<std::string> transfer = {"--to",        "2KW2XRd9kwqet15Aha2oK3tYvd3nWbTFH1MBiRAv1BE1",
                                             "--lamports",  "100000000",
                                             "--blockhash", "5TeWSsjg2gbxCyWVniXeCmwM7UtHTCK7svzJr5xYJzHf"};
  // The head is taken by value because it is extended and returned; the shared tail stays
  // untouched for the next use.
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  struct Case {
    std::vector<std::string> args;
    std::set<std::string> fields;
    std::string field;  // one field whose value is checked, if any
    std::string value;
  };
  // The first pda case and highscore-address must print the same address: the generic command
  // spells out the seeds, "score" and the mint, that the dedicated command supplies itself.
  const Case cases[] = {
      {{"pda", "--program", "F3qQ9mJep9hwCkJRtRSUcxov5etdRvQU9NBFpPjh4LKo", "--seed-text", "score", "--seed-key", Mint},
       {"address", "bump"},
       "address",
       "8bsCtqSJC6BsLaTxB5moEbThx2SVnhmNm8vEYAFK4HLQ"},
      {{"pda", "--program", "metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s", "--seed-hex", ""},
       {"address", "bump"},
       "",
       ""},
      {{"metadata-address", Mint}, {"address", "bump"}, "address", "6dM4TqWyWJsbx7obrdLcviBkTafD5E8av61zfU6jq57X"},
      {{"master-edition-address", Mint},
       {"address", "bump"},
       "address",
       "7r1W5yu5i7ev1wPNGsNuRLcdKW1sCy2x4rwyQkdi9ew2"},
      {{"highscore-address", Mint}, {"address", "bump"}, "address", "8bsCtqSJC6BsLaTxB5moEbThx2SVnhmNm8vEYAFK4HLQ"},
      {{"farmer-address", Mint}, {"address", "bump"}, "address", "Fu7gUXk1BWDPs7ngpskPh34r9DYiG2ixM8aj1rDBU1NA"},
      {{"farm-authority-address"}, {"address", "bump"}, "address", "DSMZf25FgCYHrTktDY3ps7HVmpoScfnBydxzdhEovS3x"},
      {{"derive", "--mnemonic", Abandon}, {"publicKey"}, "publicKey", "HAgk14JpMQLgt6rVgv7cBQFJWFto5Dqxi472uT3DKpqk"},
      // Both equal what @solana/web3.js gives for the same transfer (see the chain tests).
      {with({"transfer", "--secret-key-file", key}, transfer),
       {"transaction"},
       "transaction",
       "Aa3fCRIAQ0WTSXaYNchHIBK2zpIcTxoJxa1N1YLX5/7yqgQ1WHyCLyL1f5V5SY1yJ5eqgP/"
       "GANimGZUAgHFmOQkBAAED6kpsY+KcUgq+9VB7Ey7F+"
       "ZVHdq6+"
       "vnuSQh7qaRRG0iwTmPYsbRpFfFG6aktfPb0vafypMhYhjciZfkFr0X2TygAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAQkJCQk"
       "JCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkIBAgIAAQwCAAAAAOH1BQAAAAA="},
      {with({"message", "--from", "GmaDrppBC7P5ARKV8g3djiwP89vz1jLK23V2GBjuAEGB"}, transfer),
       {"message"},
       "message",
       "AQABA+"
       "pKbGPinFIKvvVQexMuxfmVR3auvr57kkIe6mkURtIsE5j2LG0aRXxRumpLXz29L2n8qTIWIY3ImX5Ba9F9k8oAAAAAAAAAAAAAAAAAAAAA"
       "AAAAAAAAAAAAAAAAAAAAAEJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCQkJCAQICAAEMAgAAAADh9QUAAAAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const nlohmann::json json = Output(run);
    EXPECT_EQ(Keys(json), c.fields);
    if (!c.field.empty()) {
      // The fallback makes a missing field show up as a failed comparison instead of an exception
      // that would end the loop.
      EXPECT_EQ(json.value(c.field, ""), c.value);
    }
  }
}

// The wallet's secret and the dapp's public key seal; the dapp's secret and the wallet's public
// key open. Both pairs lead to the same shared key, so the text comes back only if the two
// commands agree on it and on the nonce.
TEST_F(VantryCliTest, BoxSealAndOpenAreEachOthersInverse) {
  const std::string plaintext = R"({"public_key":"BSFtCudCd4pR4LSFqWPjbtXPKSNVbGkc35gRNdnqjMCU","session":"abc"})";
  const std::string dapp = "0101010101010101010101010101010101010101010101010101010101010101";
  const std::string wallet = "0202020202020202020202020202020202020202020202020202020202020202";
  const std::string nonce = "GvvyHVTJaYMPnghxPM65Nsf7qu9SQqX2";
  const CliRun sealed =
      RunCli({"box-seal", "--secret", wallet, "--peer-public", "C6pJqbmfik75l0dViWCoSkbalGN9zg3lQTbgMngoTXjS",
              "--nonce", nonce, "--plaintext", plaintext});
  ASSERT_EQ(sealed.exitCode, 0) << sealed.out;
  const nlohmann::json data = Output(sealed);
  // The nonce is fixed, so the sealed data can be compared with a constant. A round trip alone
  // would also pass if both commands were wrong in the same way.
  EXPECT_EQ(
      data.value("data", ""),
      "perE9bwKndzuPdkGqADEfaeVX4eTtEzjRrrHheCu6peL99tL3V2SyjX65Tr8ffKhf23A4y6ZNdv3RxLMFVtmFKQSGSvimzDtxKWK9j9dzzecm"
      "iC3pVLuHcVdrgafT2Q");
  const CliRun opened =
      RunCli({"box-open", "--secret", dapp, "--peer-public", "EuApu0jAv16jcqPoBWUygKlwQv3jUxg0REwrBWTRi1IV", "--nonce",
              nonce, "--data", data.value("data", "")});
  ASSERT_EQ(opened.exitCode, 0) << opened.out;
  EXPECT_EQ(Keys(Output(opened)), std::set<std::string>{"plaintext"});
  EXPECT_EQ(Output(opened).value("plaintext", ""), plaintext);
}

TEST_F(VantryCliTest, BadInputGivesOnlyAnErrorAndNonZeroExit) {
  // Several entries sit just past a limit: a 33-byte seed where 32 is the maximum, and
  // 18446744073709551616 lamports, which is 2^64 and one more than 64 bits hold. "0OIl" consists
  // of the four characters base58 leaves out, and "abc" has an odd number of hex digits. The last
  // entry has fields of proper length but a wrong secret and shortened data, so it is the opening
  // itself that must fail.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"no-such-command"},
      {"metadata-address"},
      {"metadata-address", "0OIl"},
      {"metadata-address", Mint, "extra"},
      {"metadata-address", Mint, "--unknown", "x"},
      {"pda", "--seed-text", "x"},
      {"pda", "--program", Mint, "--seed-text", std::string(33, 'a')},
      {"pda", "--program", Mint, "--seed-hex", "abc"},
      {"pda", "--program", Mint, "--program", Mint},
      {"derive", "--mnemonic", "abandon abandon"},
      {"derive", "--mnemonic", Abandon, "--path", "m/44'/501'/0/0"},
      {"transfer", "--secret-key-file", "/nonexistent/key.json", "--to", Mint, "--lamports", "1", "--blockhash", Mint},
      {"transfer", "--secret-key-file", keyFile.string(), "--to", Mint, "--lamports", "-1", "--blockhash", Mint},
      {"transfer", "--secret-key-file", keyFile.string(), "--to", Mint, "--lamports", "18446744073709551616",
       "--blockhash", Mint},
      {"message", "--to", Mint, "--lamports", "1", "--blockhash", Mint},
      {"box-open", "--secret", "00", "--peer-public", Mint, "--nonce", "GvvyHVTJaYMPnghxPM65Nsf7qu9SQqX2", "--data",
       "1"},
      {"box-open", "--secret", std::string(64, '1'), "--peer-public", "C6pJqbmfik75l0dViWCoSkbalGN9zg3lQTbgMngoTXjS",
       "--nonce", "GvvyHVTJaYMPnghxPM65Nsf7qu9SQqX2", "--data", "perE9bwKndzuPdkGqADEfaeVX4eTtEzjRrrHheCu6peL"},
  };
  for (const auto& args : cases) {
    // The first case is an empty list, so args[0] may be read only after the check. The argument
    // count tells apart cases that share a subcommand.
    SCOPED_TRACE(args.empty() ? std::string("(none)") : args[0] + " ... (" + std::to_string(args.size()) + " args)");
    const CliRun run = RunCli(args);
    EXPECT_NE(run.exitCode, 0) << run.out;
    const nlohmann::json json = Output(run);
    // An exact match also rules out a partial result printed next to the error.
    EXPECT_EQ(Keys(json), std::set<std::string>{"error"}) << run.out;
  }
}

TEST_F(VantryCliTest, NeverPrintsSecretKeyMaterial) {
  // Replaces the key file that SetUp wrote. A string among the numbers makes it unusable as a key,
  // and an error message that quoted the offending element would reveal it.
  std::ofstream(keyFile) << "[1,2,3,\"secret-looking-content\"]";
  const CliRun run =
      RunCli({"transfer", "--secret-key-file", keyFile.string(), "--to", Mint, "--lamports", "1", "--blockhash", Mint});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.out.find("secret-looking-content"), std::string::npos) << run.out;
  // Here the run is meant to succeed, so this looks at normal output: the derived public key may
  // appear, the phrase may not.
  const CliRun derive = RunCli({"derive", "--mnemonic", Abandon});
  EXPECT_EQ(derive.out.find("abandon"), std::string::npos);
}

}  // namespace
}  // namespace vantry::cli

namespace vantry::cli {
namespace {

TEST(VantryCliNftTest, BurnInstructionListsSixAccountsWithOnlyTheOwnerSigning) {
  const std::string owner = "5FbN4fxYDwwjeWMDy5CAqNAgxVuCH9HgRzTdDbhWNNov";
  // The owner doubles as the token account, which is enough here because only positions and flags
  // are checked, along with the two addresses derived from the mint.
  auto json = Output(RunCli({"burn-instruction", "--mint", Mint, "--owner", owner, "--token-account", owner}));
  EXPECT_EQ(json["programId"], "metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s");
  EXPECT_EQ(json["data"], "1d");
  // Stops the test on a wrong count before the entries are indexed below.
  ASSERT_EQ(json["accounts"].size(), 6u);
  EXPECT_EQ(json["accounts"][0]["pubkey"], "6dM4TqWyWJsbx7obrdLcviBkTafD5E8av61zfU6jq57X");
  EXPECT_EQ(json["accounts"][4]["pubkey"], "7r1W5yu5i7ev1wPNGsNuRLcdKW1sCy2x4rwyQkdi9ew2");
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(json["accounts"][i]["isSigner"], i == 1) << i;
  EXPECT_EQ(json["accounts"][5]["isWritable"], false);
}

// The order of the two runs is essential: the cold one fills the cache directory that the warm one
// then reads. Both talk to the same node, which lives as long as the test.
TEST(VantryCliNftTest, LoadNftsRunsTheGameLoadingColdThenFromTheCache) {
  vantry::testing::DevNodeProcess node;
  const std::string owner = "5FbN4fxYDwwjeWMDy5CAqNAgxVuCH9HgRzTdDbhWNNov";  // the node's demo owner
  auto cache = std::filesystem::temp_directory_path() / ("vantry-cli-nfts-" + std::to_string(::getpid()));
  auto cold = Output(RunCli({"load-nfts", "--rpc", node.Rpc(), "--owner", owner, "--cache", cache.string(), "--cold"}));
  EXPECT_EQ(Keys(cold), (std::set<std::string>{"nfts", "tokenAccounts", "ms", "rpcCalls", "httpGets"}));
  EXPECT_EQ(cold["nfts"], 12) << "12 demo NFTs, the one with a missing document from its metadata";
  // Two of the token accounts do not count as NFTs, hence 14 here against 12 above.
  EXPECT_EQ(cold["tokenAccounts"], 14);
  auto warm = Output(RunCli({"load-nfts", "--rpc", node.Rpc(), "--owner", owner, "--cache", cache.string(), "--warm"}));
  EXPECT_EQ(warm["nfts"], 12);
  // The cache must save HTTP requests, so that count has to drop strictly. RPC calls may stay the
  // same, but a warm start must not need more of them.
  EXPECT_LE(warm["rpcCalls"].get<int>(), cold["rpcCalls"].get<int>());
  EXPECT_LT(warm["httpGets"].get<int>(), cold["httpGets"].get<int>());
  std::filesystem::remove_all(cache);
}

TEST(VantryCliNftTest, MetadataDecodeAndLoadNftsRefuseBadInput) {
  // The first list names its type so that the compiler can deduce the element type; the others
  // convert to it. "AAAA" is valid base64 but only three bytes, far too short for a metadata
  // account, whereas "@@" is not base64 at all.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"metadata-decode", "--base64", "AAAA"},
        {"metadata-decode", "--base64", "@@"},
        {"load-nfts", "--rpc", "http://127.0.0.1:1", "--owner", Mint, "--cache", "/tmp/x"},
        {"load-nfts", "--rpc", "http://127.0.0.1:1", "--owner", "nope", "--cache", "/tmp/x", "--warm"}}) {
    auto run = RunCli(args);
    EXPECT_NE(run.exitCode, 0) << args[0];
    EXPECT_EQ(Keys(Output(run)), std::set<std::string>{"error"}) << run.out;
  }
}

// gemfarm-send against the dev node's farm, the whole road through the tool: the farmer's address, its
// vault and the farm's bank come from other subcommands. With the priority fee off the transaction is
// exactly its instruction; with one on it carries the game's compute budget in front, and the node
// charges what that budget says.
TEST_F(VantryCliTest, GemFarmSendCarriesTheComputeBudgetOfThePriorityFeeFlags) {
  vantry::testing::DevNodeProcess node;
  const std::string payer = "GmaDrppBC7P5ARKV8g3djiwP89vz1jLK23V2GBjuAEGB";  // the key file's
  const std::string farmProgram = "farmL4xeBFVXJqtfxCzU9b28QACM7E2W2ctT6epAjvE";
  const std::string bankProgram = "bankHHdqMuaaST4qQk6mkzxGeKPHWmqdgor6Gs8r88m";
  const std::string farm = "HBKYxnX9C98FNHqzXHzBiK7RW85bxmEoinVaMHmov3ac";
  // Wraps one JSON-RPC call and returns its result. A reply without a result reads as null, which
  // the polling loops below rely on to mean "not there yet".
  auto rpc = [&](const std::string& method, const nlohmann::json& params) {
    int status = 0;
    const std::string body =
        nlohmann::json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}}.dump();
    return nlohmann::json::parse(vantry::testing::DevNodeProcess::HttpCall(node.Rpc(), "POST", "/", body, status),
                                 nullptr, false)["result"];
  };
  // The payer needs lamports before the first send, since each transaction charges it at least the
  // signature fee.
  rpc("requestAirdrop", {payer, 1000000000});
  // The node answers with a pair of data and encoding, so element 0 is the base64 text that
  // gemfarm-decode takes.
  const std::string farmData = rpc("getAccountInfo", {farm, {{"encoding", "base64"}}})["value"]["data"][0];
  const nlohmann::json farmRecord = Output(RunCli({"gemfarm-decode", "farm", "--base64", farmData}))["record"];
  // Accepts the field in either spelling. If neither exists the bank is empty, and the assertion
  // prints the whole record.
  const std::string bank = farmRecord.value("bank", farmRecord.value("Bank", ""));
  ASSERT_FALSE(bank.empty()) << farmRecord;
  const nlohmann::json farmer = Output(RunCli({"farmer-address", payer}));
  // The vault address depends on both the bank and the payer, so it can be derived only after the
  // farm record has given the bank.
  const nlohmann::json vault = Output(
      RunCli({"pda", "--program", bankProgram, "--seed-text", "vault", "--seed-key", bank, "--seed-key", payer}));
  const nlohmann::json init{
      {"Farm", farm},   {"Farmer", farmer["address"]}, {"Identity", payer},
      {"Bank", bank},   {"Vault", vault["address"]},   {"GemBank", bankProgram},
      {"Payer", payer}, {"FeeAcc", farmProgram},       {"SystemProgram", "11111111111111111111111111111111"}};
  const nlohmann::json refresh{{"Farm", farm}, {"Farmer", farmer["address"]}, {"Identity", payer}};
  // RefreshFarmer takes the bump as a JSON argument; it is the one farmer-address printed along
  // with the address.
  const std::string bump = nlohmann::json{{"bump", farmer["bump"]}}.dump();

  // The cases build on each other and must stay in this order. InitFarmer creates the farmer
  // account that both refreshes use, and the fixed price of 7000 is the recent fee that the third
  // case finds and cuts to its cap of 3000.
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::uint64_t> price;  // none: no compute budget
  } cases[] = {
      {"off", {"InitFarmer", "--accounts", init.dump()}, std::nullopt},
      {"fixed", {"RefreshFarmer", "--accounts", refresh.dump(), "--args", bump, "--priority-fee", "7000"}, 7000},
      // The farm and the farmer were just written at 7000: the 100th percentile is that, capped.
      {"auto, capped",
       {"RefreshFarmer", "--accounts", refresh.dump(), "--args", bump, "--cluster", "mainnet-beta",
        "--priority-fee-percentile", "100", "--priority-fee-cap", "3000"},
       3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"gemfarm-send"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The flags common to all cases go last. The node's address is known only at run time, so it
    // cannot be part of a fixed table.
    args.insert(args.end(), {"--program", farmProgram, "--rpc", node.Rpc(), "--secret-key-file", keyFile.string()});
    const CliRun run = RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::string signature = Output(run).value("signature", "");
    nlohmann::json landed;
    // Asks up to 100 times with 50 ms between tries, so a transaction that never lands fails the
    // test after some five seconds instead of hanging it.
    for (int i = 0; i < 100 && landed.is_null(); ++i, ::usleep(50000))
      landed = rpc("getTransaction", {signature, {{"encoding", "base64"}, {"commitment", "confirmed"}}});
    ASSERT_FALSE(landed.is_null()) << signature << " landed";
    EXPECT_TRUE(landed["meta"]["err"].is_null()) << landed["meta"];
    // A transaction is confirmed as it runs, but its price counts among the recent fees only once its
    // slot's block is made (up to a slot later): the next case's auto price must see it.
    bool priced = !c.price;
    // Without a price the flag starts out true and the loop is skipped, since no fee is expected
    // to appear.
    for (int i = 0; i < 100 && !priced; ++i, ::usleep(50000))
      for (const auto& block : rpc("getRecentPrioritizationFees", {{farm}}))
        priced |= block.value("prioritizationFee", std::uint64_t{0}) == *c.price;
    EXPECT_TRUE(priced) << "the block holding it is made";
    auto wire = chain::Base64::Decode(landed["transaction"][0].get<std::string>());
    ASSERT_TRUE(wire);
    auto transaction = chain::Transaction::Parse(*wire);
    ASSERT_TRUE(transaction) << transaction.Error();
    const chain::Message& message = transaction->Message();
    // An instruction names its program by an index into the message's account keys, so the address
    // has to be looked up there.
    const auto program = [&](std::size_t i) { return message.accountKeys[message.instructions[i].programIdIndex]; };
    const std::uint64_t fee = landed["meta"]["fee"];
    // With no compute budget the instruction stands alone and the fee is Solana's base charge of
    // 5000 lamports for one signature. The remaining checks concern only priced transactions.
    if (!c.price) {
      ASSERT_EQ(message.instructions.size(), 1u);
      EXPECT_EQ(program(0).ToBase58(), farmProgram);
      EXPECT_EQ(fee, 5000u) << "the signature alone";
      continue;
    }
    ASSERT_EQ(message.instructions.size(), 3u) << "limit, price, then the instruction";
    EXPECT_EQ(program(0), chain::ComputeBudgetProgram::Id);
    EXPECT_EQ(program(1), chain::ComputeBudgetProgram::Id);
    EXPECT_EQ(program(2).ToBase58(), farmProgram);
    const core::Bytes& limitData = message.instructions[0].data;
    const core::Bytes& priceData = message.instructions[1].data;
    // Each payload is one leading byte followed by a little-endian integer: 4 bytes for the limit,
    // 8 for the price. The sizes are asserted first because the loops below index without checks.
    ASSERT_EQ(limitData.size(), 5u);
    ASSERT_EQ(priceData.size(), 9u);
    std::uint64_t limit = 0, price = 0;
    // Starts at the most significant byte. For a price of 7000, or 0x1B58, the bytes are stored as
    // 58 1B 00 and so on; the loop passes the zeros, takes in 1B, then 58.
    for (int i = 3; i >= 0; --i) limit = limit << 8 | limitData[1 + i];
    for (int i = 7; i >= 0; --i) price = price << 8 | priceData[1 + i];
    EXPECT_EQ(price, *c.price);
    const std::uint64_t used = landed["meta"]["computeUnitsConsumed"];
    EXPECT_GE(limit, used) << "room for what it used";
    // The final 1 leaves room for rounding the tenth up. With 20000 units used, a limit of up to
    // 22001 is accepted.
    EXPECT_LE(limit, used + used / 10 + 1) << "the simulation's units plus a tenth";
    // The price is in millionths of a lamport per unit and is charged on the limit, not on the
    // units used; adding 999999 rounds up. A price of 7000 and a limit of 22001 give 154007000
    // millionths, so 155 lamports and a total of 5155.
    EXPECT_EQ(fee, 5000 + (price * limit + 999999) / 1000000) << "the signature and the priority fee";
    // The recent prices are those of finished blocks: the next case waits for this one's.
    auto paid = [&] {
      for (const auto& slot :
           rpc("getRecentPrioritizationFees", nlohmann::json::array({nlohmann::json::array({farm})})))
        if (slot["prioritizationFee"] == price) return true;
      return false;
    };
    for (int i = 0; i < 100 && !paid(); ++i) ::usleep(50000);
  }

  // Bad flags end before anything is asked of the node.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--priority-fee", "fast"},
                                              {"--priority-fee-percentile", "101"},
                                              {"--compute-unit-margin", "x"},
                                              {"--cluster", "moon"}}) {
    // Everything except the appended flag is well formed, and the address is one where no node is
    // expected to listen. An error that names the flag therefore shows that the flag itself was
    // refused, not the connection.
    std::vector<std::string> args{
        "gemfarm-send", "RefreshFarmer", "--accounts",         refresh.dump(),      "--args",        bump, "--program",
        farmProgram,    "--rpc",         "http://127.0.0.1:1", "--secret-key-file", keyFile.string()};
    args.insert(args.end(), bad.begin(), bad.end());
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.exitCode, 1) << bad[0];
    EXPECT_NE(Output(run).value("error", "").find(bad[0]), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace vantry::cli
