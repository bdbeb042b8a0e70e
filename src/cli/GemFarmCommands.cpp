/*
 * Builds gem-farm instructions from JSON flags, prints or sends them, and decodes account data.
 * InstructionOfFlags is the common start of RunGemFarmInstruction and RunGemFarmSend, so an
 * instruction can be printed first and then sent from the same flags. Sending is asynchronous, and
 * RunToEnd drives the main loop on the calling thread until the task ends or time runs out. The
 * arguments and key files are checked before the RPC client is made.
 */
#include "cli/GemFarmCommands.h"

#include <chrono>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "chain/Base64.h"
#include "chain/Cluster.h"
#include "chain/PriorityFeeSettings.h"
#include "chain/PublicKey.h"
#include "chain/RpcClient.h"
#include "cli/ChainCommands.h"
#include "core/MainLoop.h"
#include "gemfarm/GemFarmClient.h"
#include "gemfarm/GemFarmJson.h"
#include "gemfarm/InstructionJson.h"

namespace vantry::cli {

namespace {

using Json = nlohmann::json;

// A null `fallback` makes the flag required; otherwise it is the JSON text to parse in the flag's
// place.
core::Result<Json> JsonFlag(const CliArguments& args, const char* flag, const char* fallback = nullptr) {
  auto given = args.Get(flag);
  if (!given && !fallback) return core::Fail(std::string("--") + flag + " is required");
  const Json parsed = Json::parse(given ? *given : std::string(fallback), nullptr, false);
  // Only the syntax is checked here. A valid value of the wrong shape, such as 5 for --accounts,
  // goes on to BuildInstructionFromJson.
  if (parsed.is_discarded()) return core::Fail(std::string("--") + flag + " is not valid JSON");
  return parsed;
}

// NAME's instruction from --accounts, --args, --extra-accounts and --program.
core::Result<chain::TransactionInstruction> InstructionOfFlags(const CliArguments& args) {
  auto accounts = JsonFlag(args, "accounts");
  if (!accounts) return core::Fail(accounts.Error());
  auto arguments = JsonFlag(args, "args", "{}");
  if (!arguments) return core::Fail(arguments.Error());
  auto extra = JsonFlag(args, "extra-accounts", "null");
  if (!extra) return core::Fail(extra.Error());
  auto program = args.RequireKey("program");
  if (!program) return core::Fail(program.Error());
  return gemfarm::BuildInstructionFromJson(args.Positionals()[0], *accounts, *arguments, *program, *extra);
}

// How long a send may take before the tool gives up (wall-clock seconds): a simulation, the recent
// prices, a blockhash and the send, each within the RPC client's own timeouts and retries.
constexpr double SendSeconds = 120;

// A number flag within [low, high], or `fallback` when it is not given.
core::Result<double> NumberFlag(const CliArguments& args, const char* flag, double fallback, double low, double high) {
  auto given = args.Get(flag);
  if (!given) return fallback;
  std::size_t used = 0;
  double value = 0;
  // stod throws both for text that is no number and for one out of double's range. Setting `used`
  // to 0 sends either case to the failure below.
  try {
    value = std::stod(*given, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Comparing `used` with the length refuses trailing text: "5x" uses 1 of 2 characters. The range
  // test is negated as a whole so that "nan", which stod accepts, fails too, since comparisons
  // with it are false.
  if (used == 0 || used != given->size() || !(value >= low && value <= high))
    return core::Fail(std::string("--") + flag + " must be a number from " + Json(low).dump() + " to " +
                      Json(high).dump());
  return value;
}

// The priority-fee flags over the cluster's defaults (the game's settings of the same names).
core::Result<chain::PriorityFeeSettings> PriorityFees(const CliArguments& args) {
  // Without --cluster the defaults are those of "custom"; they are not worked out from the RPC
  // address.
  const std::string clusterName = args.Get("cluster").value_or("custom");
  auto cluster = chain::ParseCluster(clusterName);
  if (!cluster) return core::Fail("--cluster must be localnet, devnet, testnet, mainnet-beta or custom");
  chain::PriorityFeeSettings fees = chain::PriorityFeeSettings::DefaultFor(*cluster);
  if (auto mode = args.Get("priority-fee"); mode && !chain::PriorityFeeSettings::ParseMode(*mode, fees))
    return core::Fail("--priority-fee must be off, auto or a whole number of micro-lamports per unit");
  // The fallbacks come from `fees`, so a flag that is not given leaves its setting as it was.
  auto percentile = NumberFlag(args, "priority-fee-percentile", fees.percentile, 0, 100);
  auto cap = NumberFlag(args, "priority-fee-cap", static_cast<double>(fees.capMicroLamportsPerUnit), 0, 1e15);
  auto margin = NumberFlag(args, "compute-unit-margin", fees.unitMargin, 0, 10);
  // All three have been parsed by now, and the first failure in this order is the one reported.
  // They must be checked before the dereferences below.
  for (const auto* number : {&percentile, &cap, &margin})
    if (!*number) return core::Fail(number->Error());
  fees.percentile = *percentile;
  // The limit of 1e15 is below 2^53, so whole numbers arrive exactly. A fraction is cut off: 2.7
  // becomes 2.
  fees.capMicroLamportsPerUnit = static_cast<std::uint64_t>(*cap);
  fees.unitMargin = *margin;
  return fees;
}

// Runs the main loop until `task` ends or `seconds` of wall-clock time pass (none then).
template <class T>
std::optional<T> RunToEnd(core::Task<T> task, double seconds) {
  core::MainLoop& loop = core::MainLoop::Main();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // The loop is given seconds since this call began, taken from a steady clock so that changes
    // to the system time cannot shorten or stretch the wait.
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    loop.RunOnce(now);
    // Checked before the time limit, so a task that finishes in the last pass still delivers its
    // result.
    if (task.IsDone()) return task.Result();
    if (now > seconds) {
      std::move(task).Detach();  // the process ends next; the exchange may still be under way
      return std::nullopt;
    }
    // A short pause between passes keeps the wait from using a full processor core.
    loop.Idle(0.01);
  }
}

}  // namespace

core::Result<Json> RunGemFarmSend(const CliArguments& args) {
  auto instruction = InstructionOfFlags(args);
  if (!instruction) return core::Fail(instruction.Error());
  auto rpcUrl = args.Require("rpc");
  if (!rpcUrl) return core::Fail(rpcUrl.Error());
  auto fees = PriorityFees(args);
  if (!fees) return core::Fail(fees.Error());
  std::vector<chain::Keypair> keys;
  // Get would return only the first key file, so the list is walked. Its order is kept because the
  // front key becomes the payer.
  for (const auto& [flag, value] : args.Flags()) {
    if (flag != "secret-key-file") continue;
    auto key = ReadKeyFile(value);
    if (!key) return core::Fail(key.Error());
    keys.push_back(std::move(key).Value());
  }
  if (keys.empty()) return core::Fail("--secret-key-file is required (the first one pays)");
  // Picks the key by public key, so the order of the files does not matter for signing. It borrows
  // `keys`, which must not change while the send runs.
  auto sign = [&keys](core::ByteView message, const chain::PublicKey& signer) -> core::Result<chain::Signature> {
    for (const chain::Keypair& key : keys)
      if (key.PublicKey() == signer) return key.Sign(message);
    return core::Fail("no --secret-key-file for " + signer.ToBase58());
  };
  // Reads the program id from the instruction, so it has to come before the move in the next
  // statement.
  gemfarm::GemFarmClient client(std::make_shared<chain::RpcClient>(*rpcUrl), nullptr, instruction->programId, *fees);
  auto sent =
      RunToEnd(client.SendInstructionAsync(std::move(instruction), keys.front().PublicKey(), sign), SendSeconds);
  // Two layers can fail: an empty optional means time ran out, while a false result inside it is a
  // send that ended with a reason. Running out of time does not prove that the transaction was not
  // sent.
  if (!sent) return core::Fail("the node did not answer within " + Json(SendSeconds).dump() + " s");
  if (!*sent) return core::Fail(sent->reason);
  return Json{{"signature", sent->result->ToBase58()}};
}

core::Result<Json> RunGemFarmInstruction(const CliArguments& args) {
  auto instruction = InstructionOfFlags(args);
  if (!instruction) return core::Fail(instruction.Error());
  return gemfarm::InstructionToJson(*instruction);
}

core::Result<Json> RunGemFarmDecode(const CliArguments& args) {
  auto text = args.Require("base64");
  if (!text) return core::Fail(text.Error());
  auto data = chain::Base64::Decode(*text);
  if (!data) return core::Fail("--base64 is not canonical base64");
  // The positional names the kind of account to decode the bytes as.
  return gemfarm::DecodeAccountToJson(args.Positionals()[0], *data);
}

}  // namespace vantry::cli
