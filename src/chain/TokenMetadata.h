#pragma once
// TokenMetadata: the Metaplex Token Metadata account of a mint (key MetadataV1 = 4), parsed from its
// Borsh bytes.
//
// Layout: key u8 | update authority (32) | mint (32) | name, symbol, uri (u32 LE length + bytes each,
// normally padded with NULs to 32, 10 and 200 bytes) | seller fee basis points u16 | creators
// Option<Vec<{address (32), verified bool, share u8}>> | primary sale happened bool | is mutable bool |
// edition nonce Option<u8> | token standard Option<u8> | collection Option<{verified bool, key (32)}> |
// later fields, which are not read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chain/PublicKey.h"
#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::chain {

struct MetadataCreator {
  PublicKey address;
  // The creator signed the metadata.
  bool verified = false;
  // Percent (0..100) of royalties; all creators' shares add up to 100.
  std::uint8_t share = 0;
};

struct MetadataCollection {
  bool verified = false;
  PublicKey key;  // the collection NFT's mint
};

struct TokenMetadata {
  static constexpr std::uint8_t MetadataV1Key = 4;

  PublicKey updateAuthority;
  PublicKey mint;
  // Texts with their trailing NUL padding removed; always valid UTF-8.
  std::string name;
  std::string symbol;
  std::string uri;  // the off-chain JSON document, as written on chain (not checked to be http(s))
  std::uint16_t sellerFeeBasisPoints = 0;
  // Empty both when the account has no creator list and when the list is empty.
  std::vector<MetadataCreator> creators;

  // Fields after the creators; none where an older or shorter account ends before them.
  std::optional<bool> primarySaleHappened;
  std::optional<bool> isMutable;
  std::optional<std::uint8_t> editionNonce;
  std::optional<std::uint8_t> tokenStandard;  // 0 NonFungible .. 5 ProgrammableNonFungibleEdition
  std::optional<MetadataCollection> collection;

  // Fails, naming the field, when the bytes are not a metadata account: another key byte, a field cut
  // short, a length beyond the data, a bool other than 0 or 1, a text that is not UTF-8. Everything after
  // the creators is read only as far as it is well formed.
  [[nodiscard]] static core::Result<TokenMetadata> Parse(core::ByteView account);
  // The same for the base64 text of getAccountInfo's data.
  [[nodiscard]] static core::Result<TokenMetadata> ParseBase64(std::string_view base64);
};

}  // namespace vantry::chain
