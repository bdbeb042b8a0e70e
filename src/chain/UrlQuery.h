#pragma once
// UrlQuery: percent-encoding of URL components and the query of a URL, for deep links to and from a
// wallet app. Both directions carry outside input: decoding refuses what it cannot read unambiguously.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantry::chain {

struct UrlQuery {
  using Fields = std::map<std::string, std::string>;

  // Every byte outside A-Z a-z 0-9 - _ . ~ as %XX (upper-case hex), so the text can sit in a path segment
  // or a query value of any URL.
  static std::string EncodeComponent(std::string_view text);
  // The text with %XX escapes replaced and '+' read as a space (form encoding); none when an escape is cut
  // short or not hex.
  static std::optional<std::string> DecodeComponent(std::string_view text);

  // "name=value&..." with both sides encoded, in the order given.
  static std::string Build(const std::vector<std::pair<std::string, std::string>>& fields);
  // The fields of "name=value&..." (no leading '?'), decoded. None when an escape is malformed or a name
  // appears twice: which of two values the sender meant cannot be told, so neither is taken. A field
  // without '=' has the empty value; empty pieces ("a=1&&b=2") are skipped.
  static std::optional<Fields> Parse(std::string_view query);
};

}  // namespace vantry::chain
