/*
 * Compiles instructions into a transaction message and parses the bytes back, with reference bytes
 * as the measure. The compile tests fix the order of the keys, the merging of duplicates, the
 * three header counts and the one-byte indices. The parse tests start from the same reference
 * messages, then cut, lengthen or damage them and expect a refusal. Keypairs come from fixed
 * seeds, because the expected bytes contain their public keys.
 */
#include <gtest/gtest.h>

#include "ChainTestSupport.h"
#include "Web3Reference.h"
#include "chain/Message.h"

namespace vantry::chain {
namespace {

using test::Hex;
using test::SeedKeypair;

TEST(Message, CompilesTransferToReferenceBytes) {
  const PublicKey from = SeedKeypair(7).PublicKey();
  const TransactionInstruction transfer[] = {
      SystemProgram::Transfer(from, SeedKeypair(8).PublicKey(), Lamports(100000000))};
  auto message = Message::Compile(from, transfer, test::ReferenceBlockhash());
  ASSERT_TRUE(message.Ok()) << message.Error();
  EXPECT_EQ(core::ToHex(message->Serialize()), test::TransferMessageHex);
  // The data is the System program's transfer index 2 as a little-endian 32-bit number, then the
  // lamports as a little-endian 64-bit number: 100000000 is 0x05f5e100, which is written 00e1f505
  // 00000000.
  EXPECT_EQ(core::ToHex(transfer[0].data), "0200000000e1f50500000000");
}

TEST(Message, OrdersMergesAndCountsLikeReference) {
  const auto instructions = test::OrderInstructions();
  auto message = Message::Compile(SeedKeypair(1).PublicKey(), instructions, test::ReferenceBlockhash());
  ASSERT_TRUE(message.Ok()) << message.Error();
  std::vector<std::string> keys;
  for (const PublicKey& key : message->accountKeys) keys.push_back(key.ToBase58());
  EXPECT_EQ(keys, test::OrderAccountKeys);
  // Two keys sign, one of them read-only, and the last eight keys are read-only without signing.
  // So indices 0 and 1 are the signers, 2 to 4 are writable, and the read-only tail starts at 5,
  // which is the border the checks on 4 and 5 below test.
  EXPECT_EQ(message->header, (MessageHeader{2, 1, 8}));
  EXPECT_EQ(core::ToHex(message->Serialize()), test::OrderMessageHex);
  // A read-only signer stays read-only, the fee payer is writable whatever the instructions said.
  EXPECT_TRUE(message->IsWritable(0));
  EXPECT_FALSE(message->IsWritable(1));
  EXPECT_TRUE(message->IsWritable(4));
  EXPECT_FALSE(message->IsWritable(5));
}

TEST(Message, AddsAnAbsentFeePayerInFront) {
  const PublicKey payer = SeedKeypair(3).PublicKey();
  const TransactionInstruction transfer[] = {
      SystemProgram::Transfer(SeedKeypair(4).PublicKey(), SeedKeypair(5).PublicKey(), Lamports(1))};
  auto message = Message::Compile(payer, transfer, test::ReferenceBlockhash());
  ASSERT_TRUE(message.Ok());
  ASSERT_EQ(message->accountKeys.size(), 4u);
  EXPECT_EQ(message->accountKeys[0], payer);
  EXPECT_EQ(message->accountKeys[1], SeedKeypair(4).PublicKey());
  // The payer and the sender both sign and are both writable, and the program is the one read-only
  // key. That gives the order payer 0, sender 1, receiver 2, program 3.
  EXPECT_EQ(message->header, (MessageHeader{2, 0, 1}));
  EXPECT_EQ(message->instructions[0].accountIndices, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(message->instructions[0].programIdIndex, 3);
}

TEST(Message, RefusesMoreKeysThanOneByteIndices) {
  TransactionInstruction wide{programs::Highscore, {}, {}};
  for (int i = 0; i < 256; ++i) {
    PublicKey::Array bytes{};
    bytes[0] = static_cast<std::uint8_t>(i);
    // With i in the first byte and 1 in the second, the 256 keys are distinct, so merging cannot
    // shrink the list. Fee payer and program come on top, and indices of one byte end at 255.
    bytes[1] = 1;
    wide.accounts.push_back(AccountMeta::ReadOnly(PublicKey(bytes)));
  }
  const TransactionInstruction one[] = {wide};
  auto message = Message::Compile(SeedKeypair(1).PublicKey(), one, test::ReferenceBlockhash());
  EXPECT_FALSE(message.Ok());
}

TEST(Message, RefusesAFeePayerThatIsAProgram) {
  const TransactionInstruction call[] = {TransactionInstruction{SeedKeypair(1).PublicKey(), {}, {}}};
  EXPECT_FALSE(Message::Compile(SeedKeypair(1).PublicKey(), call, test::ReferenceBlockhash()).Ok());
}

TEST(Base58CollationLess, SortsLikeEnglishLocaleCompare) {
  // Each row sorts before the next.
  const char* ordered[] = {"1", "11", "19", "9", "a", "A", "aa", "aA", "Aa", "AA", "ab", "b", "B", "z", "Z", "Za"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_TRUE(Base58CollationLess(ordered[i], ordered[i + 1])) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_FALSE(Base58CollationLess(ordered[i + 1], ordered[i])) << ordered[i + 1] << " !< " << ordered[i];
  }
  // Equal strings must compare as not less in either direction, or the function would not be a
  // strict order that a sort can use.
  EXPECT_FALSE(Base58CollationLess("abc", "abc"));
}

TEST(MessageParse, ReadsBackCompiledMessages) {
  const auto instructions = test::OrderInstructions();
  auto message = Message::Compile(SeedKeypair(1).PublicKey(), instructions, test::ReferenceBlockhash());
  ASSERT_TRUE(message.Ok());
  auto parsed = Message::Parse(message->Serialize());
  ASSERT_TRUE(parsed.Ok()) << parsed.Error();
  EXPECT_EQ(*parsed, *message);
}

TEST(MessageParse, RefusesEveryTruncationAndTrailingBytes) {
  const core::Bytes wire = Hex(test::TransferMessageHex);
  for (std::size_t size = 0; size < wire.size(); ++size) {
    EXPECT_FALSE(Message::Parse(core::ByteView(wire.data(), size)).Ok()) << "prefix of " << size;
  }
  core::Bytes longer = wire;
  longer.push_back(0);
  EXPECT_FALSE(Message::Parse(longer).Ok());
}

TEST(MessageParse, RefusesWhatTheRuntimeWouldNotSanitise) {
  const core::Bytes wire = Hex(test::TransferMessageHex);
  // Offsets in the transfer message: header 0..2, key count 3, keys 4..99, blockhash 100..131,
  // instruction count 132, program index 133, account count 134, account indices 135..136.
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"versioned prefix", 0, 0x80},           {"no signer", 0, 0},
      {"read-only fee payer", 1, 1},           {"header beyond keys", 2, 3},
      {"program index 0 (the payer)", 133, 0}, {"program index out of range", 133, 3},
      {"account index out of range", 136, 7},
  };
  // Each row changes one byte of a valid message, so nothing else can cause the refusal. For
  // example, 3 at offset 2 claims three read-only non-signers beside one signer, four keys where
  // the message has three.
  for (const Case& c : cases) {
    core::Bytes bad = wire;
    bad[c.offset] = c.value;
    EXPECT_FALSE(Message::Parse(bad).Ok()) << c.what;
  }
  core::Bytes duplicate = wire;
  std::copy(wire.begin() + 4, wire.begin() + 36, duplicate.begin() + 36);  // key 1 = key 0
  EXPECT_FALSE(Message::Parse(duplicate).Ok());
}

}  // namespace
}  // namespace vantry::chain
