#pragma once
// TextBlimp: the component on each on-screen notice; shows its text.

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
  void SetData(const std::string& text);
};

}  // namespace vantry
