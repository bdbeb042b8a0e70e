#pragma once
// IntroductionComponent: the introduction page's two link buttons, which open the project's source
// repository and the author's video channel in the system browser. Main thread only.

#include <string>

#include "engine/Component.h"

namespace vantry {

namespace engine {
class Button;
}

class IntroductionComponent : public engine::Component {
 public:
  // Editor-set buttons.
  engine::Button* YoutubeButton = nullptr;
  engine::Button* RepositoryButton = nullptr;
  // The two addresses; settings.
  std::string YoutubeUrl;
  std::string RepositoryUrl;

  void Awake() override;
  void OnYoutubeButtonClicked();
  void OnRepositoryButtonClicked();
};

}  // namespace vantry
