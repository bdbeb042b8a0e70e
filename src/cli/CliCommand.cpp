/*
 * Holds the fixed table that ties a subcommand's name to its help line, its accepted flags, its
 * positional count and the function that runs it. The flag string and the count are in the form
 * CliArguments::Parse expects, so arguments can be checked before the function sees them. The
 * functions themselves are defined with the other command sources, and the table only points to
 * them.
 */
#include "cli/CliCommand.h"

#include "cli/ChainCommands.h"
#include "cli/GemFarmCommands.h"
#include "cli/HighscoreCommands.h"
#include "cli/NftCommands.h"

namespace vantry::cli {

namespace {

// The usage text and the flag string are not linked, so a new flag has to be added to both. A flag
// missing from the flag string is refused by Parse as unknown, even if the function reads it. The
// count matters too: functions that use Positionals()[0] do so without a check and depend on the 1
// in their row. In gemfarm-send, for example, the 1 stands for NAME, and the '*' after
// secret-key-file permits several signers.
const CliCommand Table[] = {
    {"pda", "pda --program KEY [--seed-text T | --seed-key KEY | --seed-hex H]...",
     "program seed-text* seed-key* seed-hex*", 0, RunPda},
    {"metadata-address", "metadata-address MINT", "", 1, RunMetadataAddress},
    {"master-edition-address", "master-edition-address MINT", "", 1, RunMasterEditionAddress},
    {"highscore-address", "highscore-address MINT", "", 1, RunHighscoreAddress},
    {"highscore-instruction", "highscore-instruction --mint M --player P --fee-receiver F --score N --create 0|1",
     "mint player fee-receiver score create", 0, RunHighscoreInstruction},
    {"farmer-address", "farmer-address WALLET [--farm KEY]", "farm", 1, RunFarmerAddress},
    {"farm-authority-address", "farm-authority-address [--farm KEY]", "farm", 0, RunFarmAuthorityAddress},
    {"derive", "derive --mnemonic \"WORDS\" [--passphrase P] [--path \"m/44'/501'/0'/0'\"]", "mnemonic passphrase path",
     0, RunDerive},
    {"transfer", "transfer --secret-key-file F --to KEY --lamports N --blockhash B",
     "secret-key-file to lamports blockhash", 0, RunTransfer},
    {"message", "message (--secret-key-file F | --from KEY) --to KEY --lamports N --blockhash B",
     "secret-key-file from to lamports blockhash", 0, RunMessage},
    {"box-seal", "box-seal --secret HEX --peer-public KEY --nonce B58 --plaintext TEXT",
     "secret peer-public nonce plaintext", 0, RunBoxSeal},
    {"box-open", "box-open --secret HEX --peer-public KEY --nonce B58 --data B58", "secret peer-public nonce data", 0,
     RunBoxOpen},
    {"gemfarm-instruction",
     "gemfarm-instruction NAME --accounts JSON [--args JSON] [--extra-accounts JSON] --program KEY",
     "accounts args extra-accounts program", 1, RunGemFarmInstruction},
    {"metadata-decode", "metadata-decode --base64 DATA", "base64", 0, RunMetadataDecode},
    {"burn-instruction", "burn-instruction --mint M --owner O --token-account T", "mint owner token-account", 0,
     RunBurnInstruction},
    {"load-nfts", "load-nfts --rpc URL --owner KEY --cache DIR (--cold|--warm)", "rpc owner cache cold! warm!", 0,
     RunLoadNfts},
    {"gemfarm-send",
     "gemfarm-send NAME --accounts JSON [--args JSON] [--extra-accounts JSON] --program KEY --rpc URL "
     "--secret-key-file F... [--cluster C] [--priority-fee off|auto|N] [--priority-fee-percentile P] "
     "[--priority-fee-cap N] [--compute-unit-margin M]",
     "accounts args extra-accounts program rpc secret-key-file* cluster priority-fee priority-fee-percentile "
     "priority-fee-cap compute-unit-margin",
     1, RunGemFarmSend},
    {"gemfarm-decode", "gemfarm-decode farm|farmer|authorization-proof --base64 DATA", "base64", 1, RunGemFarmDecode},
};

}  // namespace

// The span refers to a static array, so it stays valid for as long as the program runs.
std::span<const CliCommand> Commands() { return Table; }

}  // namespace vantry::cli
