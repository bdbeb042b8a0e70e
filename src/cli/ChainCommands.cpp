/*
 * Turns the parsed flags and positionals of a subcommand into chain values, runs one chain
 * operation and returns the outcome as a JSON object. Steps that can fail yield a core::Result,
 * and the first failure ends the command with its reason, so arguments after a bad one are not
 * looked at. RunTransfer and RunMessage share BuildTransfer, while RunBoxSeal and RunBoxOpen share
 * BoxFromArgs and NonceFromArgs. The blockhash of a transfer comes in as an argument and is not
 * fetched here.
 */
#include "cli/ChainCommands.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "chain/Base58.h"
#include "chain/Base64.h"
#include "chain/Keypair.h"
#include "chain/KnownAddresses.h"
#include "chain/MnemonicKeypair.h"
#include "chain/NaclBox.h"
#include "chain/SystemProgram.h"
#include "chain/Transaction.h"
#include "chain/Utf8.h"
#include "core/AtomicFile.h"

namespace vantry::cli {

namespace {

using Json = nlohmann::json;
using chain::PublicKey;

// `what` names the source of the text in the reason, such as "--farm" or "MINT". That lets it
// serve positionals and repeated flags, which CliArguments::RequireKey cannot look up.
core::Result<PublicKey> Key(const std::string& text, const std::string& what) {
  auto key = PublicKey::FromBase58(text);
  if (!key) return core::Fail(what + " is not a base58 public key: " + text);
  return *key;
}

// Gives the address commands one output shape. A failed derivation passes through with its own
// reason, so callers hand over the result unchecked.
core::Result<Json> AddressJson(const core::Result<chain::ProgramAddress>& found) {
  if (!found) return core::Fail(found.Error());
  return Json{{"address", found->address.ToBase58()}, {"bump", found->bump}};
}

// The farm of --farm, or the game's farm.
core::Result<PublicKey> Farm(const CliArguments& args) {
  auto text = args.Get("farm");
  if (!text) return chain::programs::GameFarm;
  return Key(*text, "--farm");
}

// Covers the full unsigned 64-bit range, which a detour through double would round above 2^53.
core::Result<chain::Lamports> ParseLamports(const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so the end check is what refuses "1.5"
  // or "5x". A minus sign gives an invalid_argument error, and 18446744073709551616, one past the
  // maximum, gives result_out_of_range.
  if (text.empty() || ec != std::errc() || ptr != end) {
    return core::Fail("--lamports must be a whole number from 0 to 18446744073709551615");
  }
  return chain::Lamports(value);
}

// Reads the whole key file but hands on the public half only, for a message that is built and not
// signed.
core::Result<PublicKey> PayerOfKeyFile(const std::string& path) {
  auto keypair = ReadKeyFile(path);
  if (!keypair) return core::Fail(keypair.Error());
  return keypair->PublicKey();
}

// Signs nothing: the caller decides whether to sign the result or only print its message. `from`
// is used twice, as the source of the lamports and as the first argument of Transaction::Create,
// so the sender also pays the fee.
core::Result<chain::Transaction> BuildTransfer(const CliArguments& args, const PublicKey& from) {
  auto to = args.RequireKey("to");
  if (!to) return core::Fail(to.Error());
  auto lamportsText = args.Require("lamports");
  if (!lamportsText) return core::Fail(lamportsText.Error());
  auto lamports = ParseLamports(*lamportsText);
  if (!lamports) return core::Fail(lamports.Error());
  auto blockhashText = args.Require("blockhash");
  if (!blockhashText) return core::Fail(blockhashText.Error());
  auto blockhash = chain::Blockhash::FromBase58(*blockhashText);
  if (!blockhash) return core::Fail("--blockhash is not a base58 32-byte hash: " + *blockhashText);
  const chain::TransactionInstruction transfer[] = {chain::SystemProgram::Transfer(from, *to, *lamports)};
  return chain::Transaction::Create(from, transfer, *blockhash);
}

// Builds the box from our secret and the peer's public key. Sealing and opening both start here,
// so the two commands accept keys under the same rules.
core::Result<chain::NaclBox> BoxFromArgs(const CliArguments& args) {
  auto secretHex = args.Require("secret");
  if (!secretHex) return core::Fail(secretHex.Error());
  auto secret = core::FromHex(*secretHex);
  // The length must be checked before the next line, because a span of fixed extent 32 may only be
  // made over exactly 32 elements.
  if (!secret || secret->size() != 32) return core::Fail("--secret must be 32 bytes in hex (64 digits)");
  const auto ours = chain::X25519Keypair::FromSecret(std::span<const std::uint8_t, 32>(secret->data(), 32));
  // Has to wait until FromSecret has returned, since that reads the bytes through a view of this
  // buffer.
  chain::WipeMemory(secret->data(), secret->size());
  auto peerText = args.Require("peer-public");
  if (!peerText) return core::Fail(peerText.Error());
  auto peer = chain::BoxPublicKey::FromBase58(*peerText);
  if (!peer) return core::Fail("--peer-public is not a base58 32-byte key: " + *peerText);
  return chain::NaclBox::Create(*peer, ours);
}

core::Result<chain::BoxNonce> NonceFromArgs(const CliArguments& args) {
  auto text = args.Require("nonce");
  if (!text) return core::Fail(text.Error());
  auto nonce = chain::BoxNonce::FromBase58(*text);
  if (!nonce) return core::Fail("--nonce is not a base58 24-byte nonce: " + *text);
  return *nonce;
}

}  // namespace

core::Result<chain::Keypair> ReadKeyFile(const std::string& path) {
  auto text = core::ReadWholeFile(path);
  if (!text) return core::Fail("cannot read secret key file " + path);
  // With exceptions turned off, bad JSON gives a discarded value. That is not an array, so the
  // check below refuses it.
  const Json array = Json::parse(*text, nullptr, false);
  chain::WipeMemory(text->data(), text->size());
  chain::Keypair::SecretKey secret;
  // The size is compared before the loop starts, which keeps every index inside the secret's
  // buffer.
  bool ok = array.is_array() && array.size() == chain::Keypair::SecretKey::Size;
  for (std::size_t i = 0; ok && i < array.size(); ++i) {
    // The type test comes first because get would convert other numbers: -1 is stored as signed
    // and 1.5 as a float, so both are refused, as is 256 by the range test. The first bad element
    // ends the loop through `ok`.
    ok = array[i].is_number_unsigned() && array[i].get<std::uint64_t>() <= 255;
    if (ok) secret.Data()[i] = static_cast<std::uint8_t>(array[i].get<std::uint64_t>());
  }
  if (!ok) return core::Fail("secret key file " + path + " is not a JSON array of 64 numbers from 0 to 255");
  auto keypair = chain::Keypair::FromSecretKey(core::ByteView(secret.Data(), secret.Size));
  if (!keypair) return core::Fail("secret key file " + path + ": " + keypair.Error());
  return keypair;
}

core::Result<Json> RunPda(const CliArguments& args) {
  auto program = args.RequireKey("program");
  if (!program) return core::Fail(program.Error());
  std::vector<core::Bytes> seeds;
  // Walks the flags in the order given, since the order of seeds changes the derived address:
  // "--seed-text a --seed-hex 00" and the reverse are different seed lists. Get would not do, as
  // it returns only the first of a repeated flag. The program flag matches no branch and is passed
  // over.
  for (const auto& [flag, value] : args.Flags()) {
    if (flag == "seed-text") {
      seeds.push_back(core::ToBytes(value));
    } else if (flag == "seed-key") {
      auto key = Key(value, "--seed-key");
      if (!key) return core::Fail(key.Error());
      seeds.push_back(key->ToBytes());
    } else if (flag == "seed-hex") {
      auto bytes = core::FromHex(value);
      if (!bytes) return core::Fail("--seed-hex is not hex: " + value);
      seeds.push_back(std::move(*bytes));
    }
  }
  // The views refer to the bytes held in `seeds`, so they are made once the list is complete, and
  // `seeds` must outlive the call below.
  const std::vector<core::ByteView> views(seeds.begin(), seeds.end());
  return AddressJson(chain::FindProgramAddress(views, *program));
}

core::Result<Json> RunMetadataAddress(const CliArguments& args) {
  // Indexing without a check relies on the positional count of 1 in this command's table entry,
  // which CliArguments::Parse enforces.
  auto mint = Key(args.Positionals()[0], "MINT");
  if (!mint) return core::Fail(mint.Error());
  return AddressJson(chain::MetadataAddress(*mint));
}

core::Result<Json> RunMasterEditionAddress(const CliArguments& args) {
  auto mint = Key(args.Positionals()[0], "MINT");
  if (!mint) return core::Fail(mint.Error());
  return AddressJson(chain::MasterEditionAddress(*mint));
}

core::Result<Json> RunHighscoreAddress(const CliArguments& args) {
  auto mint = Key(args.Positionals()[0], "MINT");
  if (!mint) return core::Fail(mint.Error());
  return AddressJson(chain::HighscoreAddress(*mint));
}

core::Result<Json> RunFarmerAddress(const CliArguments& args) {
  auto wallet = Key(args.Positionals()[0], "WALLET");
  if (!wallet) return core::Fail(wallet.Error());
  // The farm is part of the derivation, so one wallet has a separate farmer address for each farm.
  auto farm = Farm(args);
  if (!farm) return core::Fail(farm.Error());
  return AddressJson(chain::FarmerAddress(*wallet, *farm));
}

core::Result<Json> RunFarmAuthorityAddress(const CliArguments& args) {
  auto farm = Farm(args);
  if (!farm) return core::Fail(farm.Error());
  return AddressJson(chain::FarmAuthorityAddress(*farm));
}

core::Result<Json> RunDerive(const CliArguments& args) {
  auto phrase = args.Require("mnemonic");
  if (!phrase) return core::Fail(phrase.Error());
  auto mnemonic = chain::Mnemonic::Parse(*phrase);
  if (!mnemonic) return core::Fail(mnemonic.Error());
  // The default path goes through the same parser as a given one, so there is a single way to a
  // DerivationPath.
  auto path =
      chain::DerivationPath::Parse(args.Get("path").value_or(std::string(chain::DerivationPath::SolanaDefault)));
  if (!path) return core::Fail(path.Error());
  auto keypair = chain::KeypairFromMnemonic(*mnemonic, *path, args.Get("passphrase").value_or(""));
  if (!keypair) return core::Fail(keypair.Error());
  return Json{{"publicKey", keypair->PublicKey().ToBase58()}};
}

core::Result<Json> RunTransfer(const CliArguments& args) {
  auto file = args.Require("secret-key-file");
  if (!file) return core::Fail(file.Error());
  auto keypair = ReadKeyFile(*file);
  if (!keypair) return core::Fail(keypair.Error());
  auto transaction = BuildTransfer(args, keypair->PublicKey());
  if (!transaction) return core::Fail(transaction.Error());
  // Signing must come before Serialize, because the wire form carries the signatures along with
  // the message. The key matches the required signer, since its public key was the `from` of
  // BuildTransfer.
  if (auto signed_ = transaction.Value().Sign(*keypair); !signed_) return core::Fail(signed_.Error());
  auto wire = transaction->Serialize();
  if (!wire) return core::Fail(wire.Error());
  return Json{{"transaction", chain::Base64::Encode(*wire)}};
}

core::Result<Json> RunMessage(const CliArguments& args) {
  const auto file = args.Get("secret-key-file");
  const auto from = args.Get("from");
  // The two are equal when both flags are given or both are missing, so this one test refuses both
  // cases. It also makes the dereference of `file` below valid whenever `from` is empty.
  if (file.has_value() == from.has_value()) return core::Fail("give exactly one of --secret-key-file and --from");
  core::Result<PublicKey> payer = from ? Key(*from, "--from") : PayerOfKeyFile(*file);
  if (!payer) return core::Fail(payer.Error());
  auto transaction = BuildTransfer(args, *payer);
  if (!transaction) return core::Fail(transaction.Error());
  // These are the bytes a signer signs, without any signatures, which is why a bare public key is
  // enough here.
  return Json{{"message", chain::Base64::Encode(transaction->MessageBytes())}};
}

core::Result<Json> RunBoxSeal(const CliArguments& args) {
  auto box = BoxFromArgs(args);
  if (!box) return core::Fail(box.Error());
  auto nonce = NonceFromArgs(args);
  if (!nonce) return core::Fail(nonce.Error());
  auto plaintext = args.Require("plaintext");
  if (!plaintext) return core::Fail(plaintext.Error());
  return Json{{"data", chain::Base58::Encode(box->Seal(core::ToBytes(*plaintext), *nonce))}};
}

core::Result<Json> RunBoxOpen(const CliArguments& args) {
  auto box = BoxFromArgs(args);
  if (!box) return core::Fail(box.Error());
  auto nonce = NonceFromArgs(args);
  if (!nonce) return core::Fail(nonce.Error());
  auto dataText = args.Require("data");
  if (!dataText) return core::Fail(dataText.Error());
  auto data = chain::Base58::Decode(*dataText);
  if (!data) return core::Fail("--data is not base58");
  auto plaintext = box->Open(*data, *nonce);
  // Opening checks the authenticator as well as decrypting, so a wrong key, a wrong nonce and
  // altered data all end here and cannot be told apart.
  if (!plaintext) return core::Fail("the data does not decrypt with this key and nonce (forged or damaged)");
  std::string text(plaintext->begin(), plaintext->end());
  // JSON strings must be UTF-8, and nlohmann::json by default throws when it dumps one that is
  // not. Other bytes therefore go out as hex under a different key: the single byte 0x80 gives
  // {"plaintextHex":"80"}.
  if (!chain::IsValidUtf8(text)) return Json{{"plaintextHex", core::ToHex(*plaintext)}};
  return Json{{"plaintext", text}};
}

}  // namespace vantry::cli
