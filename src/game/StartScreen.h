#pragma once
// StartScreen: the title screen. Its play button starts the waiting phase; it shows one block of content
// when an NFT is selected and another when none is, switching as soon as a selection or the end of NFT
// loading is announced.

#include "engine/Component.h"

namespace vantry {

class GameMode;
struct NftLoadingFinishedMessage;
struct NftSelectedMessage;

class StartScreen : public engine::Component {
 public:
  GameMode* gameMode = nullptr;
  engine::GameObject* NftSelectedRoot = nullptr;
  engine::GameObject* NftUnselectedRoot = nullptr;

  // Shows the right content, then subscribes to the selection and loading messages.
  void Start() override;
  // The play button.
  void StartGame();
  void UpdateContent();
  void OnNftSelectedMessage(const NftSelectedMessage& message);
  void OnNftLoadingFinishedMessage(const NftLoadingFinishedMessage& message);
};

}  // namespace vantry
