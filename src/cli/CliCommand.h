#pragma once
// CliCommand: one subcommand of vantry-cli. Adding a subcommand is one entry in the table of Commands().

#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string_view>

#include "cli/CliArguments.h"
#include "core/Result.h"

namespace vantry::cli {

struct CliCommand {
  std::string_view name;
  // One line for `vantry-cli help`.
  std::string_view usage;
  // Accepted flags, as CliArguments::Parse takes them.
  std::string_view flags;
  std::size_t positionals = 0;
  // The JSON object to print on success, or the reason for {"error": ...}.
  core::Result<nlohmann::json> (*run)(const CliArguments& args) = nullptr;
};

// Every subcommand, in the order `help` lists them.
std::span<const CliCommand> Commands();

}  // namespace vantry::cli
