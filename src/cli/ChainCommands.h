#pragma once
// The chain layer's subcommands: addresses, key derivation, transfers, and the deep-link encryption.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "chain/Keypair.h"
#include "cli/CliArguments.h"
#include "core/Result.h"

namespace vantry::cli {

// A Solana key file: a JSON array of the 64 secret-key bytes. Reasons never quote the file's content.
core::Result<chain::Keypair> ReadKeyFile(const std::string& path);

// --program KEY [--seed-text T | --seed-key KEY | --seed-hex H]... → {"address","bump"}
core::Result<nlohmann::json> RunPda(const CliArguments& args);
// MINT → {"address","bump"} of the derived account.
core::Result<nlohmann::json> RunMetadataAddress(const CliArguments& args);
core::Result<nlohmann::json> RunMasterEditionAddress(const CliArguments& args);
core::Result<nlohmann::json> RunHighscoreAddress(const CliArguments& args);
// WALLET [--farm KEY] → {"address","bump"}
core::Result<nlohmann::json> RunFarmerAddress(const CliArguments& args);
// [--farm KEY] → {"address","bump"}
core::Result<nlohmann::json> RunFarmAuthorityAddress(const CliArguments& args);
// --mnemonic WORDS [--passphrase P] [--path PATH] → {"publicKey"}; never prints the secret.
core::Result<nlohmann::json> RunDerive(const CliArguments& args);
// --secret-key-file F --to KEY --lamports N --blockhash B → {"transaction"} (base64, signed)
core::Result<nlohmann::json> RunTransfer(const CliArguments& args);
// The same arguments (or --from KEY instead of the key file) → {"message"} (base64)
core::Result<nlohmann::json> RunMessage(const CliArguments& args);
// --secret HEX --peer-public KEY --nonce B58 --plaintext TEXT → {"data"} (base58)
core::Result<nlohmann::json> RunBoxSeal(const CliArguments& args);
// --secret HEX --peer-public KEY --nonce B58 --data B58 → {"plaintext"}
core::Result<nlohmann::json> RunBoxOpen(const CliArguments& args);

}  // namespace vantry::cli
