/*
 * Builds the two budget instructions as a tag byte followed by a little-endian number, with no
 * accounts.
 */
#include "chain/ComputeBudgetProgram.h"

#include "chain/ByteWriter.h"

namespace vantry::chain {

TransactionInstruction ComputeBudgetProgram::SetComputeUnitLimit(std::uint32_t units) {
  // The tag selects the instruction; 200000 units are written as 02 40 0D 03 00.
  constexpr std::uint8_t setComputeUnitLimit = 2;
  return TransactionInstruction{Id, {}, std::move(ByteWriter().U8(setComputeUnitLimit).U32(units)).Take()};
}

TransactionInstruction ComputeBudgetProgram::SetComputeUnitPrice(std::uint64_t microLamportsPerUnit) {
  constexpr std::uint8_t setComputeUnitPrice = 3;
  return TransactionInstruction{
      Id, {}, std::move(ByteWriter().U8(setComputeUnitPrice).U64(microLamportsPerUnit)).Take()};
}

}  // namespace vantry::chain
