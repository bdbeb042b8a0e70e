#include "cli/GemFarmCommands.h"

#include <nlohmann/json.hpp>
#include <string>

#include "chain/Base64.h"
#include "chain/PublicKey.h"
#include "gemfarm/GemFarmJson.h"
#include "gemfarm/InstructionJson.h"

namespace vantry::cli {

namespace {

using Json = nlohmann::json;

core::Result<Json> JsonFlag(const CliArguments& args, const char* flag, const char* fallback = nullptr) {
  auto given = args.Get(flag);
  if (!given && !fallback) return core::Fail(std::string("--") + flag + " is required");
  const Json parsed = Json::parse(given ? *given : std::string(fallback), nullptr, false);
  if (parsed.is_discarded()) return core::Fail(std::string("--") + flag + " is not valid JSON");
  return parsed;
}

}  // namespace

core::Result<Json> RunGemFarmInstruction(const CliArguments& args) {
  auto accounts = JsonFlag(args, "accounts");
  if (!accounts) return core::Fail(accounts.Error());
  auto arguments = JsonFlag(args, "args", "{}");
  if (!arguments) return core::Fail(arguments.Error());
  auto extra = JsonFlag(args, "extra-accounts", "null");
  if (!extra) return core::Fail(extra.Error());
  auto program = args.RequireKey("program");
  if (!program) return core::Fail(program.Error());

  auto instruction = gemfarm::BuildInstructionFromJson(args.Positionals()[0], *accounts, *arguments, *program, *extra);
  if (!instruction) return core::Fail(instruction.Error());
  return gemfarm::InstructionToJson(*instruction);
}

core::Result<Json> RunGemFarmDecode(const CliArguments& args) {
  auto text = args.Require("base64");
  if (!text) return core::Fail(text.Error());
  auto data = chain::Base64::Decode(*text);
  if (!data) return core::Fail("--base64 is not canonical base64");
  return gemfarm::DecodeAccountToJson(args.Positionals()[0], *data);
}

}  // namespace vantry::cli
