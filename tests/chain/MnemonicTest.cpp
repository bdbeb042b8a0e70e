/*
 * Tests the way from entropy to phrase to 64-byte seed, and back from a typed phrase to a
 * mnemonic. Published vectors fix the words and the seeds, and a hash fixes the word list that
 * both directions depend on. The other tests cover what parsing forgives, which is whitespace, and
 * what it refuses: wrong counts, unknown words, other letter case and bad checksums.
 */
#include <gtest/gtest.h>

#include <set>

#include "ChainTestSupport.h"
#include "chain/Bip39WordList.h"
#include "chain/Mnemonic.h"
#include "chain/Sha256.h"

namespace vantry::chain {
namespace {

using test::Hex;

std::string SeedHex(const Mnemonic& mnemonic, std::string_view passphrase) {
  auto seed = mnemonic.ToSeed(passphrase);
  // A failed expectation does not stop a helper that returns a value, so the seed is read below
  // only on success. On failure the empty string makes the caller's comparison fail too.
  EXPECT_TRUE(seed.Ok()) << seed.Error();
  return seed ? core::ToHex(core::ByteView(seed->Data(), 64)) : std::string();
}

// The published BIP-0039 vectors (passphrase "TREZOR"), checked with @scure/bip39.
TEST(Mnemonic, MatchesBip39Vectors) {
  struct Case {
    const char* entropy;
    const char* phrase;
    const char* seed;
  };
  // Entropy of 16, 24 and 32 bytes gives 12, 18 and 24 words. One checksum bit is added per 32
  // bits and each word carries 11 bits: 128 + 4 = 132 = 12 × 11, and 256 + 8 = 264 = 24 × 11.
  const Case cases[] = {
      {"00000000000000000000000000000000",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
       "c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1c92f2cf141630c7a3c4ab7c81"
       "b2f001698e7463b04"},
      {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
       "legal winner thank year wave sausage worth useful legal winner thank yellow",
       "2e8905819b8723fe2c1d161860e5ee1830318dbf49a83bd451cfb8440c28bd6fa457fe1296106559a3c80937a1c1069be3a3a5bd381ee62"
       "60e8d9739fce1f607"},
      {"ffffffffffffffffffffffffffffffff", "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong",
       "ac27495480225222079d7be181583751e86f571027b0497b5b5d11218e0a8a13332572917f0f8e5a589620c6f15b11c61dee327651a14c3"
       "4e18231052e48c069"},
      {"000000000000000000000000000000000000000000000000",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon "
       "abandon abandon abandon agent",
       "035895f2f481b1b0f01fcf8c289c794660b289981a78f8106447707fdd9666ca06da5a9a565181599b79f53b844d8a71dd9f439c52a3d7b"
       "3e8a79c906ac845fa"},
      {"f585c11aec520db57dd353c69554b21a89b20fb0650966fa0a9d6f74fd989d8f",
       "void come effort suffer camp survey warrior heavy shoot primary clutch crush open amazing screen patrol group "
       "space point ten exist slush involve unfold",
       "01f5bced59dec48e362f2c45b5de68b9fd6c92c6634f44d6d40aab69056506f0e35524a518034ddc1192e1dacd32c1ed3eaa3c3b131c88e"
       "d8e7e54c49a5d0998"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    auto fromEntropy = Mnemonic::FromEntropy(Hex(c.entropy));
    ASSERT_TRUE(fromEntropy.Ok());
    EXPECT_EQ(fromEntropy->Phrase(), c.phrase);
    auto parsed = Mnemonic::Parse(c.phrase);
    ASSERT_TRUE(parsed.Ok()) << parsed.Error();
    EXPECT_EQ(SeedHex(*parsed, "TREZOR"), c.seed);
  }
  EXPECT_EQ(SeedHex(*Mnemonic::Parse(cases[0].phrase), ""),
            "5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc19a5ac40b389cd370d086206dec8aa6c43daea6690f"
            "20ad3d8d48b2d2ce9e38e4");
}

TEST(Mnemonic, WordListIsTheStandardOne) {
  std::string joined;
  // Every word gets a newline, the last one included. The hash covers order as well as spelling,
  // which matters because a word's position is its 11-bit value.
  for (std::string_view word : Bip39EnglishWords) joined.append(word).push_back('\n');
  EXPECT_EQ(core::ToHex(Sha256::Hash(core::ToBytes(joined))),
            "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
}

TEST(Mnemonic, ParseRefusesWrongCountsWordsAndChecksums) {
  // In the all-abandon rows the entropy is zero. The last word then holds seven zero bits and the
  // checksum bits 0011, which is word 3, about; abandon in its place is a known word with a wrong
  // checksum.
  const char* bad[] = {
      "",
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",  // 11
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "about",                                                                                            // 13
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon",  // checksum
      "about abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon",    // order
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abou",     // unknown
      "Abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",    // case
  };
  for (const char* phrase : bad) EXPECT_FALSE(Mnemonic::Parse(phrase).Ok()) << phrase;
  auto unknown = Mnemonic::Parse(
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "abandon secretword");
  ASSERT_FALSE(unknown.Ok());
  // Error texts may be shown or logged, and even one word of a phrase is part of a secret.
  EXPECT_EQ(unknown.Error().find("secretword"), std::string::npos) << "reasons never quote the phrase";
}

TEST(Mnemonic, ParseNormalisesWhitespace) {
  // Leading and trailing blanks, doubled spaces, tabs and newlines all count as separators, and
  // the stored phrase has single spaces. The seed is computed from the phrase text, so this form
  // has to be exact.
  auto parsed = Mnemonic::Parse(
      "  abandon\tabandon abandon  abandon abandon abandon abandon abandon abandon abandon "
      "abandon\nabout \n");
  ASSERT_TRUE(parsed.Ok()) << parsed.Error();
  EXPECT_EQ(parsed->Phrase(),
            "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
}

TEST(Mnemonic, GeneratesDistinctValidTwelveWordPhrases) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    const Mnemonic generated = Mnemonic::Generate();
    auto parsed = Mnemonic::Parse(generated.Phrase());
    ASSERT_TRUE(parsed.Ok()) << parsed.Error();
    // Eleven single spaces separate twelve words.
    EXPECT_EQ(std::count(generated.Phrase().begin(), generated.Phrase().end(), ' '), 11);
    seen.insert(generated.Phrase());
  }
  // With 128 random bits per phrase, a repeat among eight would point to a broken random source,
  // not to chance.
  EXPECT_EQ(seen.size(), 8u);
}

TEST(Mnemonic, RefusesPassphrasesThatNeedNormalisation) {
  auto mnemonic = Mnemonic::FromEntropy(core::Bytes(16, 0));
  ASSERT_TRUE(mnemonic.Ok());
  // The two bytes are the UTF-8 form of an accented e, which Unicode can also write as a letter
  // plus a combining accent. BIP-39 asks for normalisation so that both give the same seed; here
  // such input is refused.
  EXPECT_FALSE(mnemonic->ToSeed("caf\xc3\xa9").Ok());
  // Fifteen bytes are 120 bits, below the 128-bit minimum of BIP-39.
  EXPECT_FALSE(Mnemonic::FromEntropy(core::Bytes(15, 0)).Ok());
}

}  // namespace
}  // namespace vantry::chain
