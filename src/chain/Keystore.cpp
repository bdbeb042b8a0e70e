/*
 * Encrypts a recovery phrase and its derivation path into a JSON text under a password, and reads
 * it back. Sealing draws a salt and nonce, derives a key and passes them to SealWithKey. Opening
 * checks the fields in ReadFields, derives the key from the file's own salt and cost, then goes
 * through OpenWithKey and ParsePayload. The blocking and the InBackground variants share these
 * helpers and differ in where the derivation runs; creating and loading add the storage access
 * around them. No state is kept between calls.
 */
#include "chain/Keystore.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "chain/Base64.h"
#include "chain/KeyDerivation.h"

namespace vantry::chain {

namespace {

using Json = nlohmann::json;

constexpr std::string_view Format = "vantry-keystore";
// The cost is read from the file and used before the MAC can be checked, so these two limits are
// what bounds the time and memory of an unlock.
constexpr std::uint64_t MaxOpsLimit = 10;
constexpr std::uint64_t MaxMemLimit = std::uint64_t{1} << 30;
using Key = KeyDerivation::Key;

// A string field of `object`, or empty when absent or not a string.
std::string Text(const Json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Gives 0 when the field is absent, negative, fractional or not a number. Callers need no separate
// check: 0 is not a supported version and lies below both cost minimums, so it is refused there.
std::uint64_t Number(const Json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

core::Failure Malformed(const std::string& what) { return core::Fail("keystore file is malformed: " + what); }

// The file's fields after decoding and size checks. Nothing here is proven genuine until the box
// passes its MAC in OpenWithKey.
struct Sealed {
  KeystoreCost cost;
  core::Bytes salt;
  core::Bytes nonce;
  core::Bytes box;
};

core::Result<Sealed> ReadFields(std::string_view fileText) {
  // With the last argument false, bad JSON gives a discarded value instead of an exception, which
  // the next line turns into a Failure.
  const Json root = Json::parse(fileText, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return Malformed("not a JSON object");
  if (Text(root, "format") != Format) return Malformed("not a keystore");
  const std::uint64_t version = Number(root, "version");
  if (version != static_cast<std::uint64_t>(Keystore::Version)) {
    return Malformed("unsupported version " + std::to_string(version));
  }
  const auto kdf = root.find("kdf");
  const auto cipher = root.find("cipher");
  if (kdf == root.end() || !kdf->is_object() || cipher == root.end() || !cipher->is_object()) {
    return Malformed("missing kdf or cipher");
  }
  if (Text(*kdf, "algorithm") != "argon2id13" || Text(*cipher, "algorithm") != "xsalsa20poly1305") {
    return Malformed("unknown algorithm");
  }
  Sealed sealed;
  sealed.cost.opsLimit = Number(*kdf, "opsLimit");
  // Kept in 64 bits until the range check has passed, because size_t may have 32. There,
  // 4294975488 (4 GiB + 8192) would be cut to 8192 and look acceptable.
  const std::uint64_t memLimit = Number(*kdf, "memLimit");
  if (sealed.cost.opsLimit < crypto_pwhash_OPSLIMIT_MIN || sealed.cost.opsLimit > MaxOpsLimit ||
      memLimit < crypto_pwhash_MEMLIMIT_MIN || memLimit > MaxMemLimit) {
    return Malformed("key derivation cost out of range");
  }
  sealed.cost.memLimit = static_cast<std::size_t>(memLimit);
  auto salt = Base64::Decode(Text(*kdf, "salt"));
  auto nonce = Base64::Decode(Text(*cipher, "nonce"));
  auto box = Base64::Decode(Text(*cipher, "box"));
  // libsodium reads a fixed number of salt and nonce bytes, so those sizes must match exactly. The
  // box must hold at least the 16-byte MAC, or the subtraction in OpenWithKey would wrap around to
  // a huge size.
  if (!salt || salt->size() != crypto_pwhash_SALTBYTES) return Malformed("bad salt");
  if (!nonce || nonce->size() != crypto_secretbox_NONCEBYTES) return Malformed("bad nonce");
  if (!box || box->size() < crypto_secretbox_MACBYTES) return Malformed("bad box");
  sealed.salt = std::move(*salt);
  sealed.nonce = std::move(*nonce);
  sealed.box = std::move(*box);
  return sealed;
}

// The payload text: path, newline, phrase. Wiped by the caller.
core::Result<KeystoreContents> ParsePayload(std::string_view payload) {
  // Splits at the first newline. For "P\nW1 W2" it is at index 1, so the path is the one character
  // before it and the phrase starts at index 2.
  const std::size_t newline = payload.find('\n');
  if (newline == std::string_view::npos) return Malformed("payload without a path");
  auto path = DerivationPath::Parse(payload.substr(0, newline));
  if (!path) return Malformed("payload path: " + path.Error());
  auto mnemonic = Mnemonic::Parse(payload.substr(newline + 1));
  if (!mnemonic) return Malformed("payload phrase: " + mnemonic.Error());
  return KeystoreContents{std::move(mnemonic).Value(), std::move(path).Value()};
}

// Wipes a copy of the password when the frame holding it ends.
struct WipedOnExit {
  // A reference, so the wipe reaches the coroutine's own parameter and not one more copy. Locals
  // are destroyed before parameters, so the string is still alive at that point, whichever
  // co_return ends the body.
  std::string& text;
  ~WipedOnExit() { WipeMemory(text.data(), text.size()); }
};

// A fresh salt and nonce for one sealing.
struct SealInputs {
  core::Bytes salt = core::Bytes(crypto_pwhash_SALTBYTES);
  core::Bytes nonce = core::Bytes(crypto_secretbox_NONCEBYTES);
  // The salt gives equal passwords different keys; the nonce must never repeat under one key, or
  // two boxes would share a keystream. Drawing both anew for each sealing keeps these rules.
  SealInputs() {
    FillRandom(salt.data(), salt.size());
    FillRandom(nonce.data(), nonce.size());
  }
};

std::string SealWithKey(const KeystoreContents& contents, const SealInputs& inputs, const Key& key,
                        const KeystoreCost& cost) {
  std::string payload = contents.path.ToString() + "\n" + contents.mnemonic.Phrase();
  // Room for the MAC in front of the ciphertext, which is as long as the payload: 100 bytes of
  // payload make a box of 116.
  core::Bytes box(crypto_secretbox_MACBYTES + payload.size());
  crypto_secretbox_easy(box.data(), reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(),
                        inputs.nonce.data(), key.Data());
  // The plain text is no longer needed once the box is filled, so it is wiped before the JSON is
  // built.
  WipeMemory(payload.data(), payload.size());

  // Salt, nonce and cost are stored unencrypted because opening needs them before it has a key.
  // Storing the cost also keeps old files readable if the default in KeystoreCost changes.
  const Json file = {
      {"format", Format},
      {"version", Keystore::Version},
      {"kdf",
       {{"algorithm", "argon2id13"},
        {"opsLimit", cost.opsLimit},
        {"memLimit", cost.memLimit},
        {"salt", Base64::Encode(inputs.salt)}}},
      {"cipher",
       {{"algorithm", "xsalsa20poly1305"}, {"nonce", Base64::Encode(inputs.nonce)}, {"box", Base64::Encode(box)}}},
  };
  return file.dump() + "\n";
}

core::Result<KeystoreContents> OpenWithKey(const Sealed& sealed, const Key& key) {
  // The reverse of the size in SealWithKey: a 116-byte box gives 100 bytes of payload. ReadFields
  // has made sure that the box is no shorter than the MAC.
  std::string payload(sealed.box.size() - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<std::uint8_t*>(payload.data()), sealed.box.data(), sealed.box.size(),
                                 sealed.nonce.data(), key.Data()) != 0) {
    return core::Fail("keystore does not decrypt: wrong password or damaged file");
  }
  // Parsing comes before the wipe, as ParsePayload reads through a view of this buffer. The wipe
  // runs whether or not parsing succeeded.
  auto contents = ParsePayload(payload);
  WipeMemory(payload.data(), payload.size());
  return contents;
}

}  // namespace

core::Result<std::string> Keystore::Seal(const KeystoreContents& contents, std::string_view password,
                                         KeystoreCost cost) {
  // One set of inputs serves the derivation and the file: the stored salt must be the one the key
  // was made with, or the text could not be opened again.
  const SealInputs inputs;
  auto key = KeyDerivation::Derive(password, inputs.salt, cost);
  if (!key) return core::Fail(key.Error());
  return SealWithKey(contents, inputs, *key, cost);
}

core::Task<core::Result<std::string>> Keystore::SealInBackground(KeystoreContents contents, std::string password,
                                                                 KeystoreCost cost) {
  const WipedOnExit wiped{password};
  // Lives in the coroutine frame, so the same salt and nonce are still there when the derivation
  // resumes it.
  const SealInputs inputs;
  // Tasks are named, not temporaries inside co_await: g++ 12 destroys those twice.
  auto deriving = KeyDerivation::DeriveInBackground(password, inputs.salt, cost);
  auto key = co_await deriving;
  if (!key) co_return core::Fail(key.Error());
  co_return SealWithKey(contents, inputs, *key, cost);
}

core::Result<KeystoreContents> Keystore::Open(std::string_view fileText, std::string_view password) {
  // Checked before deriving, so a malformed file or an excessive cost is refused without an
  // Argon2id run.
  auto sealed = ReadFields(fileText);
  if (!sealed) return core::Fail(sealed.Error());
  auto key = KeyDerivation::Derive(password, sealed->salt, sealed->cost);
  if (!key) return core::Fail(key.Error());
  return OpenWithKey(*sealed, *key);
}

core::Task<core::Result<KeystoreContents>> Keystore::OpenInBackground(std::string fileText, std::string password) {
  const WipedOnExit wiped{password};
  auto sealed = ReadFields(fileText);
  if (!sealed) co_return core::Fail(sealed.Error());
  // Gets its own copy of the password, which DeriveInBackground wipes; this frame's copy is wiped
  // by the guard above.
  auto deriving = KeyDerivation::DeriveInBackground(password, sealed->salt, sealed->cost);
  auto key = co_await deriving;
  if (!key) co_return core::Fail(key.Error());
  co_return OpenWithKey(*sealed, *key);
}

core::Status Keystore::Create(core::Storage& storage, const std::string& file, const KeystoreContents& contents,
                              std::string_view password, KeystoreCost cost) {
  if (Exists(storage, file))
    return core::Fail("a keystore already exists at " + storage.Describe(file) + "; not replacing it");
  auto text = Seal(contents, password, cost);
  if (!text) return core::Fail(text.Error());
  if (auto written = storage.WriteAtomically(file, *text, core::Storage::Access::Private); !written) return written;
  // The flush decides the result: success means that the file was both written and flushed.
  return storage.Flush();
}

core::Result<KeystoreContents> Keystore::Load(const core::Storage& storage, const std::string& file,
                                              std::string_view password) {
  // Tested apart from the read so that a missing keystore and an unreadable one give different
  // messages.
  if (!Exists(storage, file)) return core::Fail("no keystore at " + storage.Describe(file));
  auto text = storage.Read(file);
  if (!text) return core::Fail("cannot read keystore " + storage.Describe(file));
  return Open(*text, password);
}

// The storage is held by reference and used again after the await, so it must outlive the task.
// The file name, contents and password are the task's own copies.
core::Task<core::Status> Keystore::CreateInBackground(core::Storage& storage, std::string file,
                                                      KeystoreContents contents, std::string password,
                                                      KeystoreCost cost) {
  const WipedOnExit wiped{password};
  // This early check spares the costly derivation when the answer is already no.
  if (Exists(storage, file))
    co_return core::Fail("a keystore already exists at " + storage.Describe(file) + "; not replacing it");
  auto sealing = SealInBackground(std::move(contents), password, cost);
  auto text = co_await sealing;
  if (!text) co_return core::Fail(text.Error());
  // Checked again: another sealing may have written one meanwhile.
  if (Exists(storage, file))
    co_return core::Fail("a keystore already exists at " + storage.Describe(file) + "; not replacing it");
  // Nothing suspends between the second check and this write, so no other coroutine on this thread
  // can create the file in between.
  if (auto written = storage.WriteAtomically(file, *text, core::Storage::Access::Private); !written) co_return written;
  co_return storage.Flush();
}

core::Task<core::Result<KeystoreContents>> Keystore::LoadInBackground(const core::Storage& storage, std::string file,
                                                                      std::string password) {
  const WipedOnExit wiped{password};
  if (!Exists(storage, file)) co_return core::Fail("no keystore at " + storage.Describe(file));
  // All storage access happens before the await below; after it only the text already read is
  // used.
  auto text = storage.Read(file);
  if (!text) co_return core::Fail("cannot read keystore " + storage.Describe(file));
  auto opening = OpenInBackground(std::move(*text), password);
  co_return co_await opening;
}

bool Keystore::Exists(const core::Storage& storage, const std::string& file) { return storage.Exists(file); }

}  // namespace vantry::chain
