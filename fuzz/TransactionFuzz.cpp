// libFuzzer target: parsing a serialized transaction (what a wallet app hands back) from arbitrary bytes
// never reads out of bounds; whatever parses serializes back to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "chain/Transaction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vantry::chain::Transaction;
  auto parsed = Transaction::Parse(vantry::core::ByteView(data, size));
  if (!parsed) return 0;
  // All-zero signatures parse as missing and serialize back as zeros.
  auto again = parsed->Serialize(Transaction::SignaturePolicy::AllowMissing);
  if (size <= Transaction::MaxSize && (!again || *again != vantry::core::Bytes(data, data + size))) std::abort();
  return 0;
}
