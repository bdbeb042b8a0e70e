// The highscore program's wire formats: the score address and its bump, the write instruction's bytes and
// accounts (also as vantry-cli prints them), the account layout, and the entry keys.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "chain/Base64.h"
#include "chain/KnownAddresses.h"
#include "chain/ProgramAddress.h"
#include "chain/SystemProgram.h"
#include "highscore/HighscoreAccount.h"
#include "highscore/HighscoreProgram.h"
#include "highscore/HighscoreService.h"

namespace vantry {
namespace {

// Serves as the mint throughout these tests. Being fixed, it makes the derived score address and
// its bump constants that can be written out below.
constexpr chain::PublicKey WrappedSol = chain::PublicKey::Literal("So11111111111111111111111111111111111111112");
constexpr chain::PublicKey Player = chain::PublicKey::Literal("5FbN4fxYDwwjeWMDy5CAqNAgxVuCH9HgRzTdDbhWNNov");
constexpr chain::PublicKey Receiver = chain::PublicKey::Literal("GsfNSuZFrT2r4xzSndnCSs9tTXwt47etPqU8yFVnDcXd");

// The derivation is checked twice: against a fixed address and bump, and by building the address
// again from its seeds for each bump from 255 down.
TEST(HighscoreProgram, ScoreAddressTakesTheHighestBumpOffTheCurveAndIsTheSameEveryTime) {
  auto found = HighscoreProgram::ScoreAddress(WrappedSol);
  ASSERT_TRUE(found) << found.Error();
  EXPECT_EQ(found->address.ToBase58(), "8bsCtqSJC6BsLaTxB5moEbThx2SVnhmNm8vEYAFK4HLQ");
  EXPECT_EQ(found->bump, 251);
  const std::string seed = HighscoreService::scoreSeed;
  // Bumps 255 to 252 must fail and 251 must succeed, which proves that no higher bump would have
  // given a valid address.
  for (int bump = 255; bump >= found->bump; --bump) {
    const std::array<std::uint8_t, 1> bumpByte{static_cast<std::uint8_t>(bump)};
    // The order of the seeds is part of the address: the seed text, the 32 bytes of the mint, then
    // the bump as a single byte.
    const std::array<core::ByteView, 3> seeds{chain::TextSeed(seed), WrappedSol.View(), core::ByteView(bumpByte)};
    auto made = chain::CreateProgramAddress(seeds, HighscoreService::HighscoreProgramPublicKey);
    EXPECT_EQ(made.Ok(), bump == found->bump) << "bump " << bump;
    if (made) {
      EXPECT_EQ(*made, found->address);
    }
  }
  auto again = HighscoreProgram::ScoreAddress(WrappedSol);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->address, found->address);
}

// Seven bytes: the tag 02, the score in four bytes with the lowest first, the bump, and the create
// flag. For 300, which is 0x12C, bump 251 and create this gives 02, 2c010000, fb, 01.
TEST(HighscoreProgram, WriteScoreDataIsTagScoreBumpAndCreateFlag) {
  struct Case {
    std::uint32_t score;
    std::uint8_t bump;
    bool create;
    const char* hex;
  };
  // 0x01020304 has four different bytes, so a wrong byte order would show: it must come out as
  // 04030201. 0 and 4294967295 are the ends of the score's range.
  const Case cases[] = {
      {300, 251, true, "022c010000fb01"},       {450, 251, false, "02c2010000fb00"},
      {0, 0, false, "02000000000000"},          {4294967295u, 255, true, "02ffffffffff01"},
      {0x01020304, 7, false, "02040302010700"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const core::Bytes data = HighscoreProgram::WriteScoreData(c.score, c.bump, c.create);
    EXPECT_EQ(data.size(), 7u);
    EXPECT_EQ(core::ToHex(data), c.hex);
  }
}

// A Solana program receives its accounts by position, so a changed order breaks the instruction
// even when every key is right.
TEST(HighscoreProgram, WriteScoreNamesItsFiveAccountsInTheProgramsOrder) {
  auto address = HighscoreProgram::ScoreAddress(WrappedSol);
  ASSERT_TRUE(address);
  const auto instruction =
      HighscoreProgram::WriteScore(address->address, Player, Receiver, WrappedSol, 300, address->bump, true);
  EXPECT_EQ(instruction.programId.ToBase58(), "F3qQ9mJep9hwCkJRtRSUcxov5etdRvQU9NBFpPjh4LKo");
  struct Expected {
    chain::PublicKey key;
    bool signer, writable;
  };
  // The score account is writable but cannot sign, as a program address has no private key. The
  // player is the only signer. The system program and the mint are only read.
  const Expected expected[] = {{address->address, false, true},
                               {Player, true, true},
                               {Receiver, false, true},
                               {chain::SystemProgram::Id, false, false},
                               {WrappedSol, false, false}};
  ASSERT_EQ(instruction.accounts.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(instruction.accounts[i].key, expected[i].key);
    EXPECT_EQ(instruction.accounts[i].isSigner, expected[i].signer);
    EXPECT_EQ(instruction.accounts[i].isWritable, expected[i].writable);
  }
  EXPECT_EQ(core::ToHex(instruction.data), "022c010000fb01");
}

// Runs vantry-cli with `args` (through the shell; the arguments here hold no shell characters).
std::string RunCli(const std::string& args, int& exitCode) {
  // If the pipe cannot be opened, the result is empty and exitCode keeps the caller's value.
  std::string out;
  // popen captures standard output only, so a message the tool writes to standard error does not
  // get into the text that is parsed.
  FILE* pipe = ::popen((std::string(VANTRY_CLI_PATH) + " " + args).c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  // Appending exactly n bytes keeps a short last block right; fread gives 0 at the end of the
  // output or on an error.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // pclose waits for the command to end and gives its wait status, so the exit code is known only
  // after all output has been read.
  const int status = ::pclose(pipe);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// The command is compared with what WriteScore builds from the same arguments, so the printed form
// cannot drift from the instruction itself.
TEST(HighscoreInstructionCommand, PrintsTheInstructionTheServiceSendsAndRefusesBadArguments) {
  const std::string base = "highscore-instruction --mint " + WrappedSol.ToBase58() + " --player " + Player.ToBase58() +
                           " --fee-receiver " + Receiver.ToBase58();
  int exitCode = -1;
  // Output that is not JSON makes parse throw, which fails the test before the exit code is looked
  // at.
  const auto printed = nlohmann::json::parse(RunCli(base + " --score 450 --create 0", exitCode));
  ASSERT_EQ(exitCode, 0);
  auto address = HighscoreProgram::ScoreAddress(WrappedSol);
  ASSERT_TRUE(address);
  const auto instruction =
      HighscoreProgram::WriteScore(address->address, Player, Receiver, WrappedSol, 450, address->bump, false);
  EXPECT_EQ(printed["programId"], instruction.programId.ToBase58());
  EXPECT_EQ(printed["data"], "02c2010000fb00");
  ASSERT_EQ(printed["accounts"].size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(printed["accounts"][i]["pubkey"], instruction.accounts[i].key.ToBase58()) << i;
    EXPECT_EQ(printed["accounts"][i]["isSigner"], instruction.accounts[i].isSigner) << i;
    EXPECT_EQ(printed["accounts"][i]["isWritable"], instruction.accounts[i].isWritable) << i;
  }
  // In turn: a flag other than 0 or 1, a negative score, a score one above the largest 32-bit
  // value, a number with a letter after it, and no score at all. Each refusal must still print
  // JSON on standard output.
  for (const char* bad : {" --score 450 --create 2", " --score -1 --create 0", " --score 4294967296 --create 0",
                          " --score 12x --create 0", " --create 1"}) {
    const auto refused = nlohmann::json::parse(RunCli(base + bad, exitCode));
    EXPECT_NE(exitCode, 0) << bad;
    EXPECT_TRUE(refused.contains("error")) << bad;
  }
  // All four letters of "nope" are base58 characters, so it is the length that rules it out: a
  // public key has 32 bytes.
  const auto badKey =
      nlohmann::json::parse(RunCli("highscore-instruction --mint nope --player " + Player.ToBase58() +
                                       " --fee-receiver " + Receiver.ToBase58() + " --score 1 --create 1",
                                   exitCode));
  EXPECT_NE(exitCode, 0);
  EXPECT_EQ(badKey["error"], "--mint is not a base58 public key: nope");
}

TEST(HighscoreAccount, ReadsTheFirstFourBytesLittleEndian) {
  struct Case {
    const char* base64;
    std::optional<std::uint32_t> score;
  };
  // The limit lies between three and four bytes: LAEA gives 2C 01 00 and no score, while one more
  // byte gives 0x2C + 0x01 * 256 = 300.
  const Case cases[] = {
      {"LAEAAA==", 300},          // 2C 01 00 00
      {"LAEAAAcJ", 300},          // 2C 01 00 00 07 09: the rest is ignored
      {"/////w==", 4294967295u},  // FF FF FF FF
      {"LAEA", std::nullopt},     // 3 bytes
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base64);
    auto bytes = chain::Base64::Decode(c.base64);
    // Empty text has to decode successfully to no bytes, so that the refusal in the last case
    // comes from Read and not from the decoder.
    ASSERT_TRUE(bytes);
    auto account = HighscoreAccount::Read(*bytes);
    ASSERT_EQ(account.has_value(), c.score.has_value());
    if (account) {
      EXPECT_EQ(account->Highscore, *c.score);
    }
  }
  EXPECT_EQ(HighscoreAccount::GetAccountSize(), 4);
}

TEST(HighscoreService, GetSeedFromPubkeyIsTheFirstEightCharactersAndNothingForShorterTexts) {
  struct Case {
    std::string text;
    std::optional<std::string> seed;
  };
  // Seven, eight and nine characters surround the limit. The last case gives its length
  // explicitly, because a string built from a plain literal would end at the zero byte, which must
  // count as an ordinary character.
  const Case cases[] = {
      {"8bsCtqSJC6BsLaTxB5moEbThx2SVnhmNm8vEYAFK4HLQ", "8bsCtqSJ"},
      {"12345678", "12345678"},
      {"123456789", "12345678"},
      {"1234567", std::nullopt},
      {"", std::nullopt},
      {std::string("ab\0cdefgh", 9), std::string("ab\0cdefg", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HighscoreService::GetSeedFromPubkey(c.text), c.seed);
  }
  // A view that ends before its buffer does: nothing beyond the view is read.
  const std::string buffer = "1234567XYZ";
  // The view covers seven of the buffer's ten characters. A read that ran on to the eighth would
  // return "1234567X" instead of nothing.
  EXPECT_EQ(HighscoreService::GetSeedFromPubkey(std::string_view(buffer.data(), 7)), std::nullopt);
}

}  // namespace
}  // namespace vantry
