/*
 * Parses a metadata account front to back with one ByteReader, whose position is the only state
 * the helpers share. Fields have no fixed offsets after the first text, so each must be read in
 * layout order. Up to the creators a bad field fails the whole parse with a message naming it;
 * after them ReadTail just stops and keeps what it has.
 */
#include "chain/TokenMetadata.h"

#include "chain/Base64.h"
#include "chain/ByteReader.h"
#include "chain/Utf8.h"

namespace vantry::chain {

namespace {

core::Failure Bad(const std::string& what) { return core::Fail("not a metadata account: " + what); }

// Empty both at the end of the data and for a byte above 1, so callers treat the two alike.
std::optional<bool> ReadBool(ByteReader& reader) {
  auto byte = reader.U8();
  if (!byte || *byte > 1) return std::nullopt;
  return *byte == 1;
}

core::Result<std::string> ReadText(ByteReader& reader, const char* field) {
  auto length = reader.U32();
  if (!length) return Bad(std::string(field) + " length cut short");
  auto bytes = reader.Take(*length);
  if (!bytes) return Bad(std::string(field) + " longer than the account");
  // The loop below strips NULs from the end only: "ABC" padded to 10 bytes becomes "ABC", while a
  // NUL inside the text stays.
  std::string text(bytes->begin(), bytes->end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (!IsValidUtf8(text)) return Bad(std::string(field) + " is not UTF-8");
  return text;
}

core::Result<std::vector<MetadataCreator>> ReadCreators(ByteReader& reader) {
  auto tag = reader.U8();
  if (!tag || *tag > 1) return Bad("creators option tag");
  std::vector<MetadataCreator> creators;
  if (*tag == 0) return creators;
  auto count = reader.U32();
  if (!count) return Bad("creators count cut short");
  // A creator takes 32 + 1 + 1 = 34 bytes. With 100 bytes left at most 2 fit, so a count of 3 is
  // refused. The unchecked reads of address and share below rely on this test.
  if (*count > reader.Remaining() / 34) return Bad("more creators than the account holds");
  for (std::uint32_t i = 0; i < *count; ++i) {
    MetadataCreator creator;
    creator.address = *reader.Value<PublicKey>();
    auto verified = ReadBool(reader);
    if (!verified) return Bad("creator verified flag");
    creator.verified = *verified;
    creator.share = *reader.U8();
    creators.push_back(creator);
  }
  return creators;
}

// Option<T> in Borsh: none on a bad tag or cut-short value (the caller then stops reading).
template <class T, class Read>
bool ReadOption(ByteReader& reader, std::optional<T>& out, Read read) {
  auto tag = reader.U8();
  if (!tag || *tag > 1) return false;
  // An absent value is still a success: out stays empty and the caller goes on to the next field.
  if (*tag == 0) return true;
  out = read();
  return out.has_value();
}

// The fields after the creators, as far as they are well formed.
void ReadTail(ByteReader& reader, TokenMetadata& metadata) {
  metadata.primarySaleHappened = ReadBool(reader);
  // Once a field is missing or malformed, the position of the next is unknown, so reading ends and
  // the rest stay empty.
  if (!metadata.primarySaleHappened) return;
  metadata.isMutable = ReadBool(reader);
  if (!metadata.isMutable) return;
  if (!ReadOption(reader, metadata.editionNonce, [&] { return reader.U8(); })) return;
  if (!ReadOption(reader, metadata.tokenStandard, [&] { return reader.U8(); })) return;
  ReadOption(reader, metadata.collection, [&]() -> std::optional<MetadataCollection> {
    auto verified = ReadBool(reader);
    auto key = verified ? reader.Value<PublicKey>() : std::nullopt;
    if (!key) return std::nullopt;
    return MetadataCollection{*verified, *key};
  });
}

}  // namespace

core::Result<TokenMetadata> TokenMetadata::Parse(core::ByteView account) {
  ByteReader reader(account);
  auto key = reader.U8();
  if (!key) return Bad("empty");
  if (*key != MetadataV1Key) return Bad("key byte " + std::to_string(*key) + ", expected 4 (MetadataV1)");
  TokenMetadata metadata;
  auto authority = reader.Value<PublicKey>();
  // Read only if the authority was, so one test of mint covers both.
  auto mint = authority ? reader.Value<PublicKey>() : std::nullopt;
  if (!mint) return Bad("cut short in the update authority or mint");
  metadata.updateAuthority = *authority;
  metadata.mint = *mint;
  auto name = ReadText(reader, "name");
  if (!name) return core::Fail(name.Error());
  auto symbol = ReadText(reader, "symbol");
  if (!symbol) return core::Fail(symbol.Error());
  auto uri = ReadText(reader, "uri");
  if (!uri) return core::Fail(uri.Error());
  metadata.name = std::move(name).Value();
  metadata.symbol = std::move(symbol).Value();
  metadata.uri = std::move(uri).Value();
  auto fee = reader.U16();
  if (!fee) return Bad("seller fee cut short");
  metadata.sellerFeeBasisPoints = *fee;
  auto creators = ReadCreators(reader);
  if (!creators) return core::Fail(creators.Error());
  metadata.creators = std::move(creators).Value();
  ReadTail(reader, metadata);
  return metadata;
}

core::Result<TokenMetadata> TokenMetadata::ParseBase64(std::string_view base64) {
  auto bytes = Base64::Decode(base64);
  if (!bytes) return core::Fail("metadata account data is not base64");
  return Parse(*bytes);
}

}  // namespace vantry::chain
