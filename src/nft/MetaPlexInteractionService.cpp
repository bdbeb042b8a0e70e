/*
 * Burns one NFT in a single pass: check the NFT and wallet, get a blockhash, read the token
 * standard from the metadata account, build the transaction, then budget, sign and send it. Reads
 * go through the logged-in wallet's node, while signing and sending go through the in-app wallet.
 * Each step that fails ends the task with a reason, and nothing has reached the node as a
 * transaction before the final send. The service keeps no state between burns.
 */
#include "nft/MetaPlexInteractionService.h"

#include "chain/KnownAddresses.h"
#include "chain/ProgramIds.h"
#include "chain/TokenMetadata.h"
#include "chain/TokenMetadataProgram.h"
#include "chain/WalletBase.h"
#include "core/Log.h"
#include "nft/NftService.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

using core::Log;

void MetaPlexInteractionService::Awake() {
  ServiceFactory::Instance().RegisterSingleton<MetaPlexInteractionService>(this);
}

// The task takes its NFT by value, so the caller's object may go away while the burn is still
// running. The result is dropped; callers that need it await BurnAsync.
void MetaPlexInteractionService::BurnNFt(const VantryNft& nft) { core::StartDetached(BurnAsync(nft)); }

core::Task<core::Result<chain::Signature>> MetaPlexInteractionService::BurnAsync(VantryNft nft) {
  // Nothing is built or sent for an NFT that cannot be burned here (a compressed one has no token account).
  if (nft.Compressed) co_return core::Fail(NftService::CompressedNotBurnable);
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  if (!holder || !holder->BaseWallet) co_return core::Fail("no wallet is logged in");
  // The blockhash limits how long the transaction can be accepted, so the metadata read, budgeting
  // and signing below all use up part of its lifetime.
  auto blockHash = co_await holder->BaseWallet->ActiveRpcClient().GetRecentBlockhash(chain::Commitment::Finalized);
  if (!blockHash) {
    ServiceFactory::Instance().Resolve<MessageRouter>()->RaiseMessage(
        ShowBlimpMessage("Block hash null. Connected to internet?"));
    co_return core::Fail("no blockhash: " + blockHash.reason);
  }
  // The token standard decides the instruction; it is read now, as the cache does not keep it.
  std::optional<std::uint8_t> standard;
  auto mint = chain::PublicKey::FromBase58(nft.MetaplexData.mint);
  if (!mint) co_return core::Fail("the mint is not a key");
  auto metadataAddress = chain::MetadataAddress(*mint);
  if (!metadataAddress) co_return core::Fail(metadataAddress.Error());
  auto metadata = co_await holder->BaseWallet->ActiveRpcClient().GetAccountInfo(metadataAddress->address);
  if (!metadata) co_return core::Fail("the NFT's metadata could not be read: " + metadata.reason);
  // A missing account, empty data or data that does not parse leaves the standard unset, and the
  // burn goes on as for an ordinary NFT. Only a failed request, handled above, stops it.
  if (const auto& value = metadata.result->value; value && !value->data.empty())
    if (auto parsed = chain::TokenMetadata::ParseBase64(value->data.front())) standard = parsed->tokenStandard;
  auto transaction = CreateBurnNFTTransaction(nft, blockHash.result->value, standard);
  if (!transaction) co_return core::Fail("the burn could not be built");
  // Only the in-app wallet's own key signs; with no in-app account nothing is sent.
  chain::WalletBase* inApp = holder->InGameWallet.get();
  if (!inApp || !inApp->Account()) co_return core::Fail("the in-app wallet has no account");
  // Budgeting has to precede signing: a signature covers the whole message, so any instruction
  // added afterwards would invalidate it.
  auto budgeting = inApp->WithComputeBudget(std::move(*transaction));
  auto budgeted = co_await budgeting;
  auto signedTx = co_await inApp->SignTransaction(std::move(budgeted.transaction));
  if (!signedTx) {
    Log::Info(signedTx.Error());
    co_return core::Fail(signedTx.Error());
  }
  chain::SendOptions options;  // preflight at the finalized level
  auto sent = co_await inApp->ActiveRpcClient().SendTransaction(signedTx.Value(), options);
  // The signature text is read only when a result exists, so a failure with an empty reason does
  // not dereference a missing result.
  Log::Info(sent.reason.empty() ? std::string("Burn sent: ") + (sent ? sent.result->ToBase58() : "") : sent.reason);
  if (!sent) co_return core::Fail(sent.reason);
  co_return *sent.result;
}

// Works without waiting: every key is decoded before any instruction is built, and one that is
// missing or malformed yields none.
std::optional<chain::Transaction> MetaPlexInteractionService::CreateBurnNFTTransaction(
    const VantryNft& nft, const chain::RecentBlockhash& blockHash, std::optional<std::uint8_t> tokenStandard) const {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  std::string ownerText;
  if (!holder || !holder->TryGetPhantomPublicKey(ownerText)) return std::nullopt;
  auto owner = chain::PublicKey::FromBase58(ownerText);
  auto mint = chain::PublicKey::FromBase58(nft.MetaplexData.mint);
  auto tokenAccount = nft.TokenAccount ? chain::PublicKey::FromBase58(nft.TokenAccount->PublicKey) : std::nullopt;
  if (!owner || !mint || !tokenAccount) return std::nullopt;
  // An empty optional compares unequal to both numbers, so an unknown standard counts as not
  // programmable.
  const bool programmable = tokenStandard == 4 || tokenStandard == 5;
  const bool token2022 = nft.TokenAccount->program == chain::programs::Token2022.ToBase58();
  std::vector<chain::TransactionInstruction> instructions;
  // Either condition is enough for BurnV1. With standard 0 under Token-2022, programmable is false
  // and token2022 true, so BurnV1 is built with the Token-2022 program and the programmable flag
  // off.
  if (programmable || token2022) {
    auto accounts = chain::BurnV1Accounts::ForMint(
        *owner, *mint, *tokenAccount, token2022 ? chain::programs::Token2022 : chain::programs::Token, programmable);
    if (!accounts) return std::nullopt;
    instructions.push_back(chain::TokenMetadataProgram::BurnV1(accounts.Value()));
  } else {
    auto accounts = chain::BurnNftAccounts::ForMint(*owner, *mint, *tokenAccount);
    if (!accounts) return std::nullopt;
    instructions.push_back(chain::TokenMetadataProgram::BurnNft(accounts.Value()));
  }
  auto transaction = chain::Transaction::Create(*owner, instructions, blockHash.blockhash);
  if (!transaction) return std::nullopt;
  return std::move(transaction).Value();
}

}  // namespace vantry
