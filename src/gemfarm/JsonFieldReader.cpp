/*
 * Checks JSON values against the C++ type of the field they fill and converts them, keeping the
 * first failure as text. Member notes each name that is asked for, and Finish compares those names
 * with the object's own keys, so Finish belongs after the last field has been read.
 */
#include "gemfarm/JsonFieldReader.h"

#include <charconv>

namespace vantry::gemfarm {

JsonFieldReader::JsonFieldReader(const nlohmann::json& object, std::string path)
    : _object(object), _path(std::move(path)) {
  if (!_object.is_object()) Fail((_path.empty() ? std::string("the value") : _path) + " must be a JSON object");
}

core::Status JsonFieldReader::Finish() const {
  if (!Ok()) return core::Fail(_error);
  for (const auto& [key, value] : _object.items()) {
    if (!_asked.count(key)) return core::Fail(Path(key.c_str()) + " is not a known field");
  }
  return core::Success();
}

// The name is noted before the lookup, so a field that was asked for never counts as unknown,
// whether or not the object has it.
const nlohmann::json* JsonFieldReader::Member(const char* name) {
  _asked.insert(name);
  if (!_object.is_object()) return nullptr;
  auto found = _object.find(name);
  return found == _object.end() ? nullptr : &*found;
}

void JsonFieldReader::Read(const nlohmann::json& value, bool& field, const std::string& path) {
  if (!value.is_boolean()) return Fail(path + " must be true or false");
  field = value.get<bool>();
}

void JsonFieldReader::Read(const nlohmann::json& value, chain::PublicKey& field, const std::string& path) {
  auto key = value.is_string() ? chain::PublicKey::FromBase58(value.get_ref<const std::string&>()) : std::nullopt;
  if (!key) return Fail(path + " must be a base58 public key");
  field = *key;
}

bool JsonFieldReader::ReadUnsigned(const nlohmann::json& value, std::uint64_t& number, bool wide,
                                   const std::string& path) {
  // JSON built in code from a signed int holds a signed number even when it is 5, so the second
  // test lets non-negative ones through.
  if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    number = value.get<std::uint64_t>();
    return true;
  }
  if (wide && value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    const char* end = text.data() + text.size();
    // Without the check that parsing stopped at the end, "12x" would pass as 12.
    // "18446744073709551616", one above the maximum, comes back as a range error.
    auto [stop, error] = std::from_chars(text.data(), end, number);
    if (!text.empty() && error == std::errc() && stop == end) return true;
  }
  Fail(path +
       (wide ? " must be a decimal string from 0 to 18446744073709551615" : " must be a whole number from 0 up"));
  return false;
}

std::string JsonFieldReader::JoinNames(std::span<const std::string_view> names) {
  std::string joined;
  for (auto name : names) joined += (joined.empty() ? "" : ", ") + std::string(name);
  return joined;
}

}  // namespace vantry::gemfarm
