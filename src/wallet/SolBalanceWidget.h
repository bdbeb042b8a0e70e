#pragma once
// SolBalanceWidget: shows the logged-in wallet's SOL balance with two decimals and " sol", read when the
// widget starts, every 10 seconds after that (only when the first read worked) and whenever a
// SolBalanceChangedMessage says a transfer or airdrop went through. A failed read leaves the text as it
// was. Main thread only.
//
// @warning A read still running when the widget's object is destroyed resumes into a freed widget; the
// scene keeps the widget for the life of the process.

#include <string>

#include "core/Task.h"
#include "engine/Component.h"

namespace vantry {

namespace engine {
class Text;
}
struct SolBalanceChangedMessage;

class SolBalanceWidget : public engine::Component {
 public:
  static constexpr float PollSeconds = 10;  // scaled game time between two polls

  // Where the balance is written. Editor-set.
  engine::Text* SolBalance = nullptr;

  void Start() override;
  // Reads the balance once and shows it; true when it could be read.
  core::Task<bool> RequestSolBalance();
  core::Task<void> RequestSol();
  engine::Routine PollSolBalance();
  void OnSolBalanceChangedMessage(const SolBalanceChangedMessage& message);

  // "1.50 sol": two decimals, a point as the separator whatever the device's conventions.
  static std::string Format(double sol);

 private:
  core::Task<void> StartUp();
};

}  // namespace vantry
