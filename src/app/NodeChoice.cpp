/*
 * Turns the settings into node addresses and headers, answering bad input with a warning and a
 * fallback or a skipped line. From settles the cluster first, because it picks the default RPC
 * address, from which the websocket address is derived unless one is set.
 */
#include "app/NodeChoice.h"

#include <algorithm>

#include "app/Settings.h"
#include "chain/ClusterEndpoints.h"

namespace vantry::app {
namespace {

// RFC 9110 token characters.
bool TokenCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The result views the caller's text and must not outlive it. Dropping a trailing '\r' makes CRLF
// lines read like LF ones.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

core::HttpHeaders NodeChoice::ParseHeaders(const std::string& lines, std::vector<std::string>& warnings) {
  core::HttpHeaders headers;
  std::size_t start = 0, number = 0;
  // With <=, an empty text or a final newline gives one more, blank line, which is skipped; end +
  // 1 then passes the size and ends the loop.
  while (start <= lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string_view line = Trim(std::string_view(lines).substr(start, end - start));
    start = end + 1;
    // Blank lines count too, so a warning's number matches the line in the setting.
    ++number;
    if (line.empty()) continue;
    // Only the first colon splits: "A: b:c" gives the name "A" and the value "b:c".
    const std::size_t colon = line.find(':');
    const std::string_view name = colon == std::string_view::npos ? line : Trim(line.substr(0, colon));
    const std::string_view value = colon == std::string_view::npos ? std::string_view() : Trim(line.substr(colon + 1));
    const bool nameOk =
        colon != std::string_view::npos && !name.empty() && std::all_of(name.begin(), name.end(), TokenCharacter);
    // The cast keeps bytes above 0x7f from comparing as negative where char is signed, so they
    // pass.
    const bool valueOk = std::none_of(value.begin(), value.end(), [](char c) {
      return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f;
    });
    if (!nameOk || !valueOk) {
      warnings.push_back("rpc-header line " + std::to_string(number) + " is not \"Name: value\"; it is not sent");
      continue;
    }
    headers.emplace_back(std::string(name), std::string(value));
  }
  return headers;
}

NodeChoice NodeChoice::From(const Settings& settings) {
  NodeChoice choice;
  const std::string clusterText = settings.Get("cluster", "localnet");
  if (auto cluster = chain::ParseCluster(clusterText)) {
    choice.cluster = *cluster;
  } else {
    choice.warnings.push_back("Unknown cluster '" + clusterText.substr(0, 40) + "'; using localnet");
  }
  choice.rpc = settings.Get("rpc", std::string(chain::ClusterEndpoints::DefaultRpc(choice.cluster)));
  const std::string ws = settings.Get("ws");
  // "none" turns the websocket off without a warning, while an unset value asks for the derived
  // address.
  if (ws == "none") {
    choice.ws.clear();
  } else if (!ws.empty()) {
    choice.ws = ws;
  } else if (auto derived = chain::ClusterEndpoints::WebsocketFor(choice.rpc)) {
    choice.ws = *derived;
  } else {
    choice.warnings.push_back("No websocket address can be derived from " +
                              chain::ClusterEndpoints::Redacted(choice.rpc) + "; set ws");
  }
  choice.headers = ParseHeaders(settings.Get("rpc-header"), choice.warnings);
  return choice;
}

}  // namespace vantry::app
