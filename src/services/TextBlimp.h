#pragma once
// TextBlimp: the component on each on-screen notice; shows its text. The notice grows to fit the text
// wrapped in its width, so stacked notices never run into each other.

#include <string>

#include "engine/Component.h"

namespace vantry {

namespace engine {
class Text;
}

class TextBlimp : public engine::Component {
 public:
  // The text widget that shows the notice. Set by the notice template.
  engine::Text* Text = nullptr;
  // Room above and below the text inside the notice, canvas units.
  float padding = 10;
  // The notice's height never falls below this.
  float minHeight = 56;
  void SetData(const std::string& text);
};

}  // namespace vantry
