/*
 * Turns the JSON text of a node's answers into typed records, with every mismatch reported as a
 * reason instead of an exception. The public parsers for request answers hand a reader to
 * ParseWith, which checks the envelope and lets the reader see only the `result` value. Readers
 * nest: ReadContext takes off the slot, ReadList walks a list, and the record readers below them
 * are built from the small field helpers at the top. A failure travels up through these layers as
 * a Result and ends in the answer's `reason`. SimulationData and Streaming do without ParseWith,
 * because their text is not the answer to one HTTP request, but they share its JSON parsing and
 * readers. Nothing is kept between calls, so the parsers can be called in any order.
 */
#include "chain/RpcResponseParser.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/Result.h"

namespace vantry::chain {
namespace {

using Json = nlohmann::json;
using core::Fail;
using core::Result;

// ---- field access that reports the first thing that was not as expected --------------------------------

const Json* Field(const Json& object, const char* key) {
  // A value that is not an object simply has no fields, so lookups can be chained without a type
  // check at each level. A field holding JSON null still gives a non-null pointer, so callers that
  // accept null must test for it. The pointer refers into the document and is valid only while
  // that document lives.
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Builds the one sentence form used for mismatches: "account.owner" and "a text" give
// "account.owner is not a text". Both parts must read well around " is not ".
core::Failure Missing(std::string_view what, std::string_view expected) {
  return Fail(std::string(what) + " is not " + std::string(expected));
}

// A negative number is refused as well: the library stores -1 as a signed integer, which is not
// number_unsigned. The check must come before get, which would otherwise convert the number
// silently.
Result<std::uint64_t> U64(const Json& value, std::string_view what) {
  // number_unsigned holds every u64 exactly; a float (or a number past 2^64-1) is refused.
  if (!value.is_number_unsigned()) return Missing(what, "an unsigned integer");
  return value.get<std::uint64_t>();
}
Result<std::uint64_t> U64(const Json& object, const char* key, std::string_view what) {
  const Json* v = Field(object, key);
  return v ? U64(*v, what) : Result<std::uint64_t>(Missing(what, "present"));
}
// Absent and null both succeed with none, while a present value of the wrong type is still a
// failure. Callers therefore test the Result first and only then look into the optional.
Result<std::optional<std::uint64_t>> OptionalU64(const Json& object, const char* key, std::string_view what) {
  const Json* v = Field(object, key);
  if (!v || v->is_null()) return std::optional<std::uint64_t>();
  auto n = U64(*v, what);
  if (!n) return Fail(n.Error());
  return std::optional<std::uint64_t>(*n);
}
Result<std::string> Text(const Json& object, const char* key, std::string_view what) {
  const Json* v = Field(object, key);
  if (!v || !v->is_string()) return Missing(what, "a text");
  return v->get<std::string>();
}
Result<bool> Flag(const Json& object, const char* key, std::string_view what) {
  const Json* v = Field(object, key);
  if (!v || !v->is_boolean()) return Missing(what, "true or false");
  return v->get<bool>();
}
// A JSON value kept as text: empty for null or absent.
std::string JsonText(const Json* value) { return value && !value->is_null() ? value->dump() : std::string(); }

// Reads the text first, so a field that is absent or not a text is reported differently from a
// text that does not decode to a Key.
template <class Key>
Result<Key> Base58Key(const Json& object, const char* key, std::string_view what) {
  auto text = Text(object, key, what);
  if (!text) return Fail(text.Error());
  auto parsed = Key::FromBase58(*text);
  if (!parsed) return Missing(what, "a base58 value of the right size");
  return *parsed;
}

// ---- readers of one result --------------------------------------------------------------------------------

Result<AccountInfo> ReadAccount(const Json& a) {
  if (!a.is_object()) return Missing("account", "an object");
  AccountInfo info;
  auto lamports = U64(a, "lamports", "account.lamports");
  if (!lamports) return Fail(lamports.Error());
  info.lamports = *lamports;
  auto owner = Text(a, "owner", "account.owner");
  if (!owner) return Fail(owner.Error());
  // The owner is stored as the node wrote it; unlike the addresses read through Base58Key, it is
  // not decoded or checked here.
  info.owner = *owner;
  auto executable = Flag(a, "executable", "account.executable");
  if (!executable) return Fail(executable.Error());
  info.executable = *executable;
  // Must stay an exact integer: the usual value 18446744073709551615 (2^64-1) has no exact double
  // and would round to 2^64.
  auto rentEpoch = U64(a, "rentEpoch", "account.rentEpoch");
  if (!rentEpoch) return Fail(rentEpoch.Error());
  info.rentEpoch = *rentEpoch;
  auto space = OptionalU64(a, "space", "account.space");  // older nodes leave it out
  if (!space) return Fail(space.Error());
  const Json* data = Field(a, "data");
  // The expected form is a list such as [text, "base64"]. A parsed object, which a node sends for
  // jsonParsed, and an empty list are both refused here.
  if (!data || !data->is_array() || data->empty()) return Missing("account.data", "a [data, encoding] list");
  for (const Json& part : *data) {
    if (!part.is_string()) return Missing("account.data", "a list of texts");
    // The parts are kept in their order and still encoded; decoding is left to the user of
    // AccountInfo.
    info.data.push_back(part.get<std::string>());
  }
  // An answer without `space` gives 0, so a reader of the record cannot tell it from an account
  // reported with 0 bytes.
  info.space = space->value_or(0);
  return info;
}

Result<std::optional<AccountInfo>> ReadOptionalAccount(const Json& a) {
  // Null is how the node says that no account exists at the address, so it is a success holding
  // none, not a failure.
  if (a.is_null()) return std::optional<AccountInfo>();
  auto account = ReadAccount(a);
  if (!account) return Fail(account.Error());
  return std::optional<AccountInfo>(std::move(account).Value());
}

// `{context:{slot}, value}` with the value read by `read`.
template <class T, class Read>
Result<ResponseValue<T>> ReadContext(const Json& r, Read read) {
  // Only an absent `value` key fails here. A `value` of null is passed on, because its meaning
  // depends on the reader: ReadOptionalAccount takes it as none, ReadLamports refuses it.
  const Json* context = Field(r, "context");
  const Json* value = Field(r, "value");
  if (!context || !value) return Missing("the result", "a {context, value} object");
  auto slot = U64(*context, "slot", "context.slot");
  if (!slot) return Fail(slot.Error());
  Result<T> v = read(*value);
  if (!v) return Fail(v.Error());
  return ResponseValue<T>{*slot, std::move(v).Value()};
}

// Gives exactly one entry per item, in the node's order, so callers can match entry i with the
// i-th key they asked for. The first item that cannot be read fails the whole list, since leaving
// it out would shift the entries after it.
template <class T, class ReadOne>
Result<std::vector<T>> ReadList(const Json& list, std::string_view what, ReadOne readOne) {
  if (!list.is_array()) return Missing(what, "a list");
  std::vector<T> out;
  out.reserve(list.size());
  for (const Json& item : list) {
    Result<T> one = readOne(item);
    if (!one) return Fail(one.Error());
    out.push_back(std::move(one).Value());
  }
  return out;
}

Result<TokenAmount> ReadTokenAmount(const Json& t) {
  TokenAmount amount;
  auto raw = Text(t, "amount", "tokenAmount.amount");
  if (!raw) return Fail(raw.Error());
  // The raw amount stays a text, as the wire has it; that it holds a number is not checked here.
  amount.amount = *raw;
  auto decimals = U64(t, "decimals", "tokenAmount.decimals");
  // The bound keeps the cast to int exact. A wrong type and a count such as 256 share one reason.
  if (!decimals || *decimals > 255) return Missing("tokenAmount.decimals", "a count of decimals");
  amount.decimals = static_cast<int>(*decimals);
  const Json* ui = Field(t, "uiAmount");
  // A null or absent uiAmount leaves the record's default in place, and the same goes for
  // uiAmountString below. Both are display forms of the raw amount, so their absence does not fail
  // the account.
  if (ui && ui->is_number()) amount.uiAmount = ui->get<double>();
  auto uiText = Text(t, "uiAmountString", "tokenAmount.uiAmountString");
  if (uiText) amount.uiAmountString = *uiText;
  return amount;
}

// A jsonParsed token account, or none for an entry the node did not parse as one.
Result<std::optional<TokenAccount>> ReadTokenAccount(const Json& item) {
  auto pubkey = Base58Key<PublicKey>(item, "pubkey", "pubkey");
  if (!pubkey) return Fail(pubkey.Error());
  const Json* account = Field(item, "account");
  if (!account) return Missing("account", "present");
  auto lamports = U64(*account, "lamports", "account.lamports");
  if (!lamports) return Fail(lamports.Error());
  const Json* data = Field(*account, "data");
  // With jsonParsed, a node falls back to [data, encoding] for an account it cannot parse. Such an
  // entry becomes none and is skipped by ReadTokenAccounts, while a `data` that is absent or has
  // no `parsed` field fails the whole answer.
  if (data && data->is_array()) return std::optional<TokenAccount>();  // unparsed: raw base64
  const Json* parsed = data ? Field(*data, "parsed") : nullptr;
  if (!parsed) return Missing("account.data", "parsed token data");
  auto type = Text(*parsed, "type", "parsed.type");
  if (!type) return Fail(type.Error());
  // A token program also owns accounts of other types, such as mints; those are skipped, not
  // treated as a fault.
  if (*type != "account") return std::optional<TokenAccount>();
  const Json* info = Field(*parsed, "info");
  if (!info) return Missing("parsed.info", "present");
  TokenAccount out;
  out.PublicKey = pubkey->ToBase58();
  out.lamports = *lamports;
  auto isNative = Flag(*info, "isNative", "info.isNative");
  auto mint = Base58Key<chain::PublicKey>(*info, "mint", "info.mint");
  auto owner = Base58Key<chain::PublicKey>(*info, "owner", "info.owner");
  auto state = Text(*info, "state", "info.state");
  const Json* amount = Field(*info, "tokenAmount");
  // The fields were all read before this point, so the order of these checks decides which reason
  // is reported when several fields are wrong.
  if (!isNative) return Fail(isNative.Error());
  if (!mint) return Fail(mint.Error());
  if (!owner) return Fail(owner.Error());
  if (!state) return Fail(state.Error());
  if (!amount) return Missing("info.tokenAmount", "present");
  auto tokenAmount = ReadTokenAmount(*amount);
  if (!tokenAmount) return Fail(tokenAmount.Error());
  out.Info = TokenAccountInfoDetails{*isNative, mint->ToBase58(), owner->ToBase58(), *state, *tokenAmount};
  return std::optional<TokenAccount>(std::move(out));
}

// Has its own loop instead of ReadList because entries that read as none are left out. The result
// can be shorter than the node's list, so positions here do not correspond to positions there.
Result<std::vector<TokenAccount>> ReadTokenAccounts(const Json& list) {
  if (!list.is_array()) return Missing("the token accounts", "a list");
  std::vector<TokenAccount> out;
  for (const Json& item : list) {
    auto one = ReadTokenAccount(item);
    if (!one) return Fail(one.Error());
    // The first dereference opens the Result, the second the optional inside it; both were checked
    // just before.
    if (one->has_value()) out.push_back(std::move(**one));
  }
  return out;
}

Result<std::optional<SignatureStatus>> ReadSignatureStatus(const Json& s) {
  // Null means the node does not know the signature. The entry is kept as none, so that the list
  // still lines up with the signatures asked for.
  if (s.is_null()) return std::optional<SignatureStatus>();
  SignatureStatus status;
  auto slot = U64(s, "slot", "status.slot");
  if (!slot) return Fail(slot.Error());
  status.slot = *slot;
  auto confirmations = OptionalU64(s, "confirmations", "status.confirmations");
  if (!confirmations) return Fail(confirmations.Error());
  status.confirmations = *confirmations;
  // Failed() depends on this text being empty for success, so a JSON null must become an empty
  // string and not the text "null".
  status.err = JsonText(Field(s, "err"));
  const Json* level = Field(s, "confirmationStatus");
  if (level && level->is_string())
    status.confirmationStatus = level->get<std::string>();
  else if (level && !level->is_null())
    return Missing("status.confirmationStatus", "a text");
  return std::optional<SignatureStatus>(std::move(status));
}

// Reads the older shape, where the fee sits one level down in `feeCalculator`. A value in the
// getLatestBlockhash shape has no such field and fails here; ReadLatestBlockhash reads that one.
Result<RecentBlockhash> ReadRecentBlockhash(const Json& v) {
  auto hash = Base58Key<Blockhash>(v, "blockhash", "value.blockhash");
  if (!hash) return Fail(hash.Error());
  const Json* calculator = Field(v, "feeCalculator");
  if (!calculator) return Missing("value.feeCalculator", "present");
  auto fee = U64(*calculator, "lamportsPerSignature", "feeCalculator.lamportsPerSignature");
  if (!fee) return Fail(fee.Error());
  auto lastValid = OptionalU64(v, "lastValidBlockHeight", "value.lastValidBlockHeight");
  if (!lastValid) return Fail(lastValid.Error());
  return RecentBlockhash{*hash, Lamports(*fee), *lastValid};
}

Result<LatestBlockhash> ReadLatestBlockhash(const Json& v) {
  auto hash = Base58Key<Blockhash>(v, "blockhash", "value.blockhash");
  if (!hash) return Fail(hash.Error());
  auto lastValid = U64(v, "lastValidBlockHeight", "value.lastValidBlockHeight");
  if (!lastValid) return Fail(lastValid.Error());
  return LatestBlockhash{*hash, *lastValid};
}

// Serves both the value of simulateTransaction and, through SimulationData, the data of a failed
// preflight. Absent fields leave their defaults: an empty `err`, no logs, no units.
Result<SimulationResult> ReadSimulation(const Json& v) {
  if (!v.is_object()) return Missing("the simulation result", "an object");
  SimulationResult out;
  out.err = JsonText(Field(v, "err"));
  const Json* logs = Field(v, "logs");
  // Logs that are null or absent leave the list empty, but a line inside the list that is not a
  // text fails the result.
  if (logs && logs->is_array()) {
    for (const Json& line : *logs) {
      if (!line.is_string()) return Missing("simulation.logs", "a list of texts");
      out.logs.push_back(line.get<std::string>());
    }
  }
  auto units = OptionalU64(v, "unitsConsumed", "simulation.unitsConsumed");
  if (!units) return Fail(units.Error());
  out.unitsConsumed = *units;
  return out;
}

Result<ProgramAccount> ReadProgramAccount(const Json& item) {
  auto key = Base58Key<PublicKey>(item, "pubkey", "pubkey");
  if (!key) return Fail(key.Error());
  const Json* account = Field(item, "account");
  if (!account) return Missing("account", "present");
  auto info = ReadAccount(*account);
  if (!info) return Fail(info.Error());
  return ProgramAccount{*key, std::move(info).Value()};
}

Result<Lamports> ReadLamports(const Json& v) {
  auto n = U64(v, "the value");
  if (!n) return Fail(n.Error());
  return Lamports(*n);
}

Result<std::optional<Lamports>> ReadOptionalLamports(const Json& v) {
  // None means the node named no fee; a fee of 0 comes back as a value of 0. Callers must keep the
  // two apart.
  if (v.is_null()) return std::optional<Lamports>();
  auto n = ReadLamports(v);
  if (!n) return Fail(n.Error());
  return std::optional<Lamports>(*n);
}

Result<bool> ReadBool(const Json& v) {
  if (!v.is_boolean()) return Missing("the value", "true or false");
  return v.get<bool>();
}

Result<Signature> ReadSignature(const Json& v) {
  if (!v.is_string()) return Missing("the signature", "a text");
  // The node's text is decoded here, so a successful answer holds a usable signature and a
  // malformed one fails with a reason.
  auto signature = Signature::FromBase58(v.get<std::string>());
  if (!signature) return Missing("the signature", "base58 of 64 bytes");
  return *signature;
}

// ---- DAS assets -------------------------------------------------------------------------------------------

// Optional texts of an indexer's item: absent or null is empty; another type is a fault of the item.
Result<std::string> OptionalText(const Json* object, const char* key, std::string_view what) {
  // `object` may be null, so the result of a failed Field lookup can be passed straight in: an
  // asset without `content` simply gets empty texts.
  const Json* v = object ? Field(*object, key) : nullptr;
  if (!v || v->is_null()) return std::string();
  if (!v->is_string()) return Missing(what, "a text");
  return v->get<std::string>();
}
// An optional key: empty when absent, else it must be base58 of 32 bytes.
Result<std::string> OptionalKey(const Json* object, const char* key, std::string_view what) {
  auto text = OptionalText(object, key, what);
  if (!text) return text;
  // The empty text skips the check because it stands for "no key" here. A text that is present but
  // not a valid key fails the item.
  if (!text->empty() && !PublicKey::FromBase58(*text)) return Missing(what, "a base58 key");
  return text;
}
bool OptionalFlag(const Json* object, const char* key) {
  const Json* v = object ? Field(*object, key) : nullptr;
  return v && v->is_boolean() && v->get<bool>();  // "burnt": "<unknown>" and the like read as false
}

// Only a valid `id` is required. Absent parts leave their defaults, while a text, key, balance or
// decimals of the wrong form fails this one asset, which ReadDigitalAssetPage then leaves out
// without losing the page.
Result<DigitalAsset> ReadDigitalAsset(const Json& item) {
  if (!item.is_object()) return Missing("the asset", "an object");
  DigitalAsset a;
  auto id = Base58Key<PublicKey>(item, "id", "asset.id");
  if (!id) return Fail(id.Error());
  a.id = id->ToBase58();
  const Json* content = Field(item, "content");
  const Json* metadata = content ? Field(*content, "metadata") : nullptr;
  const Json* ownership = Field(item, "ownership");
  const Json* tokenInfo = Field(item, "token_info");
  const Json* royalty = Field(item, "royalty");
  // One row per text field: where it goes, the object it is read from (null when that part is
  // absent), its key, its name in a reason, and whether it must be a base58 key. The `into`
  // pointers aim at the local `a`, so the table must not outlive it.
  const struct {
    std::string* into;
    const Json* object;
    const char* key;
    const char* what;
    bool isKey;
  } texts[] = {
      {&a.interfaceName, &item, "interface", "asset.interface", false},
      {&a.jsonUri, content, "json_uri", "content.json_uri", false},
      {&a.name, metadata, "name", "content.metadata.name", false},
      {&a.symbol, metadata, "symbol", "content.metadata.symbol", false},
      {&a.tokenStandard, metadata, "token_standard", "content.metadata.token_standard", false},
      {&a.owner, ownership, "owner", "ownership.owner", true},
      {&a.tokenProgram, tokenInfo, "token_program", "token_info.token_program", true},
      {&a.tokenAccount, tokenInfo, "associated_token_address", "token_info.associated_token_address", true},
  };
  for (const auto& t : texts) {
    auto v = t.isKey ? OptionalKey(t.object, t.key, t.what) : OptionalText(t.object, t.key, t.what);
    if (!v) return Fail(v.Error());
    *t.into = std::move(v).Value();
  }
  const Json* compression = Field(item, "compression");
  a.compressed = OptionalFlag(compression, "compressed");
  a.burnt = OptionalFlag(&item, "burnt");
  a.frozen = OptionalFlag(ownership, "frozen");
  if (const Json* authorities = Field(item, "authorities"); authorities && authorities->is_array()) {
    // The update authority is the one with the "full" scope; without scopes, the first.
    for (const Json& entry : *authorities) {
      auto address = OptionalKey(&entry, "address", "authorities.address");
      // An authority without a usable address is passed over instead of failing the asset; the
      // creators below are treated the same way.
      if (!address || address->empty()) continue;
      const Json* scopes = Field(entry, "scopes");
      const bool full =
          scopes && scopes->is_array() && std::find(scopes->begin(), scopes->end(), "full") != scopes->end();
      // The first usable address is taken provisionally, and a later one replaces it only if its
      // scope is "full". With A scoped "other" and then B scoped "full", A is stored first, B
      // replaces it and the loop ends. Without B, A stays.
      if (a.updateAuthority.empty() || full) a.updateAuthority = *address;
      if (full) break;
    }
  }
  if (const Json* creators = Field(item, "creators"); creators && creators->is_array()) {
    for (const Json& entry : *creators) {
      auto address = OptionalKey(&entry, "address", "creators.address");
      if (!address || address->empty()) continue;
      DigitalAssetCreator c{*address, OptionalFlag(&entry, "verified"), 0};
      // A share is a percentage. One that is absent, not an unsigned integer or above 100 leaves
      // 0, and the creator is still listed.
      if (const Json* share = Field(entry, "share");
          share && share->is_number_unsigned() && share->get<std::uint64_t>() <= 100)
        c.share = static_cast<std::int32_t>(share->get<std::uint64_t>());
      a.creators.push_back(std::move(c));
    }
  }
  // Basis points are hundredths of a percent, so 500 is 5% and 10000 is the whole price. A value
  // outside that range is ignored and the default stays.
  if (const Json* bps = royalty ? Field(*royalty, "basis_points") : nullptr;
      bps && bps->is_number_unsigned() && bps->get<std::uint64_t>() <= 10000)
    a.sellerFeeBasisPoints = static_cast<std::int32_t>(bps->get<std::uint64_t>());
  // Stricter than the royalty above: a balance that is present but not an unsigned integer fails
  // the asset, so a wrong holding is not shown as the default.
  if (const Json* balance = tokenInfo ? Field(*tokenInfo, "balance") : nullptr; balance && !balance->is_null()) {
    auto n = U64(*balance, "token_info.balance");
    if (!n) return Fail(n.Error());
    a.balance = *n;
  }
  if (const Json* decimals = tokenInfo ? Field(*tokenInfo, "decimals") : nullptr; decimals && !decimals->is_null()) {
    auto n = U64(*decimals, "token_info.decimals");
    if (!n || *n > 255) return Missing("token_info.decimals", "a count of decimals");
    a.decimals = static_cast<int>(*n);
  }
  return a;
}

// Items that cannot be read are left out with their reason (at most this many reasons are kept).
constexpr std::size_t MaxSkipReasons = 16;

Result<DigitalAssetPage> ReadDigitalAssetPage(const Json& r) {
  if (!r.is_object()) return Missing("the result", "an object");
  const Json* items = Field(r, "items");
  if (!items || !items->is_array()) return Missing("the result's items", "a list");
  DigitalAssetPage page;
  if (const Json* total = Field(r, "total"); total && total->is_number_unsigned())
    page.total = total->get<std::uint64_t>();
  // Counts what the node sent, readable or not, so a caller can tell a full page from a short one
  // even when items were left out. With 100 items of which 20 are unreadable, `items` holds 80,
  // `skipped` 16 reasons and `itemsSeen` 100.
  page.itemsSeen = items->size();
  page.items.reserve(items->size());
  for (std::size_t i = 0; i < items->size(); ++i) {
    auto asset = ReadDigitalAsset((*items)[i]);
    if (asset) {
      page.items.push_back(std::move(asset).Value());
    } else if (page.skipped.size() < MaxSkipReasons) {
      // The index is the position in the node's list, not in `page.items`, which falls behind
      // after the first item left out.
      page.skipped.push_back("item " + std::to_string(i) + ": " + asset.Error());
    }
  }
  return page;
}

// ---- the JSON-RPC envelope --------------------------------------------------------------------------------

// Parses JSON text into `out`; false (with a reason in `info`) for anything that is not JSON.
bool ParseJson(std::string_view text, Json& out, std::string& reason) {
  // The depth is measured on the raw text first, so a document nested too deeply is never built.
  // Later steps such as dump go one call deeper per level.
  if (!RpcResponseParser::DepthWithin(text, RpcResponseParser::MaxJsonDepth)) {
    reason = "the answer nests deeper than " + std::to_string(RpcResponseParser::MaxJsonDepth) + " levels";
    return false;
  }
  // With exceptions turned off, bad input gives a discarded value, which must be tested before the
  // document is used.
  out = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (out.is_discarded()) {
    reason = "the answer is not JSON";
    return false;
  }
  return true;
}

// For status 429 with a retry value of 5 the note reads "HTTP status 429 (rate limited); retry
// after 5 s". The retry text is inserted as received.
std::string HttpNote(const RpcAnswer& answer) {
  std::string note = "HTTP status " + std::to_string(answer.httpStatus);
  if (answer.httpStatus == 429) note += " (rate limited)";
  if (!answer.retryAfter.empty()) note += "; retry after " + std::string(answer.retryAfter) + " s";
  return note;
}

bool Is2xx(long status) { return status >= 200 && status < 300; }

// The checks run from the envelope inwards: JSON, object, id, node error, HTTP status, result, and
// only then the reader. The first that fails sets the reason and returns, and `success` is set
// only after the last one.
template <class T, class Read>
RequestResult<T> ParseWith(const RpcAnswer& answer, Read read) {
  RequestResult<T> out;
  // Filled before any check, so that a failed result also carries the status and the body it came
  // from.
  out.httpStatus = answer.httpStatus;
  out.rawResponse = std::string(answer.body);
  try {
    Json doc;
    std::string reason;
    if (!ParseJson(answer.body, doc, reason)) {
      // Proxies often answer errors with an HTML page. For such a 502 the reason becomes "HTTP
      // status 502; the answer is not JSON", which names the cause and not just the symptom.
      out.reason = Is2xx(answer.httpStatus) ? reason : HttpNote(answer) + "; " + reason;
      return out;
    }
    if (!doc.is_object()) {
      out.reason = "the answer is not a JSON-RPC object";
      return out;
    }
    const Json* id = Field(doc, "id");
    // Checked before the error, so another request's error is not taken for this one's. For
    // request 7, an id of 8 or the text "7" is refused. An absent or null id passes, since
    // JSON-RPC uses null when the node could not read the request's id; a requestId of 0 turns the
    // check off.
    if (answer.requestId != 0 && id && !id->is_null() &&
        !(id->is_number_unsigned() && id->get<std::uint64_t>() == answer.requestId)) {
      out.reason = "the answer is for another request (id " + id->dump() + ")";
      return out;
    }
    // Comes before the HTTP status check because a node may send its error object with a non-2xx
    // status, and its code and message say more than the status alone.
    if (const Json* error = Field(doc, "error"); error && !error->is_null()) {
      const Json* code = Field(*error, "code");
      // Codes are usually negative, such as -32002, hence the signed type. Without a code,
      // `errorCode` stays none and the reason says "(no code)".
      if (code && code->is_number_integer()) out.errorCode = code->get<std::int64_t>();
      const Json* message = Field(*error, "message");
      if (message && message->is_string()) out.errorMessage = message->get<std::string>();
      // Kept as JSON text so that the envelope needs no knowledge of its shape; SimulationData
      // reads it back for a failed preflight.
      out.errorData = JsonText(Field(*error, "data"));
      out.reason = "node error " + (out.errorCode ? std::to_string(*out.errorCode) : std::string("(no code)")) + ": " +
                   out.errorMessage;
      if (!Is2xx(answer.httpStatus)) out.reason = HttpNote(answer) + "; " + out.reason;
      return out;
    }
    if (!Is2xx(answer.httpStatus)) {
      out.reason = HttpNote(answer);
      return out;
    }
    const Json* result = Field(doc, "result");
    // Only an absent key is refused; a null `result` goes to the reader, which decides whether
    // null has a meaning.
    if (!result) {
      out.reason = "the answer has neither a result nor an error";
      return out;
    }
    Result<T> value = read(*result);
    if (!value) {
      out.reason = "unexpected answer: " + value.Error();
      return out;
    }
    out.result = std::move(value).Value();
    out.success = true;
  } catch (const std::exception& e) {
    // The readers check every type before reading it; this is a last guard for the library's own throws.
    out.result.reset();
    // The status, the raw body and any node error filled in before the throw stay available to the
    // caller.
    out.success = false;
    out.reason = std::string("unexpected answer: ") + e.what();
  }
  return out;
}

}  // namespace

// A single pass without recursion, so the check itself needs no more stack for deep input. For
// [{"a":"]"}] the depth reaches 2, as the bracket inside the string is not counted; a limit of 2
// accepts the text and a limit of 1 refuses it at the brace.
bool RpcResponseParser::DepthWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"')
      inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      // Whether the brackets match is not judged here; ParseJson leaves that to the parser.
      --depth;
    }
  }
  return true;
}

RequestResult<AccountInfoResponse> RpcResponseParser::AccountInfo(const RpcAnswer& answer) {
  // The chain:: prefix is needed: inside this member function, plain AccountInfo names the
  // function and not the record. RecentBlockhash, LatestBlockhash and Signature below have the
  // same clash.
  return ParseWith<AccountInfoResponse>(
      answer, [](const Json& r) { return ReadContext<std::optional<chain::AccountInfo>>(r, ReadOptionalAccount); });
}

RequestResult<ResponseValue<std::vector<std::optional<AccountInfo>>>> RpcResponseParser::MultipleAccounts(
    const RpcAnswer& answer) {
  using List = std::vector<std::optional<chain::AccountInfo>>;
  // Null entries become none instead of being dropped, so entry i belongs to the i-th key of the
  // request.
  return ParseWith<ResponseValue<List>>(answer, [](const Json& r) {
    return ReadContext<List>(r, [](const Json& v) {
      return ReadList<std::optional<chain::AccountInfo>>(v, "the accounts", ReadOptionalAccount);
    });
  });
}

RequestResult<ResponseValue<std::vector<TokenAccount>>> RpcResponseParser::TokenAccountsByOwner(
    const RpcAnswer& answer) {
  return ParseWith<ResponseValue<std::vector<TokenAccount>>>(
      answer, [](const Json& r) { return ReadContext<std::vector<TokenAccount>>(r, ReadTokenAccounts); });
}

RequestResult<ResponseValue<std::vector<std::optional<SignatureStatus>>>> RpcResponseParser::SignatureStatuses(
    const RpcAnswer& answer) {
  using List = std::vector<std::optional<SignatureStatus>>;
  return ParseWith<ResponseValue<List>>(answer, [](const Json& r) {
    return ReadContext<List>(r, [](const Json& v) {
      return ReadList<std::optional<SignatureStatus>>(v, "the statuses", ReadSignatureStatus);
    });
  });
}

RequestResult<ResponseValue<RecentBlockhash>> RpcResponseParser::RecentBlockhash(const RpcAnswer& answer) {
  return ParseWith<ResponseValue<chain::RecentBlockhash>>(
      answer, [](const Json& r) { return ReadContext<chain::RecentBlockhash>(r, ReadRecentBlockhash); });
}

RequestResult<ResponseValue<LatestBlockhash>> RpcResponseParser::LatestBlockhash(const RpcAnswer& answer) {
  return ParseWith<ResponseValue<chain::LatestBlockhash>>(
      answer, [](const Json& r) { return ReadContext<chain::LatestBlockhash>(r, ReadLatestBlockhash); });
}

RequestResult<ResponseValue<std::optional<Lamports>>> RpcResponseParser::FeeForMessage(const RpcAnswer& answer) {
  return ParseWith<ResponseValue<std::optional<Lamports>>>(
      answer, [](const Json& r) { return ReadContext<std::optional<Lamports>>(r, ReadOptionalLamports); });
}

RequestResult<std::vector<PrioritizationFee>> RpcResponseParser::RecentPrioritizationFees(const RpcAnswer& answer) {
  // This result is a bare list without a context, so ReadList is applied to it directly;
  // ReadContext would fail on it. ProgramAccounts works the same way.
  return ParseWith<std::vector<PrioritizationFee>>(answer, [](const Json& r) {
    return ReadList<PrioritizationFee>(r, "the prioritization fees", [](const Json& item) -> Result<PrioritizationFee> {
      auto slot = U64(item, "slot", "prioritizationFee.slot");
      if (!slot) return Fail(slot.Error());
      auto fee = U64(item, "prioritizationFee", "prioritizationFee.prioritizationFee");
      if (!fee) return Fail(fee.Error());
      return PrioritizationFee{*slot, *fee};
    });
  });
}

RequestResult<ResponseValue<Lamports>> RpcResponseParser::Balance(const RpcAnswer& answer) {
  return ParseWith<ResponseValue<Lamports>>(answer,
                                            [](const Json& r) { return ReadContext<Lamports>(r, ReadLamports); });
}

RequestResult<ResponseValue<bool>> RpcResponseParser::BlockhashValid(const RpcAnswer& answer) {
  return ParseWith<ResponseValue<bool>>(answer, [](const Json& r) { return ReadContext<bool>(r, ReadBool); });
}

RequestResult<Lamports> RpcResponseParser::BareLamports(const RpcAnswer& answer) {
  // For results that are a plain number, as the rent-exemption minimum is. Balance uses the same
  // reader but has a context around the number.
  return ParseWith<Lamports>(answer, ReadLamports);
}

RequestResult<Signature> RpcResponseParser::Signature(const RpcAnswer& answer) {
  return ParseWith<chain::Signature>(answer, ReadSignature);
}

RequestResult<ResponseValue<SimulationResult>> RpcResponseParser::Simulation(const RpcAnswer& answer) {
  return ParseWith<ResponseValue<SimulationResult>>(
      answer, [](const Json& r) { return ReadContext<SimulationResult>(r, ReadSimulation); });
}

RequestResult<std::vector<ProgramAccount>> RpcResponseParser::ProgramAccounts(const RpcAnswer& answer) {
  return ParseWith<std::vector<ProgramAccount>>(
      answer, [](const Json& r) { return ReadList<ProgramAccount>(r, "the program accounts", ReadProgramAccount); });
}

RequestResult<DigitalAssetPage> RpcResponseParser::AssetsByOwner(const RpcAnswer& answer) {
  return ParseWith<DigitalAssetPage>(answer, ReadDigitalAssetPage);
}

RequestResult<std::string> RpcResponseParser::Health(const RpcAnswer& answer) {
  return ParseWith<std::string>(answer, [](const Json& r) -> Result<std::string> {
    // Any text is passed on, not just "ok"; a node that reports itself unhealthy answers with an
    // error, which ParseWith has already turned into a failure.
    if (!r.is_string()) return Missing("the health", "a text");
    return r.get<std::string>();
  });
}

RequestResult<NodeVersion> RpcResponseParser::Version(const RpcAnswer& answer) {
  return ParseWith<NodeVersion>(answer, [](const Json& r) -> Result<NodeVersion> {
    // The wire names contain hyphens. The version text is required, while the feature set may be
    // absent or null.
    auto core = Text(r, "solana-core", "solana-core");
    if (!core) return Fail(core.Error());
    auto features = OptionalU64(r, "feature-set", "feature-set");
    if (!features) return Fail(features.Error());
    return NodeVersion{*core, *features};
  });
}

std::optional<SimulationResult> RpcResponseParser::SimulationData(std::string_view errorDataJson) {
  try {
    Json doc;
    std::string reason;
    // An error without data has an empty `errorData`, which is not JSON, so it ends here as none.
    // None therefore covers both "no data" and "data of another shape".
    if (!ParseJson(errorDataJson, doc, reason)) return std::nullopt;
    auto simulation = ReadSimulation(doc);
    if (!simulation) return std::nullopt;
    return std::move(simulation).Value();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Sorts one message of the streaming connection. Text that is not JSON, not an object, or neither
// answer nor notification returns with a reason and leaves `kind` at its default, so callers
// should look at `kind` before the other fields.
StreamingMessage RpcResponseParser::Streaming(std::string_view text) {
  StreamingMessage out;
  try {
    Json doc;
    if (!ParseJson(text, doc, out.reason)) return out;
    if (!doc.is_object()) {
      out.reason = "the message is not a JSON-RPC object";
      return out;
    }
    // A `method` marks a message the node sent on its own; answers to requests have none. Testing
    // it first keeps notifications away from the id handling below.
    if (const Json* method = Field(doc, "method")) {
      // Set before the name is compared, so a notification of another method returns as Other
      // without a reason: it is ignored, not faulty.
      out.kind = StreamingMessage::Kind::Other;
      if (!method->is_string() || method->get<std::string>() != "accountNotification") return out;
      const Json* params = Field(doc, "params");
      const Json* result = params ? Field(*params, "result") : nullptr;
      auto subscription = params ? U64(*params, "subscription", "params.subscription")
                                 : Result<std::uint64_t>(Missing("params", "present"));
      if (!result || !subscription) {
        out.kind = StreamingMessage::Kind::Malformed;
        // When both parts are bad, the subscription's reason is the one reported.
        out.reason = !subscription ? subscription.Error() : "params.result is missing";
        return out;
      }
      auto value = ReadContext<std::optional<chain::AccountInfo>>(*result, ReadOptionalAccount);
      if (!value) {
        out.kind = StreamingMessage::Kind::Malformed;
        out.reason = "unexpected notification: " + value.Error();
        return out;
      }
      // The subscription and the account are stored only once both have been read, so a Malformed
      // message does not carry half a notification.
      out.kind = StreamingMessage::Kind::AccountNotification;
      out.subscription = *subscription;
      out.notification = std::move(value).Value();
      return out;
    }
    const Json* id = Field(doc, "id");
    if (id && id->is_number_unsigned()) out.id = id->get<std::uint64_t>();
    // Reported even when no id was read, because an error about a request the node could not parse
    // has a null id. `out.id` then keeps its default.
    if (const Json* error = Field(doc, "error"); error && !error->is_null()) {
      out.kind = StreamingMessage::Kind::Error;
      const Json* code = Field(*error, "code");
      if (code && code->is_number_integer()) out.errorCode = code->get<std::int64_t>();
      const Json* message = Field(*error, "message");
      if (message && message->is_string()) out.errorMessage = message->get<std::string>();
      return out;
    }
    const Json* result = Field(doc, "result");
    // An id of 0 counts as no id, so requests on this connection must be numbered from 1 for their
    // answers to be recognised.
    if (!result || out.id == 0) {
      out.reason = "the message is neither an answer nor a notification";
      return out;
    }
    out.kind = StreamingMessage::Kind::Answer;
    // A subscribe request is answered with a number, the subscription's id, and an unsubscribe
    // with true or false. Another type of result still has its id but is marked Other.
    if (result->is_number_unsigned())
      out.number = result->get<std::uint64_t>();
    else if (result->is_boolean())
      out.flag = result->get<bool>();
    else
      out.kind = StreamingMessage::Kind::Other;
  } catch (const std::exception& e) {
    // Starts again from an empty message, so fields filled in before the throw cannot be mistaken
    // for a valid one.
    out = StreamingMessage{};
    out.reason = std::string("unexpected message: ") + e.what();
  }
  return out;
}

}  // namespace vantry::chain
