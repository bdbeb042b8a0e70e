/*
 * Checks percent-encoding, decoding and whole query strings. Encoding and decoding are not mirror
 * images: a space is written as %20, but both %20 and + are read as one. Broken escapes and
 * repeated names yield no value instead of a partial result.
 */
#include <gtest/gtest.h>

#include "chain/UrlQuery.h"

namespace vantry::chain {
namespace {

TEST(UrlQueryTest, EncodesEverythingButUnreservedCharacters) {
  EXPECT_EQ(UrlQuery::EncodeComponent("vantry://onPhantomConnected"), "vantry%3A%2F%2FonPhantomConnected");
  EXPECT_EQ(UrlQuery::EncodeComponent("a b+c&d=e?f#g/%"), "a%20b%2Bc%26d%3De%3Ff%23g%2F%25");
  EXPECT_EQ(UrlQuery::EncodeComponent("AZaz09-_.~"), "AZaz09-_.~");
  EXPECT_EQ(UrlQuery::EncodeComponent("\xc3\xa9\x01"), "%C3%A9%01");
  // Built byte by byte so that NUL and the bytes from 0x80 up also take part in the round trip.
  const std::string every = [] {
    std::string s;
    for (int c = 0; c < 256; ++c) s.push_back(static_cast<char>(c));
    return s;
  }();
  EXPECT_EQ(UrlQuery::DecodeComponent(UrlQuery::EncodeComponent(every)), every);
}

TEST(UrlQueryTest, DecodesFormEncodingAndRefusesBrokenEscapes) {
  EXPECT_EQ(UrlQuery::DecodeComponent("User+rejected%20the%2frequest."), "User rejected the/request.");
  for (const char* bad : {"%", "%4", "ab%zz", "%G0", "tail%2"}) {
    EXPECT_FALSE(UrlQuery::DecodeComponent(bad).has_value()) << bad;
  }
}

TEST(UrlQueryTest, ParsesFieldsAndRefusesRepeatedNames) {
  // The empty piece between the two ampersands is skipped, while a name without an equals sign is
  // kept with an empty value.
  auto fields = UrlQuery::Parse("nonce=abc&data=x%3Dy&&flag&errorMessage=no+way");
  ASSERT_TRUE(fields.has_value());
  EXPECT_EQ(*fields, (UrlQuery::Fields{{"nonce", "abc"}, {"data", "x=y"}, {"flag", ""}, {"errorMessage", "no way"}}));
  EXPECT_EQ(UrlQuery::Parse(""), UrlQuery::Fields{});
  EXPECT_FALSE(UrlQuery::Parse("data=a&data=b").has_value()) << "two values for one name: neither is taken";
  // %61 is the letter a, so both names are "data" once decoded.
  EXPECT_FALSE(UrlQuery::Parse("d%61ta=a&data=b").has_value()) << "names compare after decoding";
  EXPECT_FALSE(UrlQuery::Parse("data=%zz").has_value());
  const std::vector<std::pair<std::string, std::string>> pairs = {{"redirect_link", "vantry://x?y=1"}, {"k", "a b"}};
  EXPECT_EQ(UrlQuery::Build(pairs), "redirect_link=vantry%3A%2F%2Fx%3Fy%3D1&k=a%20b");
  EXPECT_EQ(UrlQuery::Parse(UrlQuery::Build(pairs)), (UrlQuery::Fields(pairs.begin(), pairs.end())));
}

}  // namespace
}  // namespace vantry::chain
