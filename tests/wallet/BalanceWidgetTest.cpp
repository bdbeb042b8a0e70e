// The balance widgets: how balances are written, and which token messages the token panel takes.
#include <gtest/gtest.h>

#include "../support/SceneRunner.h"
#include "engine/Widgets.h"
#include "services/Messages.h"
#include "wallet/SolBalanceWidget.h"
#include "wallet/TokenPanel.h"

namespace vantry {
namespace {

TEST(SolBalanceWidget, WritesTwoDecimalsAndSol) {
  // The values cover rounding both ways (0.999 goes up to 1.00, 0.004 down to 0.00) and show that
  // thousands get no separator.
  struct Case {
    double sol;
    const char* text;
  } cases[] = {
      {1.5, "1.50 sol"}, {0, "0.00 sol"}, {0.999, "1.00 sol"}, {1234.5678, "1234.57 sol"}, {0.004, "0.00 sol"}};
  for (const Case& c : cases) EXPECT_EQ(SolBalanceWidget::Format(c.sol), c.text) << c.sol;
}

// Builds the payload of a token message. An empty `ui` stands for an amount that came without a
// number; `raw` counts the smallest units, so it means something only together with `decimals`.
chain::TokenAccountInfoDetails Tokens(const std::string& mint, std::optional<double> ui, std::string uiText,
                                      std::string raw = "", int decimals = 6) {
  chain::TokenAccountInfoDetails details;
  details.mint = mint;
  details.tokenAmount.uiAmount = ui;
  details.tokenAmount.uiAmountString = std::move(uiText);
  details.tokenAmount.amount = std::move(raw);
  details.tokenAmount.decimals = decimals;
  return details;
}

TEST(TokenPanel, ShowsOnlyTheGameTokensAmount) {
  testing::SceneRunner runner;
  auto& text = runner.scene.CreateObject("TokenAmount").AddComponent<engine::Text>();
  auto& panel = runner.scene.CreateObject("TokenPanel").AddComponent<TokenPanel>();
  panel.TokenAmount = &text;
  panel.TokenMintAdress = "GameMint";
  // A marker the panel would not write for an amount, so an ignored message can be told from one
  // that was shown.
  text.text = "-";
  runner.Start();

  runner.router->RaiseMessage(TokenArrivedMessage(Tokens("OtherMint", 5, "5")));
  EXPECT_EQ(text.text, "-") << "another mint";
  runner.router->RaiseMessage(TokenArrivedMessage(Tokens("gamemint", 5, "5")));
  EXPECT_EQ(text.text, "-") << "the mint is compared exactly";
  runner.router->RaiseMessage(TokenArrivedMessage(Tokens("GameMint", 1234.5, "1234.5")));
  EXPECT_EQ(text.text, "1234.50");
  // Very large amounts come without a number: the text, else the raw amount over the decimals.
  runner.router->RaiseMessage(TokenArrivedMessage(Tokens("GameMint", std::nullopt, "", "2500000", 6)));
  // 2500000 over 10^6 is 2.5, written with two decimals like the amount before it.
  EXPECT_EQ(text.text, "2.50");
  // Number, text and raw amount are all absent here, so the panel must keep the previous 2.50 and
  // not fall back to zero.
  runner.router->RaiseMessage(TokenArrivedMessage(Tokens("GameMint", std::nullopt, "", "")));
  EXPECT_EQ(text.text, "2.50") << "nothing readable leaves the text";
}

}  // namespace
}  // namespace vantry
