/*
 * Turns trait values into a power number and shows the sum as text. An NFT passes the collection
 * check first, and only then are its attributes looked up and added to a base; otherwise it counts
 * 1. Nothing is cached: each arrival message makes the widget walk the whole loaded list again.
 */
#include "nft/NftPowerLevelService.h"

#include <cmath>
#include <map>
#include <sstream>

#include "engine/Widgets.h"
#include "nft/NftService.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"

namespace vantry {

void NftPowerLevelService::Awake() { ServiceFactory::Instance().RegisterSingleton<NftPowerLevelService>(this); }

// Case matters in the lookup. The listed value "none" gives 1, while a value missing from the
// table gives 3.
std::int32_t NftPowerLevelService::TraitPower(const std::string& value) {
  static const std::map<std::string, std::int32_t> table = {
      {"Beer", 6},          {"EvilOtter", 450}, {"Chicken", 7},    {"LederHosen", 14}, {"PrideCap", 17},
      {"XmasBulbs", 17},    {"BlueEyes", 25},   {"GreenEyes", 25}, {"SunGlasses", 13}, {"SimpleStick", 5},
      {"RabbitKing", 9999}, {"none", 1},        {"Suit", 12},      {"Sharingan", 350}, {"GolTooth", 16},
      {"Santahat", 12},     {"Brezel", 22},     {"BPhone", 8},
  };
  auto it = table.find(value);
  return it == table.end() ? UnknownTraitPower : it->second;
}

std::int32_t NftPowerLevelService::GetPowerLevelFromNft(const VantryNft& nft) const {
  auto service = ServiceFactory::Instance().Resolve<NftService>();
  return service && service->IsGlimmetNft(nft) ? CalculateGlimmetPower(nft) : 1;
}

std::int32_t NftPowerLevelService::CalculateGlimmetPower(const VantryNft& nft) const {
  // A document without an attribute list counts like an empty list: the base power alone.
  std::int64_t sum = 0;
  // Attributes "Beer", "Suit" and one unknown value give 6 + 12 + 3, and with the base 26.
  if (nft.MetaplexData.data.json)
    for (auto& attribute : nft.MetaplexData.data.json->attributes) sum += TraitPower(attribute.value);
  sum += BasePower;
  // The sum is 64 bits wide, so it is capped before narrowing and cannot wrap to a negative power.
  return static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
}

float NftPowerLevelService::GetTotalPowerLevel() const {
  auto service = ServiceFactory::Instance().Resolve<NftService>();
  float total = 0;
  if (service)
    for (auto& nft : service->MetaPlexNFts) total += static_cast<float>(GetPowerLevelFromNft(*nft));
  return total;
}

void PowerLevelWidget::Start() {
  ServiceFactory::Instance().Resolve<MessageRouter>()->AddHandler(
      Handler<NftArrivedMessage>::Bind(this, &PowerLevelWidget::OnNftArrived));
}

void PowerLevelWidget::OnNftArrived(const NftArrivedMessage& /*message*/) {
  auto power = ServiceFactory::Instance().Resolve<NftPowerLevelService>();
  if (!power || !TotalPowerLevelText) return;
  float total = power->GetTotalPowerLevel();
  // A stream's default six digits would turn 1234567 into 1.23457e+06, hence the integer branch.
  std::ostringstream text;
  // Whole totals below ten million show as plain digits.
  if (std::fabs(total) < 1e7f && std::floor(total) == total)
    text << static_cast<long long>(total);
  else
    text << total;
  TotalPowerLevelText->text = text.str();
}

}  // namespace vantry
