#pragma once
// JsonFieldReader: the visitor that fills a gem-farm record, or a builder's arguments, from a JSON object
// in the conventions of GemFarmJson.h. The first failure sticks and names the field by its path
// ("fixedRateConfig.Schedule.Tier1.RewardRate").

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "chain/PublicKey.h"
#include "core/Result.h"
#include "gemfarm/WireFields.h"

namespace vantry::gemfarm {

class JsonFieldReader {
 public:
  // `path` prefixes field names in failures; empty for the top level.
  JsonFieldReader(const nlohmann::json& object, std::string path);

  // A field that must be there; optionals may be null or left out.
  template <class T>
  void operator()(const char* name, T& field) {
    if (!Ok()) return;
    const nlohmann::json* value = Member(name);
    if (!value || value->is_null()) return Fail(Path(name) + " is required");
    Read(*value, field, Path(name));
  }
  template <class T>
  void operator()(const char* name, std::optional<T>& field) {
    if (!Ok()) return;
    const nlohmann::json* value = Member(name);
    field.reset();
    if (!value || value->is_null()) return;
    T inner{};
    Read(*value, inner, Path(name));
    if (Ok()) field = std::move(inner);
  }

  // The value of one field, for builder arguments.
  template <class T>
  T Take(const char* name) {
    T value{};
    (*this)(name, value);
    return value;
  }

  bool Ok() const { return _error.empty(); }
  // The first failure, or one naming a member the object has but nobody asked for.
  [[nodiscard]] core::Status Finish() const;

 private:
  const nlohmann::json* Member(const char* name);
  std::string Path(const char* name) const { return _path.empty() ? name : _path + "." + name; }
  void Fail(std::string reason) {
    if (Ok()) _error = std::move(reason);
  }

  template <class T>
  requires std::is_unsigned_v<T>
  void Read(const nlohmann::json& value, T& field, const std::string& path) {
    std::uint64_t number = 0;
    if (!ReadUnsigned(value, number, sizeof(T) == 8, path)) return;
    if (number > static_cast<std::uint64_t>(static_cast<T>(~T(0)))) {
      return Fail(path + " is out of range: at most " + std::to_string(static_cast<T>(~T(0))));
    }
    field = static_cast<T>(number);
  }
  void Read(const nlohmann::json& value, bool& field, const std::string& path);
  void Read(const nlohmann::json& value, chain::PublicKey& field, const std::string& path);
  template <class E>
  requires std::is_enum_v<E>
  void Read(const nlohmann::json& value, E& field, const std::string& path) {
    const auto names = MemberNames(E{});
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (value.is_string() && value.get_ref<const std::string&>() == names[i]) {
        field = static_cast<E>(i);
        return;
      }
    }
    Fail(path + " must be one of " + JoinNames(names));
  }
  template <class T>
  void Read(const nlohmann::json& value, std::vector<T>& field, const std::string& path) {
    if (!value.is_array()) return Fail(path + " must be an array");
    field.assign(value.size(), T{});
    for (std::size_t i = 0; i < value.size() && Ok(); ++i)
      Read(value[i], field[i], path + "[" + std::to_string(i) + "]");
  }
  template <WireFields R>
  void Read(const nlohmann::json& value, R& field, const std::string& path) {
    if (!value.is_object()) return Fail(path + " must be an object");
    JsonFieldReader nested(value, path);
    R::Fields(nested, field);
    auto finished = nested.Finish();
    if (!finished) Fail(finished.Error());
  }

  // 64-bit numbers come as decimal strings (JSON numbers are accepted too); smaller ones as numbers.
  bool ReadUnsigned(const nlohmann::json& value, std::uint64_t& number, bool wide, const std::string& path);
  static std::string JoinNames(std::span<const std::string_view> names);

  const nlohmann::json& _object;
  std::string _path;
  std::set<std::string> _asked;
  std::string _error;
};

}  // namespace vantry::gemfarm
