#pragma once
// Transaction: a compiled legacy message plus one signature slot for each of its signers.
// Thread: any, but one transaction is not shared between threads while it is being signed.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "chain/Blockhash.h"
#include "chain/Keypair.h"
#include "chain/Message.h"
#include "chain/Signature.h"
#include "chain/TransactionInstruction.h"
#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::chain {

class Transaction {
 public:
  // The largest serialized transaction a node accepts (one network packet minus headers).
  static constexpr std::size_t MaxSize = 1232;

  // Whether Serialize may leave signature slots empty (zero bytes), e.g. to hand the transaction to a
  // wallet app that adds its own signature.
  enum class SignaturePolicy { RequireAll, AllowMissing };

  // An unsigned transaction over a compiled message.
  explicit Transaction(chain::Message message);

  // Compiles the instructions (see Message.h) into an unsigned transaction.
  [[nodiscard]] static core::Result<Transaction> Create(const PublicKey& feePayer,
                                                        std::span<const TransactionInstruction> instructions,
                                                        const Blockhash& recentBlockhash);

  // Reads a serialized legacy transaction from untrusted bytes (e.g. what a wallet app signed): exactly
  // one transaction, as many signatures as the message needs, the message sanitised as Message::Read
  // says. All-zero signatures count as missing. Signatures are not verified here: see VerifySignatures.
  [[nodiscard]] static core::Result<Transaction> Parse(core::ByteView wire);

  const chain::Message& Message() const { return _message; }
  // The message's wire form, which each signature covers.
  const core::Bytes& MessageBytes() const { return _messageBytes; }

  // Signs with each keypair. Fails, leaving the transaction unchanged, when a keypair is not one of the
  // message's signers (its account list would have to change).
  [[nodiscard]] core::Status Sign(const Keypair& signer);
  [[nodiscard]] core::Status Sign(std::initializer_list<std::reference_wrapper<const Keypair>> signers);

  // Adds a signature made elsewhere (a wallet app's). Fails when `signer` is not one of the message's
  // signers or the signature does not verify against this message.
  [[nodiscard]] core::Status AddSignature(const PublicKey& signer, const Signature& signature);

  // One slot per signer key, in the message's order; empty where nobody signed yet.
  std::span<const std::optional<Signature>> Signatures() const { return _signatures; }
  std::optional<Signature> SignatureOf(const PublicKey& signer) const;
  // The fee payer's signature, which is the transaction's id once it is signed.
  std::optional<Signature> Id() const { return _signatures.front(); }
  bool IsFullySigned() const;

  // Fails when a slot is empty or a signature does not verify.
  [[nodiscard]] core::Status VerifySignatures() const;

  // The wire form: compact-u16 signature count, the signatures, the message. Fails when a signature is
  // missing (unless allowed) or the result exceeds MaxSize.
  [[nodiscard]] core::Result<core::Bytes> Serialize(SignaturePolicy policy = SignaturePolicy::RequireAll) const;

 private:
  std::optional<std::size_t> SlotOf(const PublicKey& signer) const;

  chain::Message _message;
  core::Bytes _messageBytes;
  std::vector<std::optional<Signature>> _signatures;
};

}  // namespace vantry::chain
