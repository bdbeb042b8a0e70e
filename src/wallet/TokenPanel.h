#pragma once
// TokenPanel: shows the wallet's balance of the game token, with two decimals, when the NFT service
// reports the wallet's token account of that mint. Main thread only.

#include <string>

#include "chain/TokenAccountInfo.h"
#include "engine/Component.h"

namespace vantry {

namespace engine {
class Text;
}
struct TokenArrivedMessage;

class TokenPanel : public engine::Component {
 public:
  // Where the balance is written. Editor-set.
  engine::Text* TokenAmount = nullptr;
  // The game token's mint, base58; compared exactly. Set by the scene from the "token-mint" setting; empty
  // where the cluster has no game token, when the panel shows NoTokenText.
  std::string TokenMintAdress;
  static constexpr const char* NoTokenText = "no token";

  void Start() override;
  void OnTokenArrivedMessage(const TokenArrivedMessage& message);

  // The amount for display (already divided by the mint's decimals) with two decimals; empty when the
  // node gave no readable amount (the shown text then stays).
  static std::string Format(const chain::TokenAmount& amount);
};

}  // namespace vantry
