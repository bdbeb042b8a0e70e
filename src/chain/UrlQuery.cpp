/*
 * Encodes and decodes percent-escaped text and, on top of that, whole query strings. Build escapes
 * names and values before joining them, and Parse splits on the raw separators before decoding, so
 * an '&' or '=' inside a value survives the trip.
 */
#include "chain/UrlQuery.h"

namespace vantry::chain {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UrlQuery::EncodeComponent(std::string_view text) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // As an unsigned char, a byte above 0x7F still shifts to an index from 0 to 15, where a signed
    // char could give a negative one. For example, '/' (0x2F) becomes %2F.
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(Digits[c >> 4]);
      out.push_back(Digits[c & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> UrlQuery::DecodeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] != '%') {
      out.push_back(text[i]);
    } else {
      // Both hex digits must be present: "%4" has size 2 and is refused at i = 0, while "%41"
      // passes and yields 4 * 16 + 1 = 65, 'A'.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    }
  }
  return out;
}

std::string UrlQuery::Build(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out.push_back('&');
    out += EncodeComponent(name) + "=" + EncodeComponent(value);
  }
  return out;
}

std::optional<UrlQuery::Fields> UrlQuery::Parse(std::string_view query) {
  Fields fields;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    // The last piece needs its own case: npos + 1 wraps to 0, which would keep the query unchanged
    // and the loop running forever.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    auto name = DecodeComponent(piece.substr(0, eq));
    auto value = DecodeComponent(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    // Names are compared after decoding, so "a=1&%61=2" is refused as a duplicate.
    if (!fields.emplace(std::move(*name), std::move(*value)).second) return std::nullopt;
  }
  return fields;
}

}  // namespace vantry::chain
