/*
 * Stores a short list of owners and their mints as one JSON file. Reading and remembering both go
 * through ReadAll, which keeps only well-formed parts, so a damaged piece disappears at the next
 * write. Nothing is cached in memory: the file is read on each call, and its order is the record
 * of which owner came last.
 */
#include "nft/NftCacheIndex.h"

#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "chain/PublicKey.h"

namespace vantry {

namespace {

using nlohmann::json;

struct Entry {
  std::string owner;
  std::vector<std::string> mints;
};

bool IsKey(const std::string& text) { return chain::PublicKey::FromBase58(text).has_value(); }

// {"version":1,"owners":[{"owner":"<key>","mints":["<key>",...]},...]}: what of it is well formed.
std::vector<Entry> ReadAll(const core::Storage& storage) {
  std::vector<Entry> entries;
  auto text = storage.Read(NftCacheIndex::File);
  if (!text) return entries;
  // With exceptions off, bad text gives a discarded value, which is not an object and so reads as
  // empty.
  const json doc = json::parse(*text, nullptr, false);
  if (!doc.is_object() || !doc.contains("owners") || !doc["owners"].is_array()) return entries;
  for (const json& o : doc["owners"]) {
    // Only accepted owners count towards the limit; malformed ones are skipped before being added.
    if (entries.size() == NftCacheIndex::MaxOwners) break;
    if (!o.is_object() || !o.contains("owner") || !o["owner"].is_string() || !o.contains("mints") ||
        !o["mints"].is_array())
      continue;
    Entry e{o["owner"].get<std::string>(), {}};
    if (!IsKey(e.owner)) continue;
    for (const json& m : o["mints"])
      if (m.is_string() && IsKey(m.get<std::string>())) e.mints.push_back(m.get<std::string>());
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

std::vector<std::string> NftCacheIndex::Mints(const core::Storage& storage, const std::string& owner) {
  for (auto& e : ReadAll(storage))
    if (e.owner == owner) return std::move(e.mints);
  return {};
}

core::Status NftCacheIndex::Remember(core::Storage& storage, const std::string& owner,
                                     const std::vector<std::string>& mints) {
  if (!IsKey(owner)) return core::Fail("not a key: " + owner.substr(0, 64));
  Entry mine{owner, {}};
  std::set<std::string> seen;
  // The set drops repeats while the vector keeps listing order: A, B, A becomes A, B.
  for (const auto& m : mints)
    if (IsKey(m) && seen.insert(m).second) mine.mints.push_back(m);
  std::vector<Entry> entries = ReadAll(storage);
  // The owner must also be in front: the same mints further back still cause a write, which renews
  // the owner's place.
  if (!entries.empty() && entries.front().owner == owner && entries.front().mints == mine.mints) return core::Success();
  // Removing the old entry first keeps one per owner. With eight others stored, the insert makes
  // nine and the resize drops the last.
  std::erase_if(entries, [&](const Entry& e) { return e.owner == owner; });
  entries.insert(entries.begin(), std::move(mine));
  if (entries.size() > MaxOwners) entries.resize(MaxOwners);
  json list = json::array();
  for (auto& e : entries) list.push_back({{"owner", e.owner}, {"mints", e.mints}});
  const json doc{{"version", 1}, {"owners", std::move(list)}};
  // Replaceable: an index lost in a crash only means the next load reads its cache files a little later.
  return storage.WriteAtomically(File, doc.dump(), core::Storage::Access::Shared, core::Durability::Replaceable);
}

}  // namespace vantry
