#include <gtest/gtest.h>

#include <string>

#include "ChainTestSupport.h"
#include "chain/Base58.h"
#include "chain/Base64.h"
#include "chain/Blockhash.h"
#include "chain/CompactU16.h"
#include "chain/PublicKey.h"
#include "chain/Sha256.h"
#include "chain/Signature.h"

namespace vantry::chain {
namespace {

using test::Hex;

TEST(Base58, EncodesAndDecodesReferenceVectors) {
  struct Case {
    const char* hex;
    const char* text;
  };
  // From the Bitcoin base58 test vectors, plus leading-zero cases.
  const Case cases[] = {
      {"", ""},
      {"61", "2g"},
      {"626262", "a3gV"},
      {"636363", "aPEr"},
      {"73696d706c792061206c6f6e6720737472696e67", "2cFupjhnEsSn59qHXstmK2ffpLv2"},
      {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
      {"516b6fcd0f", "ABnLTmg"},
      {"00000000", "1111"},
      {"000001", "112"},
      {"0000000000000000000000000000000000000000000000000000000000000000", "11111111111111111111111111111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base58::Encode(Hex(c.hex)), c.text);
    auto decoded = Base58::Decode(c.text);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(core::ToHex(*decoded), c.hex);
  }
}

TEST(Base58, RejectsCharactersOutsideTheAlphabet) {
  for (const char* text : {"0", "O", "I", "l", "abc def", "abc\n", "+", "3mJr7AoUXx2Wqd\xc3\xa9"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Base58::Decode(text).has_value());
  }
  EXPECT_FALSE(Base58::Decode(std::string_view("11\0", 3)).has_value());
}

TEST(PublicKey, AcceptsOnlyTheTextOfExactly32Bytes) {
  const char* good[] = {"11111111111111111111111111111111", "So11111111111111111111111111111111111111112",
                        "metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s"};
  for (const char* text : good) {
    auto key = PublicKey::FromBase58(text);
    ASSERT_TRUE(key.has_value()) << text;
    EXPECT_EQ(key->ToBase58(), text);
  }
  const char* bad[] = {
      "",
      "1111111111111111111111111111111",               // 31 bytes
      "111111111111111111111111111111111",             // 33 bytes
      "So1111111111111111111111111111111111111111",    // 31 bytes of value
      "So111111111111111111111111111111111111111112",  // 33 bytes
      "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",  // over 2^256
      "1So11111111111111111111111111111111111111112",  // an extra leading zero byte
      "So1111111111111111111111111111111111111111O",   // bad character
  };
  for (const char* text : bad) EXPECT_FALSE(PublicKey::FromBase58(text).has_value()) << text;
  EXPECT_FALSE(PublicKey::FromBytes(Hex("00")).has_value());
  EXPECT_FALSE(Signature::FromBase58("So11111111111111111111111111111111111111112").has_value());
}

TEST(PublicKey, LiteralEqualsParsedTextAndHashesLikeEquality) {
  constexpr PublicKey literal = PublicKey::Literal("So11111111111111111111111111111111111111112");
  EXPECT_EQ(literal, *PublicKey::FromBase58("So11111111111111111111111111111111111111112"));
  EXPECT_EQ(std::hash<PublicKey>()(literal), std::hash<PublicKey>()(*PublicKey::FromBytes(literal.View())));
  EXPECT_LT(PublicKey(), literal);
  EXPECT_NE(PublicKey(), literal);
}

TEST(Base64, EncodesAndDecodesRfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe", "//4="},
  };
  for (const auto& [plain, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Base64::Encode(core::ToBytes(plain)), text);
    auto decoded = Base64::Decode(text);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, core::ToBytes(plain));
  }
}

TEST(Base64, RejectsNonCanonicalAndMalformedText) {
  const char* bad[] = {
      "Zg",           // no padding
      "Zg=",          // short padding
      "Zg===",        // too much padding
      "Zh==",         // unused bits set
      "Zm9=",         // unused bits set
      "Zm9v\n",       // whitespace
      "Zm 9v",        // whitespace
      "Zm9v-_==",     // URL-safe alphabet
      "=Zm9",         // padding first
      "Zg==Zg==",     // padding in the middle
      "Zm9v*A==",     // bad character
      "Zvm9m\xdbZm",  // a byte libsodium's decoder would read as '/' (found by fuzzing)
      "Zm9v\xaf\xaf==",
  };
  for (const char* text : bad) EXPECT_FALSE(Base64::Decode(text).has_value()) << text;
}

TEST(Sha256, HashesKnownVectorsWholeAndInParts) {
  EXPECT_EQ(core::ToHex(Sha256::Hash(core::ToBytes("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const core::Bytes a = core::ToBytes("a");
  const core::Bytes bc = core::ToBytes("bc");
  EXPECT_EQ(Sha256::Hash({a, bc}), Sha256::Hash(core::ToBytes("abc")));
  EXPECT_EQ(core::ToHex(Sha256::Hash(core::ByteView())),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(CompactU16, EncodesLikeSolana) {
  const std::pair<unsigned, const char*> cases[] = {
      {0, "00"},       {1, "01"},        {0x7f, "7f"},       {0x80, "8001"},     {0xff, "ff01"},
      {0x100, "8002"}, {0x3fff, "ff7f"}, {0x4000, "808001"}, {0xffff, "ffff03"},
  };
  for (const auto& [value, hex] : cases) {
    core::Bytes out;
    CompactU16::Encode(static_cast<std::uint16_t>(value), out);
    EXPECT_EQ(core::ToHex(out), hex) << value;
    auto decoded = CompactU16::Decode(out);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->value, value);
    EXPECT_EQ(decoded->size, out.size());
  }
}

TEST(CompactU16, RejectsWhatTheRuntimeRejects) {
  const char* bad[] = {
      "",          // nothing
      "80",        // continuation without a next byte
      "ff",        // same
      "8080",      // two continuations, then nothing
      "8000",      // alias of 0
      "ff00",      // alias of 0x7f
      "808000",    // alias
      "ffff04",    // 0x10000: over u16
      "ffff7f",    // over u16
      "80808001",  // a fourth byte
  };
  for (const char* hex : bad) EXPECT_FALSE(CompactU16::Decode(Hex(hex)).has_value()) << hex;
  auto prefix = CompactU16::Decode(Hex("8001ff"));  // trailing bytes are the caller's
  ASSERT_TRUE(prefix.has_value());
  EXPECT_EQ(prefix->size, 2u);
}

}  // namespace
}  // namespace vantry::chain
