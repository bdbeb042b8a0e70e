#pragma once
// TextBlimp: the component on each on-screen notice; shows its text. The notice grows to fit the text
// wrapped in its width, so stacked notices never run into each other. A notice taller than the room left
// for it is set in a smaller type, down to `minFontSize`, and back in its own size when the room is back.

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
  // The smallest type a notice is shrunk to, canvas units; below it a phone's notice is unreadable.
  int minFontSize = 16;
  void SetData(const std::string& text);
  // Sets the text in the largest type from its own size down to minFontSize that keeps the notice within
  // `maxHeight` canvas units (the smallest when none does), and sizes the notice to it.
  void FitWithin(float maxHeight);
  // Set in a smaller type than its own.
  bool Shrunk() const;

 private:
  void Resize();
  int _fontSize = 0;     // the text's own size, kept from the first SetData
  float _fittedTo = -1;  // the last FitWithin's height, so a placement each frame measures nothing new
};

}  // namespace vantry
