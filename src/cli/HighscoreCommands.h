#pragma once
// The highscore subcommand: the score write instruction exactly as the game sends it.

#include <nlohmann/json_fwd.hpp>

#include "cli/CliArguments.h"
#include "core/Result.h"

namespace vantry::cli {

// --mint M --player P --fee-receiver F --score N --create 0|1 → {"programId","accounts":[{"pubkey",
// "isSigner","isWritable"}...],"data":"<hex>"}; the score account and its bump are derived from the mint.
core::Result<nlohmann::json> RunHighscoreInstruction(const CliArguments& args);

}  // namespace vantry::cli
