#pragma once
// ScreenController: shows exactly one of the game's five full-screen panels at a time. A switch hides the
// current screen and then shows the requested one — even when they are the same, so a screen that reacts
// to becoming active reacts on every switch to it. It hides every screen when created; it must be created
// before the game mode, which shows the start screen at its own creation.

#include <vector>

#include "core/Log.h"
#include "engine/GameObject.h"

namespace vantry {

class ScreenController : public engine::Component {
 public:
  std::vector<engine::GameObject*> screens;  // one per screen component; order matters for the search
  engine::GameObject* currentScreen = nullptr;

  void Awake() override;

  void ShowStartHud();
  void ShowWaitingHud();
  void ShowInGameHud();
  void ShowPauseHud();
  void ShowGameOverHud();
  void ShowScreen(engine::GameObject* screen);
  void CloseCurrent();

  // The first screen, in array order, that carries a T; null if none does.
  template <class T>
  engine::GameObject* FindScreenWithComponent() const {
    for (engine::GameObject* s : screens)
      if (s && s->GetComponent<T>()) return s;
    return nullptr;
  }

 private:
  // A request for a screen that no entry carries leaves the current screen up, with a warning.
  template <class T>
  void ShowScreenWith(const char* what) {
    if (engine::GameObject* s = FindScreenWithComponent<T>())
      ShowScreen(s);
    else
      core::Log::Warning(std::string("No screen carries a ") + what + "; the current screen stays");
  }
};

}  // namespace vantry
