#pragma once
// StakingPanel: the game's gem farm on the wallet page. It shows the farm (its address, the reward mints
// and their rates, the player's share of what is staked) and the player's farmer (state, staked NFTs,
// accrued and paid rewards, the cooldown), kept live through subscriptions of the farm and farmer
// accounts; its buttons stake the selected NFT, claim the rewards, and unstake: the first unstake starts
// the cooldown, the one after it ends staking and takes the NFTs out of the vault. Every action is one
// StakingService transaction with the transaction service's notices; a new player's first action
// creates the farmer. Without a farm on the cluster the panel says so, reads nothing and its buttons take
// no presses. Main thread only; subscription callbacks are handed to it.

#include <memory>
#include <optional>
#include <string>

#include "chain/StreamingRpcClient.h"
#include "core/Task.h"
#include "engine/Component.h"
#include "gemfarm/Farm.h"
#include "gemfarm/Farmer.h"
#include "gemfarm/GemFarmPDAHelper.h"

namespace vantry {

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

class StakingPanel : public engine::Component {
 public:
  // Editor-set. The panel is hidden at start; the toggle shows it (and reads the farm again).
  engine::GameObject* panel = nullptr;
  engine::Button* toggle_btn = nullptr;
  engine::Button* stake_btn = nullptr;
  engine::Button* claim_btn = nullptr;
  engine::Button* unstake_btn = nullptr;
  engine::Button* close_btn = nullptr;
  engine::Text* farm_txt = nullptr;
  engine::Text* share_txt = nullptr;
  engine::Text* farmer_txt = nullptr;
  engine::Text* rewards_txt = nullptr;
  // The node's websocket; null keeps the panel to reads after each action.
  std::shared_ptr<chain::StreamingRpcClient> streaming;
  // The cluster's farm (the staking service's FarmAddress); none when the cluster has none.
  std::optional<chain::PublicKey> farmAddress = gemfarm::GemFarmPDAHelper::Farm;

  void Start() override;
  void OnDestroy() override;

  // Reads the farm, the farmer and the reward mints' decimals again, and redraws.
  core::Task<void> Reload();

  // The texts for records (amounts in the reward mints' units with their decimals).
  static std::string FarmText(const chain::PublicKey& address, const gemfarm::Farm& farm, int decimalsA, int decimalsB);
  static std::string ShareText(const gemfarm::Farm& farm, const std::optional<gemfarm::Farmer>& farmer);
  static std::string FarmerText(const std::optional<gemfarm::Farmer>& farmer, std::uint64_t now);
  static std::string RewardsText(const std::optional<gemfarm::Farmer>& farmer, int decimalsA, int decimalsB);

 private:
  core::Task<void> Act(int action);
  core::Task<void> Watch();
  void Redraw();

  std::optional<gemfarm::Farm> _farm;
  std::optional<gemfarm::Farmer> _farmer;
  int _decimalsA = 0;
  int _decimalsB = 0;
  bool _busy = false;
  bool _watching = false;
  std::optional<chain::SubscriptionHandle> _farmSubscription;
  std::optional<chain::SubscriptionHandle> _farmerSubscription;
};

}  // namespace vantry
