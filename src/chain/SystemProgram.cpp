/*
 * Builds the System program's transfer instruction; for 1 lamport the 12 data bytes are 2, 0, 0,
 * 0, 1 and seven zeros.
 */
#include "chain/SystemProgram.h"

#include "chain/ByteWriter.h"

namespace vantry::chain {

TransactionInstruction SystemProgram::Transfer(const PublicKey& from, const PublicKey& to, Lamports amount) {
  constexpr std::uint32_t transferIndex = 2;
  return TransactionInstruction{
      Id,
      {AccountMeta::Writable(from, true), AccountMeta::Writable(to)},
      std::move(ByteWriter().U32(transferIndex).U64(amount.value)).Take(),
  };
}

}  // namespace vantry::chain
