/*
 * Turns the token amount reported for the configured mint into a two-decimal text. Messages for
 * other mints are ignored, and an unreadable amount keeps the text already shown.
 */
#include "wallet/TokenPanel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/Widgets.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"

namespace vantry {

namespace {

// Tries the node's number first, then its display text, then the raw amount, which alone is
// scaled: "1500000" with 6 decimals gives 1.5.
std::optional<double> DisplayAmount(const chain::TokenAmount& amount) {
  if (amount.uiAmount) return amount.uiAmount;
  for (const std::string* text : {&amount.uiAmountString, &amount.amount}) {
    if (text->empty()) continue;
    char* end = nullptr;
    double value = std::strtod(text->c_str(), &end);
    // The whole text must be a number; "12abc" is passed over rather than read as 12.
    if (end != text->c_str() + text->size()) continue;
    // The raw amount still needs the mint's decimals.
    return text == &amount.amount ? value / std::pow(10.0, amount.decimals) : value;
  }
  return std::nullopt;
}

}  // namespace

void TokenPanel::Start() {
  // No game token on this cluster: no balance to show, rather than a zero.
  if (TokenMintAdress.empty() && TokenAmount) TokenAmount->text = NoTokenText;
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>())
    router->AddHandler(Handler<TokenArrivedMessage>::Bind(this, &TokenPanel::OnTokenArrivedMessage));
}

void TokenPanel::OnTokenArrivedMessage(const TokenArrivedMessage& message) {
  const auto& details = message.TokenAccountInfoDetails;
  if (details.mint != TokenMintAdress || !TokenAmount) return;
  std::string text = Format(details.tokenAmount);
  if (!text.empty()) TokenAmount->text = text;
}

std::string TokenPanel::Format(const chain::TokenAmount& amount) {
  auto value = DisplayAmount(amount);
  // strtod also accepts "inf" and "nan" as whole texts, so a parsed value may still be unfit to
  // show.
  if (!value || !std::isfinite(*value)) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", *value);
  return text;
}

}  // namespace vantry
