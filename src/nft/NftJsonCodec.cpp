/*
 * Turns NFT records into cache text and back, and reads off-chain documents into the same document
 * type. Writing builds ordered_json values from the inside out, so keys are dumped in the order
 * they are inserted. Reading goes through one key lookup, on which the text, number, flag and list
 * readers stand; a flag passed down through them selects exact keys for cache text and case-blind
 * keys for documents. A missing or mistyped field becomes an empty value instead of an error, so
 * only a wrong outer shape yields none. Nothing is kept between calls.
 */
#include "nft/NftJsonCodec.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace vantry {

using ordered = nlohmann::ordered_json;
using json = nlohmann::json;

namespace {

// ---------------------------------------------------------------- writing (cache)

ordered Creators(const std::vector<NftCreator>& creators) {
  // Starts as an explicit array because a default-made value is null, and an empty list would then
  // be dumped as null instead of [].
  ordered list = ordered::array();
  for (auto& c : creators)
    list.push_back(ordered{{"address", c.address}, {"verified", c.verified}, {"share", c.share}});
  return list;
}

ordered Document(const NftJson& d) {
  ordered attributes = ordered::array();
  for (auto& a : d.attributes) attributes.push_back(ordered{{"trait_type", a.trait_type}, {"value", a.value}});
  ordered files = ordered::array();
  for (auto& f : d.properties.files) files.push_back(ordered{{"uri", f.uri}, {"type", f.type}});
  // The library takes a braced list for an object only while each element is a pair starting with
  // a string; one entry of another shape would turn the whole into an array.
  ordered properties{
      {"files", files}, {"category", d.properties.category}, {"creators", Creators(d.properties.creators)}};
  return ordered{{"name", d.name},   {"description", d.description}, {"previewUrl", d.previewUrl},
                 {"image", d.image}, {"attributes", attributes},     {"properties", properties}};
}

// ---------------------------------------------------------------- reading, with a key matcher

// Looks a key up exactly or without regard to case.
const json* Member(const json& object, const char* key, bool anyCase) {
  // Needed before the loop below, since key() throws on the iterator of an array. The pointer
  // returned points into `object` and is valid only while that lives unchanged.
  if (!object.is_object()) return nullptr;
  // An exact key wins over one differing in case: with "Name" and "name" both present, "name"
  // finds the second.
  if (auto it = object.find(key); it != object.end()) return &*it;
  if (!anyCase) return nullptr;
  std::string wanted(key);
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& k = it.key();
    // Sizes are compared first because std::equal reads as many characters of `wanted` as `k` has.
    // The casts keep bytes above 127 from reaching tolower as negative values, which is undefined.
    if (k.size() == wanted.size() && std::equal(k.begin(), k.end(), wanted.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return &*it;
  }
  return nullptr;
}

std::string Text(const json& o, const char* key, bool anyCase) {
  const json* v = Member(o, key, anyCase);
  if (!v) return {};
  if (v->is_string()) return v->get<std::string>();
  // 5 becomes "5" and true becomes "true"; null, arrays and objects fall through to the empty
  // text.
  if (v->is_number() || v->is_boolean()) return v->dump();  // lenient: documents often carry numbers as values
  return {};
}

template <class Int>
Int Number(const json& o, const char* key, bool anyCase) {
  const json* v = Member(o, key, anyCase);
  // Both 5.0 and "5" count as not an integer here and give 0.
  if (!v || !v->is_number_integer()) return 0;
  auto n = v->get<long long>();
  // Clamping keeps the narrowing cast from wrapping: 3000000000 becomes 2147483647.
  return static_cast<Int>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

bool Flag(const json& o, const char* key, bool anyCase) {
  const json* v = Member(o, key, anyCase);
  // Only a JSON true counts; 1 or "true" reads as false.
  return v && v->is_boolean() && v->get<bool>();
}

template <class T, class F>
std::vector<T> List(const json& o, const char* key, bool anyCase, F&& read) {
  std::vector<T> out;
  const json* v = Member(o, key, anyCase);
  if (!v || !v->is_array()) return out;
  // Elements that are not objects are dropped and the rest keep their order, so [{...}, null, 3]
  // gives one entry.
  for (auto& item : *v)
    if (item.is_object()) out.push_back(read(item));
  return out;
}

std::vector<NftCreator> ReadCreators(const json& o, bool anyCase) {
  return List<NftCreator>(o, "creators", anyCase, [&](const json& c) {
    return NftCreator{Text(c, "address", anyCase), Flag(c, "verified", anyCase),
                      Number<std::int32_t>(c, "share", anyCase)};
  });
}

NftJson ReadDocument(const json& o, bool anyCase) {
  NftJson d;
  d.name = Text(o, "name", anyCase);
  d.description = Text(o, "description", anyCase);
  d.previewUrl = Text(o, "previewUrl", anyCase);
  d.image = Text(o, "image", anyCase);
  d.attributes = List<NftAttribute>(o, "attributes", anyCase, [&](const json& a) {
    return NftAttribute{Text(a, "trait_type", anyCase), Text(a, "value", anyCase)};
  });
  if (const json* p = Member(o, "properties", anyCase); p && p->is_object()) {
    d.properties.files = List<NftFile>(*p, "files", anyCase, [&](const json& f) {
      return NftFile{Text(f, "uri", anyCase), Text(f, "type", anyCase)};
    });
    d.properties.category = Text(*p, "category", anyCase);
    d.properties.creators = ReadCreators(*p, anyCase);
  }
  return d;
}

}  // namespace

std::string NftJsonCodec::ToCacheText(const VantryNft& nft) {
  const NftMetadata& m = nft.MetaplexData;
  // A record without a document is written with an empty one, so reading it back gives a document
  // with empty fields rather than none.
  ordered data{{"name", m.data.name},
               {"symbol", m.data.symbol},
               {"url", m.data.url},
               {"seller_fee_basis_points", m.data.seller_fee_basis_points},
               {"creators", Creators(m.data.creators)},
               {"json", Document(m.data.json.value_or(NftJson{}))}};
  ordered root{{"MetaplexData", ordered{{"authority", m.authority}, {"mint", m.mint}, {"data", data}}}};
  // The default handler throws on text that is not valid UTF-8; this one writes the replacement
  // character for the bad bytes, so such a name reads back changed.
  return root.dump(-1, ' ', false, ordered::error_handler_t::replace);
}

std::optional<VantryNft> NftJsonCodec::FromCacheText(std::string_view text) {
  // With exceptions off, malformed or empty text comes back as a discarded value, tested next.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const json* meta = Member(root, "MetaplexData", false);
  if (!meta || !meta->is_object()) return std::nullopt;
  VantryNft nft;
  nft.MetaplexData.authority = Text(*meta, "authority", false);
  nft.MetaplexData.mint = Text(*meta, "mint", false);
  // Unlike "MetaplexData", this object may be absent: the record is still returned, with its
  // on-chain fields left as constructed.
  if (const json* data = Member(*meta, "data", false); data && data->is_object()) {
    NftOnChainData& d = nft.MetaplexData.data;
    d.name = Text(*data, "name", false);
    d.symbol = Text(*data, "symbol", false);
    d.url = Text(*data, "url", false);
    d.seller_fee_basis_points = Number<std::int32_t>(*data, "seller_fee_basis_points", false);
    d.creators = ReadCreators(*data, false);
    if (const json* doc = Member(*data, "json", false); doc && doc->is_object()) d.json = ReadDocument(*doc, false);
  }
  return nft;
}

std::optional<NftJson> NftJsonCodec::DocumentFromText(std::string_view text) {
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  return ReadDocument(root, true);
}

}  // namespace vantry
