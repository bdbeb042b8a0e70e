/*
 * Builds the instruction that writes a highscore and prints it as JSON, without signing or sending
 * it. The score account is not an argument: its address and bump are derived from the mint once
 * the flags have passed their checks.
 */
#include "cli/HighscoreCommands.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <string>

#include "chain/PublicKey.h"
#include "gemfarm/InstructionJson.h"
#include "highscore/HighscoreProgram.h"

namespace vantry::cli {

namespace {

// A decimal unsigned 32-bit number, digits only.
core::Result<std::uint32_t> ScoreOf(const CliArguments& args) {
  auto text = args.Require("score");
  if (!text) return core::Fail(text.Error());
  std::uint32_t value = 0;
  const char* end = text->data() + text->size();
  auto [at, error] = std::from_chars(text->data(), end, value);
  // Text such as "12a" stops before the end, and 4294967296 is one too large for 32 bits, so both
  // are refused.
  if (text->empty() || error != std::errc() || at != end)
    return core::Fail("--score is not a number from 0 to 4294967295: " + *text);
  return value;
}

core::Result<bool> CreateOf(const CliArguments& args) {
  auto text = args.Require("create");
  if (!text) return core::Fail(text.Error());
  // Other spellings such as "true" are refused, so a typing error cannot pass as 0.
  if (*text != "0" && *text != "1") return core::Fail("--create must be 0 or 1: " + *text);
  return *text == "1";
}

}  // namespace

core::Result<nlohmann::json> RunHighscoreInstruction(const CliArguments& args) {
  auto mint = args.RequireKey("mint");
  if (!mint) return core::Fail(mint.Error());
  auto player = args.RequireKey("player");
  if (!player) return core::Fail(player.Error());
  auto feeReceiver = args.RequireKey("fee-receiver");
  if (!feeReceiver) return core::Fail(feeReceiver.Error());
  auto score = ScoreOf(args);
  if (!score) return core::Fail(score.Error());
  auto create = CreateOf(args);
  if (!create) return core::Fail(create.Error());
  // The address and the bump passed to WriteScore must come from the same derivation, so both are
  // taken from this result.
  auto address = HighscoreProgram::ScoreAddress(*mint);
  if (!address) return core::Fail("no score address for the mint: " + address.Error());
  return gemfarm::InstructionToJson(
      HighscoreProgram::WriteScore(address->address, *player, *feeReceiver, *mint, *score, address->bump, *create));
}

}  // namespace vantry::cli
