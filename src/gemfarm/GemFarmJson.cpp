/*
 * Turns wire records into JSON and back by walking their fields. A record type's static Fields
 * function hands a visitor the fields with their names: JsonFieldWriter collects them into an
 * object and JsonFieldReader fills them from one, so both directions follow a single field list.
 * DecodeAccountToJson picks the account type by name, deserializes the bytes and passes the result
 * to ToJson.
 */
#include "gemfarm/GemFarmJson.h"

#include <nlohmann/json.hpp>

#include "gemfarm/AuthorizationProof.h"
#include "gemfarm/Farm.h"
#include "gemfarm/Farmer.h"
#include "gemfarm/FixedRateConfig.h"
#include "gemfarm/JsonFieldReader.h"
#include "gemfarm/RarityConfig.h"
#include "gemfarm/VariableRateConfig.h"

namespace vantry::gemfarm {

namespace {

using Json = nlohmann::json;

// Builds a JSON object field by field; the mirror of JsonFieldReader.
class JsonFieldWriter {
 public:
  template <class T>
  void operator()(const char* name, const T& field) {
    // nlohmann::json keeps object keys sorted, so the output is in name order, not in the order in
    // which Fields visits the record.
    object[name] = Value(field);
  }

  Json object = Json::object();

 private:
  template <class T>
  requires std::is_unsigned_v<T>
  static Json Value(T number) {
    if constexpr (sizeof(T) == 8) return std::to_string(number);
    return number;
  }
  static Json Value(Int128 number) { return ToDecimal(number); }
  static Json Value(const chain::PublicKey& key) { return key.ToBase58(); }
  template <std::size_t N>
  static Json Value(const std::array<std::uint8_t, N>& bytes) {
    return core::ToHex(core::ByteView(bytes.data(), N));
  }
  template <class E>
  requires std::is_enum_v<E>
  static Json Value(E value) {
    const auto names = MemberNames(value);
    const auto number = static_cast<std::underlying_type_t<E>>(value);
    // The value itself is the index, so names must be listed from 0 without gaps: with three
    // names, 2 gives names[2] and 3 is written as the number 3.
    if (number < names.size()) return std::string(names[number]);
    return number;
  }
  template <class T>
  static Json Value(const std::optional<T>& value) {
    return value ? Value(*value) : Json(nullptr);
  }
  template <WireFields R>
  static Json Value(const R& record) {
    JsonFieldWriter nested;
    // A fresh writer per record gives a nested object; records inside records recurse through
    // here.
    R::Fields(nested, record);
    return nested.object;
  }
};

template <class A>
core::Result<Json> DecodeAccount(core::ByteView data) {
  auto account = A::Deserialize(data);
  if (!account) return core::Fail(account.Error());
  // The inner braces make a key-value pair and so an object; with single braces nlohmann::json
  // would build the array ["record", ...].
  return Json{{"record", account->has_value() ? ToJson(**account) : Json(nullptr)}};
}

}  // namespace

// The body is in this file, so other files can link only to the instantiations at the end; a new
// record type needs a line there.
template <class R>
Json ToJson(const R& record) {
  JsonFieldWriter writer;
  R::Fields(writer, record);
  return writer.object;
}

template <class R>
core::Result<R> FromJson(const Json& value) {
  JsonFieldReader reader(value, "");
  R record;
  R::Fields(reader, record);
  // Fields returns nothing to check, so errors met while reading surface here; until this succeeds
  // the record may be only partly filled.
  auto finished = reader.Finish();
  if (!finished) return core::Fail(finished.Error());
  return record;
}

core::Result<Json> DecodeAccountToJson(std::string_view kind, core::ByteView data) {
  if (kind == "farm") return DecodeAccount<Farm>(data);
  if (kind == "farmer") return DecodeAccount<Farmer>(data);
  if (kind == "authorization-proof") return DecodeAccount<AuthorizationProof>(data);
  return core::Fail("unknown account kind " + std::string(kind) + "; one of farm, farmer, authorization-proof");
}

// Every record and account can be shown; only the builders' argument records can be read.
template Json ToJson(const RarityConfig&);
template Json ToJson(const Number128&);
template Json ToJson(const TierConfig&);
template Json ToJson(const FixedRateSchedule&);
template Json ToJson(const FixedRateConfig&);
template Json ToJson(const VariableRateConfig&);
template Json ToJson(const FixedRateReward&);
template Json ToJson(const VariableRateReward&);
template Json ToJson(const FundsTracker&);
template Json ToJson(const TimeTracker&);
template Json ToJson(const FarmReward&);
template Json ToJson(const FarmConfig&);
template Json ToJson(const MaxCounts&);
template Json ToJson(const FarmerVariableRateReward&);
template Json ToJson(const FarmerFixedRateReward&);
template Json ToJson(const FarmerReward&);
template Json ToJson(const Farm&);
template Json ToJson(const Farmer&);
template Json ToJson(const AuthorizationProof&);

template core::Result<FarmConfig> FromJson(const Json&);
template core::Result<MaxCounts> FromJson(const Json&);
template core::Result<TierConfig> FromJson(const Json&);
template core::Result<FixedRateSchedule> FromJson(const Json&);
template core::Result<FixedRateConfig> FromJson(const Json&);
template core::Result<VariableRateConfig> FromJson(const Json&);
template core::Result<RarityConfig> FromJson(const Json&);

}  // namespace vantry::gemfarm
