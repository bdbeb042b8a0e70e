/*
 * Carries a transaction from compiled message to wire bytes and back. Create and Parse both end in
 * the constructor, which serializes the message once; signing, verifying and Serialize all use
 * those stored bytes, so a signature covers exactly what is sent. Slot i of _signatures belongs to
 * key i of the message's SignerKeys, and Sign, AddSignature and SignatureOf find it through
 * SlotOf. Parse stores signatures unchecked, whereas AddSignature verifies before storing.
 */
#include "chain/Transaction.h"

#include <algorithm>

#include "chain/ByteWriter.h"

namespace vantry::chain {

// _messageBytes is built from the member _message, since the parameter has been moved from by
// then; this relies on _message being declared first. A header that requires 2 signatures gives
// two empty slots.
Transaction::Transaction(chain::Message message)
    : _message(std::move(message)),
      _messageBytes(_message.Serialize()),
      _signatures(_message.header.numRequiredSignatures) {}

core::Result<Transaction> Transaction::Create(const PublicKey& feePayer,
                                              std::span<const TransactionInstruction> instructions,
                                              const Blockhash& recentBlockhash) {
  auto message = Message::Compile(feePayer, instructions, recentBlockhash);
  if (!message) return core::Fail(message.Error());
  return Transaction(std::move(message).Value());
}

core::Result<Transaction> Transaction::Parse(core::ByteView wire) {
  ByteReader reader(wire);
  auto count = reader.CompactU16Length();
  if (!count) return core::Fail("transaction truncated in its signature count");
  std::vector<Signature> signatures;
  for (std::uint16_t i = 0; i < *count; ++i) {
    auto signature = reader.Value<Signature>();
    if (!signature) return core::Fail("transaction truncated in its signatures");
    signatures.push_back(*signature);
  }
  auto message = Message::Read(reader);
  if (!message) return core::Fail(message.Error());
  if (!reader.AtEnd()) return core::Fail("unexpected bytes after the transaction");
  // The constructor sizes the slots from the header, so this equality keeps the index of the copy
  // loop below in range.
  if (signatures.size() != message->header.numRequiredSignatures) {
    return core::Fail("transaction carries " + std::to_string(signatures.size()) + " signatures for " +
                      std::to_string(message->header.numRequiredSignatures) + " signers");
  }
  Transaction transaction(std::move(message).Value());
  // Serialize writes a default signature for an empty slot; skipping that value here leaves the
  // slot empty again, so a partly signed transaction survives the round trip.
  const Signature none;
  for (std::size_t i = 0; i < signatures.size(); ++i) {
    if (signatures[i] != none) transaction._signatures[i] = signatures[i];
  }
  return transaction;
}

std::optional<std::size_t> Transaction::SlotOf(const PublicKey& signer) const {
  const auto keys = _message.SignerKeys();
  auto it = std::find(keys.begin(), keys.end(), signer);
  if (it == keys.end()) return std::nullopt;
  return static_cast<std::size_t>(it - keys.begin());
}

core::Status Transaction::Sign(const Keypair& signer) { return Sign({std::cref(signer)}); }

core::Status Transaction::Sign(std::initializer_list<std::reference_wrapper<const Keypair>> signers) {
  // Every signer is looked up before any slot is written, so an unknown second keypair cannot
  // leave the first one's signature behind. It also makes dereferencing SlotOf in the second loop
  // valid.
  for (const Keypair& signer : signers) {
    if (!SlotOf(signer.PublicKey())) {
      return core::Fail("unknown signer: " + signer.PublicKey().ToBase58() + " is not a signer of this message");
    }
  }
  for (const Keypair& signer : signers) _signatures[*SlotOf(signer.PublicKey())] = signer.Sign(_messageBytes);
  return core::Success();
}

core::Status Transaction::AddSignature(const PublicKey& signer, const Signature& signature) {
  auto slot = SlotOf(signer);
  if (!slot) return core::Fail("unknown signer: " + signer.ToBase58() + " is not a signer of this message");
  if (!Keypair::Verify(signer, _messageBytes, signature)) {
    return core::Fail("the signature of " + signer.ToBase58() + " does not verify against this message");
  }
  _signatures[*slot] = signature;
  return core::Success();
}

std::optional<Signature> Transaction::SignatureOf(const PublicKey& signer) const {
  auto slot = SlotOf(signer);
  // An empty result means either that the key is no signer or that its slot is unfilled; the
  // caller cannot tell which.
  if (!slot) return std::nullopt;
  return _signatures[*slot];
}

bool Transaction::IsFullySigned() const {
  return std::all_of(_signatures.begin(), _signatures.end(), [](const auto& s) { return s.has_value(); });
}

core::Status Transaction::VerifySignatures() const {
  const auto keys = _message.SignerKeys();
  for (std::size_t i = 0; i < _signatures.size(); ++i) {
    if (!_signatures[i]) return core::Fail("missing the signature of " + keys[i].ToBase58());
    if (!Keypair::Verify(keys[i], _messageBytes, *_signatures[i])) {
      return core::Fail("the signature of " + keys[i].ToBase58() + " does not verify");
    }
  }
  return core::Success();
}

core::Result<core::Bytes> Transaction::Serialize(SignaturePolicy policy) const {
  ByteWriter out;
  out.CompactU16Length(static_cast<std::uint16_t>(_signatures.size()));
  const auto keys = _message.SignerKeys();
  for (std::size_t i = 0; i < _signatures.size(); ++i) {
    if (!_signatures[i] && policy == SignaturePolicy::RequireAll) {
      return core::Fail("missing the signature of " + keys[i].ToBase58());
    }
    out.Append(_signatures[i].value_or(Signature()).View());
  }
  out.Append(_messageBytes);
  // The limit covers the count and the signatures too: with one signer they take 1 + 64 bytes,
  // which leaves 1232 - 65 = 1167 for the message.
  if (out.Bytes().size() > MaxSize) {
    return core::Fail("transaction too large: " + std::to_string(out.Bytes().size()) + " > 1232 bytes");
  }
  return std::move(out).Take();
}

}  // namespace vantry::chain
