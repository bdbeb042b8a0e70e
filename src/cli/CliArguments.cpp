/*
 * Splits a subcommand's arguments into flags and positionals and answers lookups on them. Parse
 * checks names, repeats and the positional count against what the subcommand accepts, so the
 * getters only have to search the list it filled. Get is the base lookup; Require adds a reason
 * for a missing flag, and RequireKey adds base58 decoding on top of that.
 */
#include "cli/CliArguments.h"

#include <algorithm>

namespace vantry::cli {

namespace {

enum class Kind { Single, Repeatable, Switch };

// Whether `name` is accepted, and how.
std::optional<Kind> Lookup(std::string_view accepted, std::string_view name) {
  std::size_t i = 0;
  // For "rpc cold!" the first pass compares "rpc", and the second strips the mark and compares
  // "cold". After the last entry, `end + 1` lies past the size and ends the loop.
  while (i < accepted.size()) {
    std::size_t end = accepted.find(' ', i);
    if (end == std::string_view::npos) end = accepted.size();
    std::string_view entry = accepted.substr(i, end - i);
    Kind kind = Kind::Single;
    if (!entry.empty() && entry.back() == '*') kind = Kind::Repeatable;
    if (!entry.empty() && entry.back() == '!') kind = Kind::Switch;
    if (kind != Kind::Single) entry.remove_suffix(1);
    if (entry == name) return kind;
    i = end + 1;
  }
  return std::nullopt;
}

}  // namespace

core::Result<CliArguments> CliArguments::Parse(const std::vector<std::string>& args, std::string_view accepted,
                                               std::size_t positionals) {
  CliArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      parsed._positionals.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    std::string value;
    // Tested before a value is looked for, so that a switch does not swallow the next argument: in
    // "--cold --rpc URL", --rpc stays a flag.
    if (Lookup(accepted, name) == Kind::Switch) {
      if (parsed.Get(name)) return core::Fail("--" + name + " given twice");
      parsed._flags.emplace_back(std::move(name), "true");
      continue;
    }
    if (auto equals = name.find('='); equals != std::string::npos) {
      // Only the first '=' splits, so "--base64=AA==" keeps the value "AA==". The value is copied
      // out before resize cuts it off the name.
      value = name.substr(equals + 1);
      name.resize(equals);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return core::Fail("--" + name + " needs a value");
    }
    auto kind = Lookup(accepted, name);
    if (!kind) return core::Fail("unknown option --" + name);
    // Get returns the first match only, so a silent repeat would lose the later value.
    if (*kind != Kind::Repeatable && parsed.Get(name)) return core::Fail("--" + name + " given twice");
    parsed._flags.emplace_back(std::move(name), std::move(value));
  }
  if (parsed._positionals.size() != positionals) {
    return core::Fail("expected " + std::to_string(positionals) + " argument(s), got " +
                      std::to_string(parsed._positionals.size()));
  }
  return parsed;
}

std::optional<std::string> CliArguments::Get(std::string_view name) const {
  auto it = std::find_if(_flags.begin(), _flags.end(), [&](const auto& flag) { return flag.first == name; });
  if (it == _flags.end()) return std::nullopt;
  return it->second;
}

core::Result<std::string> CliArguments::Require(std::string_view name) const {
  auto value = Get(name);
  if (!value) return core::Fail("missing --" + std::string(name));
  return *value;
}

core::Result<chain::PublicKey> CliArguments::RequireKey(std::string_view name) const {
  auto text = Require(name);
  if (!text) return core::Fail(text.Error());
  auto key = chain::PublicKey::FromBase58(*text);
  if (!key) return core::Fail("--" + std::string(name) + " is not a base58 public key: " + *text);
  return *key;
}

}  // namespace vantry::cli
