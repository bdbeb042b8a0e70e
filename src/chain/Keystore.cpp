#include "chain/Keystore.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "chain/Base64.h"
#include "chain/SecretBytes.h"

namespace vantry::chain {

namespace {

using Json = nlohmann::json;

constexpr std::string_view Format = "vantry-keystore";
constexpr std::uint64_t MaxOpsLimit = 10;
constexpr std::uint64_t MaxMemLimit = std::uint64_t{1} << 30;
using Key = SecretBytes<crypto_secretbox_KEYBYTES>;

core::Result<Key> DeriveKey(std::string_view password, core::ByteView salt, const KeystoreCost& cost) {
  EnsureSodium();
  Key key;
  if (crypto_pwhash(key.Data(), Key::Size, password.data(), password.size(), salt.data(), cost.opsLimit, cost.memLimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return core::Fail("keystore key derivation failed (out of memory?)");
  }
  return key;
}

// A string field of `object`, or empty when absent or not a string.
std::string Text(const Json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::uint64_t Number(const Json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

core::Failure Malformed(const std::string& what) { return core::Fail("keystore file is malformed: " + what); }

struct Sealed {
  KeystoreCost cost;
  core::Bytes salt;
  core::Bytes nonce;
  core::Bytes box;
};

core::Result<Sealed> ReadFields(std::string_view fileText) {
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
  const std::uint64_t memLimit = Number(*kdf, "memLimit");
  if (sealed.cost.opsLimit < crypto_pwhash_OPSLIMIT_MIN || sealed.cost.opsLimit > MaxOpsLimit ||
      memLimit < crypto_pwhash_MEMLIMIT_MIN || memLimit > MaxMemLimit) {
    return Malformed("key derivation cost out of range");
  }
  sealed.cost.memLimit = static_cast<std::size_t>(memLimit);
  auto salt = Base64::Decode(Text(*kdf, "salt"));
  auto nonce = Base64::Decode(Text(*cipher, "nonce"));
  auto box = Base64::Decode(Text(*cipher, "box"));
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
  const std::size_t newline = payload.find('\n');
  if (newline == std::string_view::npos) return Malformed("payload without a path");
  auto path = DerivationPath::Parse(payload.substr(0, newline));
  if (!path) return Malformed("payload path: " + path.Error());
  auto mnemonic = Mnemonic::Parse(payload.substr(newline + 1));
  if (!mnemonic) return Malformed("payload phrase: " + mnemonic.Error());
  return KeystoreContents{std::move(mnemonic).Value(), std::move(path).Value()};
}

}  // namespace

core::Result<std::string> Keystore::Seal(const KeystoreContents& contents, std::string_view password,
                                         KeystoreCost cost) {
  core::Bytes salt(crypto_pwhash_SALTBYTES);
  core::Bytes nonce(crypto_secretbox_NONCEBYTES);
  FillRandom(salt.data(), salt.size());
  FillRandom(nonce.data(), nonce.size());
  auto key = DeriveKey(password, salt, cost);
  if (!key) return core::Fail(key.Error());

  std::string payload = contents.path.ToString() + "\n" + contents.mnemonic.Phrase();
  core::Bytes box(crypto_secretbox_MACBYTES + payload.size());
  crypto_secretbox_easy(box.data(), reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(), nonce.data(),
                        key->Data());
  WipeMemory(payload.data(), payload.size());

  const Json file = {
      {"format", Format},
      {"version", Version},
      {"kdf",
       {{"algorithm", "argon2id13"},
        {"opsLimit", cost.opsLimit},
        {"memLimit", cost.memLimit},
        {"salt", Base64::Encode(salt)}}},
      {"cipher", {{"algorithm", "xsalsa20poly1305"}, {"nonce", Base64::Encode(nonce)}, {"box", Base64::Encode(box)}}},
  };
  return file.dump() + "\n";
}

core::Result<KeystoreContents> Keystore::Open(std::string_view fileText, std::string_view password) {
  auto sealed = ReadFields(fileText);
  if (!sealed) return core::Fail(sealed.Error());
  auto key = DeriveKey(password, sealed->salt, sealed->cost);
  if (!key) return core::Fail(key.Error());
  std::string payload(sealed->box.size() - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<std::uint8_t*>(payload.data()), sealed->box.data(),
                                 sealed->box.size(), sealed->nonce.data(), key->Data()) != 0) {
    return core::Fail("keystore does not decrypt: wrong password or damaged file");
  }
  auto contents = ParsePayload(payload);
  WipeMemory(payload.data(), payload.size());
  return contents;
}

core::Status Keystore::Create(core::Storage& storage, const std::string& file, const KeystoreContents& contents,
                              std::string_view password, KeystoreCost cost) {
  if (Exists(storage, file))
    return core::Fail("a keystore already exists at " + storage.Describe(file) + "; not replacing it");
  auto text = Seal(contents, password, cost);
  if (!text) return core::Fail(text.Error());
  if (auto written = storage.WriteAtomically(file, *text, core::Storage::Access::Private); !written) return written;
  return storage.Flush();
}

core::Result<KeystoreContents> Keystore::Load(const core::Storage& storage, const std::string& file,
                                              std::string_view password) {
  if (!Exists(storage, file)) return core::Fail("no keystore at " + storage.Describe(file));
  auto text = storage.Read(file);
  if (!text) return core::Fail("cannot read keystore " + storage.Describe(file));
  return Open(*text, password);
}

bool Keystore::Exists(const core::Storage& storage, const std::string& file) { return storage.Exists(file); }

}  // namespace vantry::chain
