#pragma once
// HighscoreProgram: what crosses the wire between the game and the highscore program — the program id,
// the address of an NFT's score account and the one instruction that writes a score. Holds no state.

#include <cstdint>

#include "chain/ProgramAddress.h"
#include "chain/ProgramIds.h"
#include "chain/PublicKey.h"
#include "chain/TransactionInstruction.h"
#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry {

struct HighscoreProgram {
  static constexpr chain::PublicKey ProgramId = chain::programs::Highscore;
  // The first seed of every score address; the mint's 32 bytes are the second.
  static constexpr const char* ScoreSeed = "score";
  // Instruction tag of the score write, the data's first byte.
  static constexpr std::uint8_t WriteScoreTag = 2;

  // The score account of `mint` and its bump under `program` (the highscore program deployed on the
  // cluster): the first address off the curve for bumps 255 down to 0. Independent of the wallet: an NFT
  // has one score account, whoever holds it.
  [[nodiscard]] static core::Result<chain::ProgramAddress> ScoreAddress(const chain::PublicKey& mint,
                                                                        const chain::PublicKey& program = ProgramId);

  // The 7 data bytes: tag 2, `score` u32 LE, `bump`, then 1 when the instruction must create the account.
  static core::Bytes WriteScoreData(std::uint32_t score, std::uint8_t bump, bool createAccount);

  // The score write to `program`: accounts score account (w), player (w, s; also the fee payer), fee
  // receiver (w), System program, mint — in the order the program expects.
  static chain::TransactionInstruction WriteScore(const chain::PublicKey& scoreAccount, const chain::PublicKey& player,
                                                  const chain::PublicKey& feeReceiver, const chain::PublicKey& mint,
                                                  std::uint32_t score, std::uint8_t bump, bool createAccount,
                                                  const chain::PublicKey& program = ProgramId);
};

}  // namespace vantry
