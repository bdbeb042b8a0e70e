#pragma once
// SignedReply: the one check every wallet's signed transaction passes before the game takes anything from
// it, whichever road it came back on (deep link, the page's wallets).

#include "chain/PublicKey.h"
#include "chain/Signature.h"
#include "chain/Transaction.h"
#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::chain {

// Fails unless `account` is among `transaction`'s signers (checked before a wallet is asked).
core::Status NeedsSignatureOf(const Transaction& transaction, const PublicKey& account);

// The signature of `account` taken from the wallet's wire transaction `wire`, once `wire` parses, carries
// exactly `asked`'s message bytes and that signature verifies over them. Fails with the reason otherwise
// ("it signed a different transaction", ...). Only the signature may be used: every other byte stays the
// game's own.
core::Result<Signature> VerifiedSignature(core::ByteView wire, const Transaction& asked, const PublicKey& account);

// The signature a wallet that sent `asked` itself reports (`reported`, its 64 bytes), once it verifies as
// `account`'s over `asked`'s message bytes. Fails otherwise: then the wallet signed, and may have sent,
// something other than what the game asked for.
core::Result<Signature> VerifiedSentSignature(core::ByteView reported, const Transaction& asked,
                                              const PublicKey& account);

}  // namespace vantry::chain
