/*
 * Checks a wallet's answer against the transaction the game asked for. Both verifying functions
 * run the ed25519 check over the asked message bytes, not over bytes the wallet supplied; one
 * first extracts the signature from a returned transaction, the other receives it bare.
 */
#include "chain/SignedReply.h"

#include <algorithm>

#include "chain/Keypair.h"

namespace vantry::chain {

core::Status NeedsSignatureOf(const Transaction& transaction, const PublicKey& account) {
  const auto signers = transaction.Message().SignerKeys();
  if (std::find(signers.begin(), signers.end(), account) == signers.end())
    return core::Fail("the transaction does not need the signature of " + account.ToBase58());
  return core::Success();
}

core::Result<Signature> VerifiedSignature(core::ByteView wire, const Transaction& asked, const PublicKey& account) {
  auto answered = Transaction::Parse(wire);
  if (!answered) return core::Fail("its transaction cannot be read: " + answered.Error());
  // Comparing before verifying gives a changed transaction its own reason; otherwise it would
  // surface only as a signature that does not verify.
  if (answered->MessageBytes() != asked.MessageBytes()) return core::Fail("it signed a different transaction");
  auto signature = answered->SignatureOf(account);
  if (!signature) return core::Fail("it lacks the signature of " + account.ToBase58());
  if (!Keypair::Verify(account, asked.MessageBytes(), *signature))
    return core::Fail("the signature of " + account.ToBase58() + " does not verify");
  return *signature;
}

core::Result<Signature> VerifiedSentSignature(core::ByteView reported, const Transaction& asked,
                                              const PublicKey& account) {
  auto signature = Signature::FromBytes(reported);
  if (!signature) return core::Fail("its signature is not 64 bytes");
  // With no returned message to compare, this check alone ties the signature to the request.
  if (!Keypair::Verify(account, asked.MessageBytes(), *signature))
    return core::Fail("it sent something else: its signature does not verify over the game's transaction");
  return *signature;
}

}  // namespace vantry::chain
