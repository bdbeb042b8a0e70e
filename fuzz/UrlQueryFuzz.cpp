// libFuzzer target: the query of a deep link (a wallet app's redirect, or any link another program hands
// the game). Parsing never crashes; fields that parse build back into a query that parses to the same
// fields, and a decoded component encodes back to text that decodes to it again.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "chain/UrlQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vantry::chain::UrlQuery;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto decoded = UrlQuery::DecodeComponent(text)) {
    if (UrlQuery::DecodeComponent(UrlQuery::EncodeComponent(*decoded)) != decoded) __builtin_trap();
  }
  auto fields = UrlQuery::Parse(text);
  if (!fields) return 0;
  std::vector<std::pair<std::string, std::string>> pairs(fields->begin(), fields->end());
  auto again = UrlQuery::Parse(UrlQuery::Build(pairs));
  // An empty name builds as "=value", which parses back; the round trip keeps every field.
  if (!again || *again != *fields) __builtin_trap();
  return 0;
}
