/*
 * Follows a transaction through creation, signing, serialization and parsing, and compares the
 * bytes with those in Web3Reference.h. Creation leaves the signature slots empty; Sign or
 * AddSignature fills them, and Serialize refuses while one is empty unless the policy allows it.
 * The remaining tests feed in foreign keys, damaged wire bytes and an oversized instruction, which
 * must be refused.
 */
#include <gtest/gtest.h>

#include "ChainTestSupport.h"
#include "Web3Reference.h"
#include "chain/Transaction.h"

namespace vantry::chain {
namespace {

using test::Hex;
using test::SeedKeypair;

// Seed 7 is both fee payer and sender, so this transaction has a single signature slot. It is
// returned unsigned.
Transaction ReferenceTransfer() {
  const TransactionInstruction transfer[] = {
      SystemProgram::Transfer(SeedKeypair(7).PublicKey(), SeedKeypair(8).PublicKey(), Lamports(100000000))};
  return std::move(Transaction::Create(SeedKeypair(7).PublicKey(), transfer, test::ReferenceBlockhash())).Value();
}

// Needs two signatures: seed 1 pays and owns slot 0, seed 2 owns slot 1.
Transaction ReferenceOrder() {
  const auto instructions = test::OrderInstructions();
  return std::move(Transaction::Create(SeedKeypair(1).PublicKey(), instructions, test::ReferenceBlockhash())).Value();
}

TEST(Transaction, SerializesSignedTransferToReferenceBytes) {
  Transaction transaction = ReferenceTransfer();
  ASSERT_TRUE(transaction.Sign(SeedKeypair(7)).Ok());
  auto wire = transaction.Serialize();
  ASSERT_TRUE(wire.Ok()) << wire.Error();
  // The wire form is a signature count (01), the 64-byte signature, then the message. With one
  // signer the transaction id is that same signature.
  EXPECT_EQ(core::ToHex(*wire), std::string("01") + test::TransferSignatureHex + test::TransferMessageHex);
  EXPECT_EQ(core::ToHex(transaction.Id()->View()), test::TransferSignatureHex);
}

TEST(Transaction, TwoSignersInAnyOrderGiveReferenceBytes) {
  Transaction transaction = ReferenceOrder();
  const Keypair payer = SeedKeypair(1);
  const Keypair second = SeedKeypair(2);
  // The keypairs are passed in reverse on purpose: signatures must land in the slots of their
  // keys, not in call order.
  ASSERT_TRUE(transaction.Sign({second, payer}).Ok());
  auto wire = transaction.Serialize();
  ASSERT_TRUE(wire.Ok()) << wire.Error();
  EXPECT_EQ(core::ToHex(*wire), std::string("02") + test::OrderSignaturesHex + test::OrderMessageHex);
  EXPECT_TRUE(transaction.VerifySignatures().Ok());
}

TEST(Transaction, RefusesAKeypairThatIsNotASigner) {
  Transaction transaction = ReferenceTransfer();
  const Keypair payer = SeedKeypair(7);
  // Seed 8 is the recipient, so its key is in the message but not as a signer. The valid payer
  // beside it must not get its slot filled either.
  const Keypair stranger = SeedKeypair(8);
  auto signed_ = transaction.Sign({payer, stranger});
  EXPECT_FALSE(signed_.Ok());
  EXPECT_FALSE(transaction.Signatures()[0].has_value()) << "a refused Sign must change nothing";
}

TEST(Transaction, AddsOnlyOutsideSignaturesThatVerify) {
  Transaction transaction = ReferenceOrder();
  const Keypair wallet = SeedKeypair(2);
  // A signature made elsewhere over the same message bytes, as a wallet app returns it.
  const Signature good = wallet.Sign(transaction.MessageBytes());
  // The first refusal has the right key but other bytes; the second has a key that is not in the
  // message at all.
  EXPECT_FALSE(transaction.AddSignature(wallet.PublicKey(), wallet.Sign(core::ToBytes("another message"))).Ok());
  EXPECT_FALSE(transaction.AddSignature(SeedKeypair(9).PublicKey(), good).Ok());
  ASSERT_TRUE(transaction.AddSignature(wallet.PublicKey(), good).Ok());
  EXPECT_EQ(transaction.SignatureOf(wallet.PublicKey()), good);

  EXPECT_FALSE(transaction.IsFullySigned());
  EXPECT_FALSE(transaction.Serialize().Ok()) << "the fee payer has not signed";
  auto partial = transaction.Serialize(Transaction::SignaturePolicy::AllowMissing);
  ASSERT_TRUE(partial.Ok());
  // An unsigned slot is written as 64 zero bytes right after the count byte, hence 128 zero
  // digits.
  EXPECT_EQ(core::ToHex(core::ByteView(partial->data() + 1, 64)), std::string(128, '0'));

  ASSERT_TRUE(transaction.Sign(SeedKeypair(1)).Ok());
  EXPECT_TRUE(transaction.IsFullySigned());
  EXPECT_TRUE(transaction.VerifySignatures().Ok());
}

TEST(Transaction, ParsesWhatItSerializes) {
  Transaction transaction = ReferenceOrder();
  ASSERT_TRUE(transaction.Sign(SeedKeypair(2)).Ok());
  auto wire = transaction.Serialize(Transaction::SignaturePolicy::AllowMissing);
  ASSERT_TRUE(wire.Ok());
  auto parsed = Transaction::Parse(*wire);
  ASSERT_TRUE(parsed.Ok()) << parsed.Error();
  EXPECT_EQ(parsed->Message(), transaction.Message());
  EXPECT_FALSE(parsed->Signatures()[0].has_value()) << "zero bytes mean not signed yet";
  EXPECT_EQ(parsed->Signatures()[1], transaction.Signatures()[1]);
}

TEST(TransactionParse, RefusesTruncatedPaddedAndMiscountedInput) {
  Transaction transaction = ReferenceTransfer();
  ASSERT_TRUE(transaction.Sign(SeedKeypair(7)).Ok());
  const core::Bytes wire = transaction.Serialize().Value();
  for (std::size_t size = 0; size < wire.size(); ++size) {
    EXPECT_FALSE(Transaction::Parse(core::ByteView(wire.data(), size)).Ok()) << "prefix of " << size;
  }
  core::Bytes longer = wire;
  longer.push_back(0);
  EXPECT_FALSE(Transaction::Parse(longer).Ok());

  // Two signatures for a message with one signer.
  core::Bytes extra = {2};
  // Bytes 1 to 64 are the signature. It goes in once here and again with the rest of the wire, so
  // the count of 2 is truthful and only the message's signer count disagrees.
  extra.insert(extra.end(), wire.begin() + 1, wire.begin() + 65);
  extra.insert(extra.end(), wire.begin() + 1, wire.end());
  EXPECT_FALSE(Transaction::Parse(extra).Ok());
  // A signature count whose compact-u16 form is an alias.
  core::Bytes alias = {0x81, 0x00};
  // 0x81 0x00 decodes to 1 + (0 << 7) = 1, the same count as the single byte 0x01.
  alias.insert(alias.end(), wire.begin() + 1, wire.end());
  EXPECT_FALSE(Transaction::Parse(alias).Ok());
}

TEST(Transaction, RefusesToSerializeOverThePacketLimit) {
  const Keypair payer = SeedKeypair(1);
  // 1100 data bytes plus one signature, two keys, the blockhash and the length fields make 1270
  // bytes, over Solana's limit of 1232. Signing still succeeds; Serialize is what refuses.
  const TransactionInstruction big[] = {TransactionInstruction{programs::Highscore, {}, core::Bytes(1100, 7)}};
  Transaction transaction = std::move(Transaction::Create(payer.PublicKey(), big, test::ReferenceBlockhash())).Value();
  ASSERT_TRUE(transaction.Sign(payer).Ok());
  auto wire = transaction.Serialize();
  EXPECT_FALSE(wire.Ok());
  EXPECT_NE(wire.Error().find("too large"), std::string::npos);
}

}  // namespace
}  // namespace vantry::chain
