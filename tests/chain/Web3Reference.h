#pragma once
// Inputs and expected bytes computed once with @solana/web3.js 1.99.0 (Node 20) in a scratch folder:
// `Keypair.fromSeed`, `new Transaction({feePayer, recentBlockhash}).add(...)`, `tx.sign(...)`, then
// `tx.serializeMessage()` / `tx.serialize()` printed as hex. The inputs are rebuilt here exactly.

#include <string>
#include <vector>

#include "chain/Blockhash.h"
#include "chain/Keypair.h"
#include "chain/ProgramIds.h"
#include "chain/SystemProgram.h"
#include "chain/TransactionInstruction.h"
#include "core/Bytes.h"

namespace vantry::chain::test {

// Keypair.fromSeed(32 bytes of `fill`).
inline Keypair SeedKeypair(std::uint8_t fill) {
  const std::array<std::uint8_t, 32> seed = [&] {
    std::array<std::uint8_t, 32> s;
    s.fill(fill);
    return s;
  }();
  return Keypair::FromSeed(seed);
}

// new PublicKey(Buffer.alloc(32, 0x42)).toBase58() as the recent blockhash.
inline Blockhash ReferenceBlockhash() {
  Blockhash::Array bytes;
  bytes.fill(0x42);
  return Blockhash(bytes);
}

// SystemProgram.transfer of 100000000 lamports from seed 7 to the key of seed 8, signed by seed 7.
inline constexpr const char* TransferMessageHex =
    "01000103ea4a6c63e29c520abef5507b132ec5f9954776aebebe7b92421eea691446d22c1398f62c6d1a457c51ba6a4b5f3dbd2f69fca9"
    "3216218dc8997e416bd17d93ca000000000000000000000000000000000000000000000000000000000000000042424242424242424242"
    "4242424242424242424242424242424242424242424201020200010c0200000000e1f50500000000";
inline constexpr const char* TransferSignatureHex =
    "addf09120043459349769835c8472012b6ce921c4f1a09c5ad4dd582d7e7fef2aa0435587c822f22f57f9579498d722797aa80ffc600d8"
    "a61995008071663909";

// Ten crafted keys whose base58 texts differ in case and digits, to pin the collation of the account order.
inline std::vector<PublicKey> OrderKeys() {
  const char* texts[] = {
      "CWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ", "cWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ",
      "DWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ", "dWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ",
      "XWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ", "xWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ",
      "9WrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ", "CbWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZ",
      "CBWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZ", "cBWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZ",
  };
  std::vector<PublicKey> keys;
  for (const char* text : texts) keys.push_back(*PublicKey::FromBase58(text));
  return keys;
}

// Two instructions over those keys, with duplicates, a program id that is also an account, a second
// signer that is read-only and the fee payer (seed 1) listed read-only; signed by seeds 1 and 2.
inline std::vector<TransactionInstruction> OrderInstructions() {
  const std::vector<PublicKey> k = OrderKeys();
  const PublicKey payer = SeedKeypair(1).PublicKey();
  const PublicKey signer2 = SeedKeypair(2).PublicKey();
  return {
      TransactionInstruction{
          programs::Highscore,
          {AccountMeta::ReadOnly(k[1]), AccountMeta::Writable(k[2]), AccountMeta::ReadOnly(signer2, true),
           AccountMeta::ReadOnly(k[3]), AccountMeta::Writable(k[4]), AccountMeta::ReadOnly(payer)},
          {1, 2, 3}},
      TransactionInstruction{k[0],
                             {AccountMeta::ReadOnly(k[5]), AccountMeta::Writable(k[1]), AccountMeta::ReadOnly(k[6]),
                              AccountMeta::ReadOnly(k[7]), AccountMeta::ReadOnly(k[8]), AccountMeta::ReadOnly(k[9]),
                              AccountMeta::ReadOnly(programs::Highscore)},
                             {}},
  };
}

inline const std::vector<std::string> OrderAccountKeys = {
    "AKnL4NNf3DGWZJS6cPknBuEGnVsV4A4m5tgebLHaRSZ9", "9hSR6S7WPtxmTojgo6GG3k4yDPecgJY292j7xrsUGWBu",
    "cWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ",  "DWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ",
    "XWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ",  "9WrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ",
    "cBWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZ",  "CbWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZ",
    "CBWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZ",  "CWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ",
    "dWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ",  "F3qQ9mJep9hwCkJRtRSUcxov5etdRvQU9NBFpPjh4LKo",
    "xWrongPathAbandonedHereZZZZZZZZZZZZZZZZZZZZ",
};

inline constexpr const char* OrderMessageHex =
    "0201080d8a88e3dd7409f195fd52db2d3cba5d72ca6709bf1d94121bf3748801b40f6f5c8139770ea87d175f56a35466c34c7ecccb8d8a"
    "91b4ee37a25df60f5b8fc9b394091916f671c2dafa1f884491d7b9eff998d7f779902abbf0424be165c9b23ee00334bb28a9b4df9c8689"
    "342ca7efd86dda375d34f35f22c0569a2565c9b23ee007d12f86ed3a40288ef7c6921b401760c872453e202afecf949fad65c9b23ee002"
    "2e68690c7aca2812e268f9aac1918d337f9b6bccf8f1d965439565c9b23ee0090337aa91db8a6f68083c2cd42eba55613e6a989ee472b1"
    "1bcf9bf4837a3ee002f86a37e11b1d949ac6cbcb34412a0e3abc436075d9525683ebabf4837a3ee002dd472ce27f09b4b21f78fae51911"
    "1178efdfe1b87f4d4773c83bf4837a3ee002f32678c2665a3f699f815fe8a446b5b0896cc2a9c596869a448165c9b23ee0095aaba65911"
    "60573c71f75e970581b1c285e7ebd9c44829fea18565c9b23ee0d0bd80f1b6ff1f03ce655d92479412cfc593630205382ac7700fb3dcc7"
    "06f0260e38b4b483e5464061ca3c90c9a1525cda6ec0675029b072f8fcb165c9b23ee04242424242424242424242424242424242424242"
    "424242424242424242424242020b060203010a04000301020309070c02050708060b00";
inline constexpr const char* OrderSignaturesHex =
    "f8ae6b69371ee9d62cda7e8b0a7c8f81cf4198889a045fc7d85b89008f6199f94ad47af3cb8e0f9e9c0e08170bc07696dc892e81a8ada8"
    "d084673ea92ce9d401b46bb7f0c2e13b88ef451ef7b11c805e42468252113c30bc45a225daca61f94ae84bd9667912ddbaabf89a8e3bba"
    "71042685bed31111267b7f3b101edde58c09";

}  // namespace vantry::chain::test
