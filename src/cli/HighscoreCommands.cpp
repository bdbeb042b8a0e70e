#include "cli/HighscoreCommands.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <string>

#include "chain/PublicKey.h"
#include "gemfarm/InstructionJson.h"
#include "highscore/HighscoreProgram.h"

namespace vantry::cli {

namespace {

core::Result<chain::PublicKey> KeyOf(const CliArguments& args, const char* flag) {
  auto text = args.Require(flag);
  if (!text) return core::Fail(text.Error());
  auto key = chain::PublicKey::FromBase58(*text);
  if (!key) return core::Fail(std::string("--") + flag + " is not a base58 public key: " + *text);
  return *key;
}

// A decimal unsigned 32-bit number, digits only.
core::Result<std::uint32_t> ScoreOf(const CliArguments& args) {
  auto text = args.Require("score");
  if (!text) return core::Fail(text.Error());
  std::uint32_t value = 0;
  const char* end = text->data() + text->size();
  auto [at, error] = std::from_chars(text->data(), end, value);
  if (text->empty() || error != std::errc() || at != end)
    return core::Fail("--score is not a number from 0 to 4294967295: " + *text);
  return value;
}

core::Result<bool> CreateOf(const CliArguments& args) {
  auto text = args.Require("create");
  if (!text) return core::Fail(text.Error());
  if (*text != "0" && *text != "1") return core::Fail("--create must be 0 or 1: " + *text);
  return *text == "1";
}

}  // namespace

core::Result<nlohmann::json> RunHighscoreInstruction(const CliArguments& args) {
  auto mint = KeyOf(args, "mint");
  if (!mint) return core::Fail(mint.Error());
  auto player = KeyOf(args, "player");
  if (!player) return core::Fail(player.Error());
  auto feeReceiver = KeyOf(args, "fee-receiver");
  if (!feeReceiver) return core::Fail(feeReceiver.Error());
  auto score = ScoreOf(args);
  if (!score) return core::Fail(score.Error());
  auto create = CreateOf(args);
  if (!create) return core::Fail(create.Error());
  auto address = HighscoreProgram::ScoreAddress(*mint);
  if (!address) return core::Fail("no score address for the mint: " + address.Error());
  return gemfarm::InstructionToJson(HighscoreProgram::WriteScore(address->address, *player, *feeReceiver, *mint, *score,
                                                                 address->bump, *create));
}

}  // namespace vantry::cli
