// vantry-cli SUBCOMMAND [ARGS]: prints one compact JSON object on stdout; on bad input it prints
// {"error":"..."} and exits with 1 (2 for an unknown subcommand or option).

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/CliCommand.h"

namespace {

int Print(const nlohmann::json& object, int exitCode) {
  // Replace rather than throw on text that is not UTF-8 (it can come from the command line).
  const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fputs((text + "\n").c_str(), stdout);
  return exitCode;
}

int Help() {
  nlohmann::json usage = nlohmann::json::array();
  for (const auto& command : vantry::cli::Commands()) usage.push_back(std::string(command.usage));
  return Print({{"usage", usage}}, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Print({{"error", "usage: vantry-cli SUBCOMMAND [ARGS]; see vantry-cli help"}}, 2);
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") return Help();
  for (const auto& command : vantry::cli::Commands()) {
    if (command.name != name) continue;
    auto args = vantry::cli::CliArguments::Parse(std::vector<std::string>(argv + 2, argv + argc), command.flags,
                                                 command.positionals);
    if (!args) return Print({{"error", args.Error() + "; usage: " + std::string(command.usage)}}, 2);
    auto result = command.run(*args);
    if (!result) return Print({{"error", result.Error()}}, 1);
    return Print(*result, 0);
  }
  return Print({{"error", "unknown subcommand " + name + "; see vantry-cli help"}}, 2);
}
