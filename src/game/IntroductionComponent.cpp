/*
 * Connects each button to its handler in Awake; a click then hands the configured address to the
 * system.
 */
#include "game/IntroductionComponent.h"

#include "engine/Application.h"
#include "engine/Widgets.h"

namespace vantry {

void IntroductionComponent::Awake() {
  // The listener captures this component, so it must still exist whenever the button fires.
  if (YoutubeButton) YoutubeButton->AddListener([this] { OnYoutubeButtonClicked(); });
  if (RepositoryButton) RepositoryButton->AddListener([this] { OnRepositoryButtonClicked(); });
}

void IntroductionComponent::OnYoutubeButtonClicked() {
  // An empty address makes the click do nothing.
  if (!YoutubeUrl.empty()) engine::Application::OpenURL(YoutubeUrl);
}

void IntroductionComponent::OnRepositoryButtonClicked() {
  if (!RepositoryUrl.empty()) engine::Application::OpenURL(RepositoryUrl);
}

}  // namespace vantry
