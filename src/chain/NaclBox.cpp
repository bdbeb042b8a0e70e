/*
 * Encrypts and authenticates messages between two holders of X25519 keys. Create does the key
 * agreement once; Seal and Open then reuse the stored shared key, so they need only a nonce for
 * each message.
 */
#include "chain/NaclBox.h"

#include <sodium.h>

namespace vantry::chain {

BoxNonce BoxNonce::Random() {
  Array bytes;
  FillRandom(bytes.data(), bytes.size());
  return BoxNonce(bytes);
}

core::Result<NaclBox> NaclBox::Create(const BoxPublicKey& peer, const X25519Keypair& ours) {
  EnsureSodium();
  NaclBox box;
  if (crypto_box_beforenm(box._sharedKey.Data(), peer.Raw().data(), ours.SecretKey().Data()) != 0) {
    return core::Fail("the peer's encryption key is not usable (low-order point)");
  }
  return box;
}

core::Bytes NaclBox::Seal(core::ByteView plaintext, const BoxNonce& nonce) const {
  core::Bytes sealed(MacSize + plaintext.size());
  crypto_box_easy_afternm(sealed.data(), plaintext.data(), plaintext.size(), nonce.Raw().data(), _sharedKey.Data());
  return sealed;
}

std::optional<core::Bytes> NaclBox::Open(core::ByteView sealed, const BoxNonce& nonce) const {
  // Shorter input would make the subtraction below wrap around to a huge size. Exactly 16 bytes
  // passes, as the MAC of an empty plaintext.
  if (sealed.size() < MacSize) return std::nullopt;
  core::Bytes plaintext(sealed.size() - MacSize);
  if (crypto_box_open_easy_afternm(plaintext.data(), sealed.data(), sealed.size(), nonce.Raw().data(),
                                   _sharedKey.Data()) != 0) {
    return std::nullopt;
  }
  return plaintext;
}

}  // namespace vantry::chain
