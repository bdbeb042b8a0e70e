#pragma once
// CliArguments: the flags and positional arguments of one subcommand, checked against what it accepts.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chain/PublicKey.h"
#include "core/Result.h"

namespace vantry::cli {

class CliArguments {
 public:
  // `accepted` lists the flag names without "--", separated by spaces; a trailing '*' marks a flag that
  // may be given more than once, a trailing '!' a switch that takes no value (its value reads "true"). "--name value"
  // and "--name=value" both work; a value may start with
  // '-'. Anything else is a positional argument. Fails on an unknown or wrongly repeated flag, a flag
  // without value, or a positional count other than `positionals`.
  [[nodiscard]] static core::Result<CliArguments> Parse(const std::vector<std::string>& args, std::string_view accepted,
                                                        std::size_t positionals);

  // The value of a flag given at most once.
  std::optional<std::string> Get(std::string_view name) const;
  // The value of a flag that must be given.
  [[nodiscard]] core::Result<std::string> Require(std::string_view name) const;
  // The value of a flag that must be given and must be a base58 public key.
  [[nodiscard]] core::Result<chain::PublicKey> RequireKey(std::string_view name) const;
  // Every flag in the order given, e.g. for seeds whose order matters.
  const std::vector<std::pair<std::string, std::string>>& Flags() const { return _flags; }
  const std::vector<std::string>& Positionals() const { return _positionals; }

 private:
  std::vector<std::pair<std::string, std::string>> _flags;
  std::vector<std::string> _positionals;
};

}  // namespace vantry::cli
