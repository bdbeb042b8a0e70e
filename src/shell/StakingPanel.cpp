/*
 * Shows one staking farm and the player's place in it, and runs the stake, claim and unstake
 * buttons. Reload reads the farm, the farmer and the reward decimals from the chain, stores them
 * together and calls Redraw, which builds the texts and button states from the stored records
 * alone. The first complete Reload also starts Watch, whose subscriptions replace those records as
 * they change. Act runs one action at a time behind _busy and ends with a Reload. The tasks hold a
 * life token and check it after waiting, since the panel may be destroyed meanwhile.
 */
#include "shell/StakingPanel.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "chain/Base64.h"
#include "chain/ProgramIds.h"
#include "chain/WalletBase.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "gemfarm/GemFarmClient.h"
#include "gemfarm/GemFarmPDAHelper.h"
#include "gemfarm/StakingService.h"
#include "nft/NftService.h"
#include "services/ServiceFactory.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

namespace {

using gemfarm::Farm;
using gemfarm::Farmer;
using gemfarm::FarmerState;
using gemfarm::FarmReward;
using gemfarm::RewardType;

// Unscoped so that the values convert to the plain int Act takes, which keeps this enum out of the
// header.
enum Action { StakeSelected, Claim, Unstake };

// Variable rates are per second for the whole farm, with 15 decimal places (the farm's fixed point).
constexpr double RatePrecision = 1e15;

// Null unless a wallet is set and has an account, so callers may use Account() without another
// check.
chain::WalletBase* Wallet() {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true);
  chain::WalletBase* wallet = holder ? holder->BaseWallet : nullptr;
  return wallet && wallet->Account() ? wallet : nullptr;
}

std::string Amount(double baseUnits, int decimals) {
  char text[64];
  const double value = baseUnits / std::pow(10.0, decimals);
  // Small non-zero amounts get six decimals so they do not read as 0.00. With 9 decimals,
  // 1500000000 base units give "1.50" and 5000000 give "0.005000".
  std::snprintf(text, sizeof text, value != 0 && std::fabs(value) < 0.01 ? "%.6f" : "%.2f", value);
  return text;
}

std::string Short(const chain::PublicKey& key) {
  const std::string text = key.ToBase58();
  // A 32-byte key takes at least 32 base58 characters, so the first and last four exist and do not
  // overlap.
  return text.substr(0, 4) + "…" + text.substr(text.size() - 4);
}

std::string RateText(const char* name, const FarmReward& reward, int decimals) {
  std::string text = std::string(name) + " (" + Short(reward.RewardMint) + "): ";
  if (reward.RewardType == RewardType::Fixed) {
    const auto& schedule = reward.FixedRate.Schedule;
    // A zero denominator is replaced by 1, which avoids dividing by zero and shows the base rate
    // as it stands.
    const double denominator = schedule.Denominator ? static_cast<double>(schedule.Denominator) : 1.0;
    text += "fixed, " + Amount(static_cast<double>(schedule.BaseRate) / denominator, decimals) + " a second per NFT";
    if (schedule.Tier1) {
      // Whole hours, rounded down: a tenure of 5400 seconds reads as "1 h".
      text += ", " + Amount(static_cast<double>(schedule.Tier1->RewardRate) / denominator, decimals) + " after " +
              std::to_string(schedule.Tier1->RequiredTenure / 3600) + " h";
    }
  } else {
    // Takes out the fixed point first, then Amount applies the mint's decimals. An N of
    // 2000000000000000000 is 2000 base units a second, shown as "2.00" for a mint with 3 decimals.
    const double rate = static_cast<double>(reward.VariableRate.RewardRate.N) / RatePrecision;
    text += "variable, " + Amount(rate, decimals) + " a second shared";
  }
  return text;
}

// The mint's decimals from its account (byte 44), or 0 when it cannot be read.
core::Task<int> Decimals(chain::RpcClient& rpc, chain::PublicKey mint) {
  auto read = co_await rpc.GetAccountInfo(mint, chain::Commitment::Confirmed);
  if (!read || !read.result->value || read.result->value->data.empty()) co_return 0;
  auto bytes = chain::Base64::Decode(read.result->value->data[0]);
  // Index 44 needs at least 45 bytes. The fallback of 0 does not fail the reload; amounts then
  // simply show in base units.
  if (!bytes || bytes->size() < 45) co_return 0;
  co_return static_cast<int>((*bytes)[44]);
}

}  // namespace

std::string StakingPanel::FarmText(const chain::PublicKey& address, const Farm& farm, int decimalsA, int decimalsB) {
  return "Farm " + Short(address) + "\n" + RateText("Reward A", farm.RewardA, decimalsA) + "\n" +
         RateText("Reward B", farm.RewardB, decimalsB);
}

std::string StakingPanel::ShareText(const Farm& farm, const std::optional<Farmer>& farmer) {
  const std::uint64_t mine = farmer ? farmer->RarityPointsStaked : 0;
  std::string text =
      "Your share: " + std::to_string(mine) + " of " + std::to_string(farm.RarityPointsStaked) + " staked NFTs";
  // An empty farm gets no percentage, as the division would be by zero. Otherwise it is rounded to
  // a whole number: 1 of 8 is 12.5 and shows as 13%.
  if (farm.RarityPointsStaked > 0) {
    const double share = 100.0 * static_cast<double>(mine) / static_cast<double>(farm.RarityPointsStaked);
    text += " (" + std::to_string(static_cast<int>(std::lround(share))) + "%)";
  }
  return text;
}

std::string StakingPanel::FarmerText(const std::optional<Farmer>& farmer, std::uint64_t now) {
  if (!farmer) return "Not a farmer yet: your first action makes you one";
  switch (farmer->State) {
    case FarmerState::Unstaked: return "Unstaked";
    case FarmerState::Staked:
      return "Staked: " + std::to_string(farmer->GemsStaked) + " NFT" + (farmer->GemsStaked == 1 ? "" : "s");
    case FarmerState::PendingCooldown:
      // The comparison comes first because the times are unsigned and the difference would wrap
      // once the end has passed. An end of 1000 at time 940 gives "60 s left"; at exactly 1000 the
      // cooldown counts as over.
      return farmer->CooldownEndsTs > now ? "Cooling down: " + std::to_string(farmer->CooldownEndsTs - now) + " s left"
                                          : "Cooldown over: unstake to take your NFTs back";
  }
  return "";
}

std::string StakingPanel::RewardsText(const std::optional<Farmer>& farmer, int decimalsA, int decimalsB) {
  if (!farmer) return "Rewards: none yet";
  auto line = [](const char* name, const gemfarm::FarmerReward& r, int decimals) {
    // AccruedReward is the total earned, including what was paid out. The min keeps the unsigned
    // difference from wrapping: 500 accrued and 200 paid leave 300 to claim, while 100 accrued and
    // 120 paid leave 0.
    return std::string(name) + ": " + Amount(static_cast<double>(r.AccruedReward), decimals) + " earned, " +
           Amount(static_cast<double>(r.AccruedReward - std::min(r.AccruedReward, r.PaidOutReward)), decimals) +
           " to claim";
  };
  return line("A", farmer->RewardA, decimalsA) + "\n" + line("B", farmer->RewardB, decimalsB);
}

void StakingPanel::Start() {
  if (panel) panel->SetActive(false);
  if (toggle_btn)
    toggle_btn->AddListener([this] {
      if (!panel) return;
      panel->SetActive(!panel->ActiveSelf());
      // Loads only on opening; closing leaves the stored records and the subscriptions in place.
      if (panel->ActiveSelf()) core::StartDetached(Reload());
    });
  if (close_btn)
    close_btn->AddListener([this] {
      if (panel) panel->SetActive(false);
    });
  const std::pair<engine::Button*, int> actions[] = {
      {stake_btn, StakeSelected}, {claim_btn, Claim}, {unstake_btn, Unstake}};
  for (const auto& entry : actions) {
    const int action = entry.second;  // a plain copy: clang 14 cannot capture a structured binding
    if (entry.first) entry.first->AddListener([this, action] { core::StartDetached(Act(action)); });
  }
}

void StakingPanel::OnDestroy() {
  if (!streaming) return;
  // Each handle is set only if its own subscription succeeded, so either may be empty.
  for (auto* handle : {&_farmSubscription, &_farmerSubscription})
    if (*handle) streaming->Unsubscribe(**handle);
}

core::Task<void> StakingPanel::Reload() {
  if (!farmAddress) {
    Redraw();
    co_return;
  }
  chain::WalletBase* wallet = Wallet();
  if (!wallet) co_return;
  // Taken before the first wait. What the requests need is copied into locals as well, so the
  // wallet pointer is not used after a wait, when a log out may have ended the session.
  std::weak_ptr<void> life = LifeToken();
  auto rpc = wallet->SharedRpcClient();
  const chain::PublicKey identity = wallet->Account()->PublicKey;
  const chain::PublicKey address = *farmAddress;
  gemfarm::GemFarmClient client(rpc, nullptr, gemfarm::GemFarmPDAHelper::FarmProgramm);
  auto farm = co_await client.GetFarmAsync(address.ToBase58(), chain::Commitment::Confirmed);
  std::uint8_t bump = 0;
  auto farmerKey = gemfarm::GemFarmPDAHelper::FindFarmerPDA(identity, address, bump);
  // The life check comes first in both conditions, because farm_txt belongs to the panel and must
  // not be touched once that is gone.
  if (life.expired() || !farm || !farm->record || !farmerKey) {
    if (!life.expired() && farm_txt) farm_txt->text = "The farm could not be read";
    co_return;
  }
  auto farmer = co_await client.GetFarmerAsync(farmerKey->ToBase58(), chain::Commitment::Confirmed);
  const int decimalsA = co_await Decimals(*rpc, farm->record->RewardA.RewardMint);
  const int decimalsB = co_await Decimals(*rpc, farm->record->RewardB.RewardMint);
  if (life.expired()) co_return;
  // Stored only after the last wait, with none in between, so Redraw never pairs a new farm with
  // old decimals.
  _farm = farm->record;
  // A read that did not come through keeps the last known farmer. One that did may store an empty
  // record, which the texts show as not being a farmer yet.
  if (farmer && farmer->rpc) _farmer = farmer->record;
  _decimalsA = decimalsA;
  _decimalsB = decimalsB;
  Redraw();
  // Reload runs on every opening and after every action, so _watching keeps it from subscribing
  // again each time.
  if (!_watching && streaming) core::StartDetached(Watch());
}

// Subscriptions of the farm and the farmer: every change redraws (the records come on the client's
// thread and are handed to the main thread). The farmer's is taken even before the account exists, so
// the new farmer of a first action shows up too.
core::Task<void> StakingPanel::Watch() {
  chain::WalletBase* wallet = Wallet();
  if (!wallet || !farmAddress) co_return;
  // Set before the first wait, so a Reload that finishes while the subscriptions are being made
  // does not start a second Watch.
  _watching = true;
  std::weak_ptr<void> life = LifeToken();
  std::uint8_t bump = 0;
  auto farmerKey = gemfarm::GemFarmPDAHelper::FindFarmerPDA(wallet->Account()->PublicKey, *farmAddress, bump);
  if (!farmerKey) co_return;
  gemfarm::GemFarmClient client(wallet->SharedRpcClient(), streaming, gemfarm::GemFarmPDAHelper::FarmProgramm);
  auto farm = co_await client.SubscribeFarmAsync(
      farmAddress->ToBase58(),
      [this, life](const chain::SubscriptionState&, const chain::AccountInfoResponse&,
                   const std::optional<Farm>& record) {
        core::MainLoop::Main().GetDispatcher().Post([this, life, record] {
          // Checked on the main thread at the time of use, not when posted, because the panel may
          // go while the call is queued. An update without a farm record is dropped and the last
          // farm stays on show.
          if (life.expired() || !record) return;
          _farm = record;
          Redraw();
        });
      },
      chain::Commitment::Confirmed);
  auto farmer = co_await client.SubscribeFarmerAsync(
      farmerKey->ToBase58(),
      [this, life](const chain::SubscriptionState&, const chain::AccountInfoResponse&,
                   const std::optional<Farmer>& record) {
        core::MainLoop::Main().GetDispatcher().Post([this, life, record] {
          if (life.expired()) return;
          // Unlike the farm, an empty record is stored here: it means there is no farmer, and
          // Redraw then turns claim and unstake off.
          _farmer = record;
          Redraw();
        });
      },
      chain::Commitment::Confirmed);
  if (life.expired()) co_return;
  // Kept separately, so that when just one subscription succeeds OnDestroy still ends it.
  if (farm) _farmSubscription = farm.result;
  if (farmer) _farmerSubscription = farmer.result;
  if (!farm || !farmer) core::Log::Warning("The farm is not watched: " + (!farm ? farm.reason : farmer.reason));
}

void StakingPanel::Redraw() {
  // With no farm set the notice replaces the farm text, the other texts are emptied and the
  // actions go off; nothing is read from the chain.
  if (!farmAddress) {
    if (farm_txt) farm_txt->text = gemfarm::StakingService::NoFarmNotice;
    for (engine::Text* text : {share_txt, farmer_txt, rewards_txt})
      if (text) text->text.clear();
    for (engine::Button* button : {stake_btn, claim_btn, unstake_btn})
      if (button) button->interactable = false;
    return;
  }
  const auto now = static_cast<std::uint64_t>(std::time(nullptr));
  if (_farm && farm_txt) farm_txt->text = FarmText(*farmAddress, *_farm, _decimalsA, _decimalsB);
  if (_farm && share_txt) share_txt->text = ShareText(*_farm, _farmer);
  if (farmer_txt) farmer_txt->text = FarmerText(_farmer, now);
  if (rewards_txt) rewards_txt->text = RewardsText(_farmer, _decimalsA, _decimalsB);
  // Someone without a farmer record is treated as unstaked: stake is on, claim and unstake are
  // off. During a cooldown stake is off, but unstake stays on because it is also the step that
  // finishes the cooldown.
  const FarmerState state = _farmer ? _farmer->State : FarmerState::Unstaked;
  if (stake_btn) stake_btn->interactable = !_busy && state != FarmerState::PendingCooldown;
  if (claim_btn) claim_btn->interactable = !_busy && _farmer.has_value();
  if (unstake_btn) unstake_btn->interactable = !_busy && state != FarmerState::Unstaked;
}

core::Task<void> StakingPanel::Act(int action) {
  auto staking = ServiceFactory::Instance().Resolve<gemfarm::StakingService>(true);
  // Guards against a second action that was started before Redraw turned the buttons off.
  if (!staking || _busy) co_return;
  std::weak_ptr<void> life = LifeToken();
  _busy = true;
  Redraw();
  if (action == StakeSelected) {
    auto nfts = ServiceFactory::Instance().Resolve<NftService>(true);
    // The mint and the token account are parsed separately; if either is missing or not a valid
    // key, the player is asked to select an NFT and nothing is sent.
    auto mint =
        nfts && nfts->SelectedNft ? chain::PublicKey::FromBase58(nfts->SelectedNft->MetaplexData.mint) : std::nullopt;
    auto tokenAccount = nfts ? chain::PublicKey::FromBase58(nfts->GetSelectedNftPubKey()) : std::nullopt;
    if (nfts && nfts->SelectedNft && nfts->SelectedNft->Compressed) {
      // A compressed NFT has no token account to deposit: nothing is sent.
      gemfarm::StakingService::Notice("Compressed NFTs cannot be staked here yet.");
    } else if (mint && tokenAccount) {
      co_await staking->StakeAsync(*mint, *tokenAccount);
    } else {
      gemfarm::StakingService::Notice("Select an NFT to stake first");
    }
  } else if (action == Claim) {
    co_await staking->ClaimAsync();
  } else {
    // Read before UnstakeAsync, since a subscription update during that wait can replace _farmer
    // with the state after the action. From Staked, a press only unstakes; from PendingCooldown, a
    // successful one also withdraws.
    const bool endsCooldown = _farmer && _farmer->State == FarmerState::PendingCooldown;
    auto unstaked = co_await staking->UnstakeAsync();
    // Out of the cooldown the vault is open: the NFTs go back to the wallet.
    if (unstaked && endsCooldown) co_await staking->WithdrawAllAsync();
  }
  if (life.expired()) co_return;
  // Cleared before Reload because the Redraw in there reads it to set the buttons.
  _busy = false;
  co_await Reload();
}

}  // namespace vantry
