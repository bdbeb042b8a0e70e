/*
 * Builds the pieces of a score write: the address, the data bytes and the account list. A caller
 * derives the address first and hands it to WriteScore together with its bump, and WriteScore
 * embeds the bytes made by WriteScoreData. Address and bump must come from the same mint and
 * program that the instruction names.
 */
#include "highscore/HighscoreProgram.h"

#include "chain/ByteWriter.h"
#include "chain/KnownAddresses.h"
#include "chain/SystemProgram.h"

namespace vantry {

core::Result<chain::ProgramAddress> HighscoreProgram::ScoreAddress(const chain::PublicKey& mint,
                                                                   const chain::PublicKey& program) {
  return chain::HighscoreAddress(mint, program);
}

core::Bytes HighscoreProgram::WriteScoreData(std::uint32_t score, std::uint8_t bump, bool createAccount) {
  chain::ByteWriter writer;
  // Score 513 with bump 254 and creation wanted gives 02 01 02 00 00 FE 01.
  writer.U8(WriteScoreTag).U32(score).U8(bump).U8(createAccount ? 1 : 0);
  return std::move(writer).Take();
}

chain::TransactionInstruction HighscoreProgram::WriteScore(const chain::PublicKey& scoreAccount,
                                                           const chain::PublicKey& player,
                                                           const chain::PublicKey& feeReceiver,
                                                           const chain::PublicKey& mint, std::uint32_t score,
                                                           std::uint8_t bump, bool createAccount,
                                                           const chain::PublicKey& program) {
  chain::TransactionInstruction instruction;
  instruction.programId = program;
  // The player alone is marked as signer, so the instruction needs no other signature.
  instruction.accounts = {chain::AccountMeta::Writable(scoreAccount), chain::AccountMeta::Writable(player, true),
                          chain::AccountMeta::Writable(feeReceiver),
                          chain::AccountMeta::ReadOnly(chain::SystemProgram::Id), chain::AccountMeta::ReadOnly(mint)};
  instruction.data = WriteScoreData(score, bump, createAccount);
  return instruction;
}

}  // namespace vantry
