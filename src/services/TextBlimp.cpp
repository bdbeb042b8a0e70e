/*
 * Sizes a notice to its wrapped text and lowers the type size when room is short. SetData must run
 * first: until it has recorded the text's own size, FitWithin does nothing.
 */
#include "services/TextBlimp.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/TextLayout.h"
#include "engine/Widgets.h"

namespace vantry {

void TextBlimp::SetData(const std::string& text) {
  if (!Text) return;
  // Zero means not yet recorded; taking it once keeps a shrunken size from becoming the own size.
  if (_fontSize == 0) _fontSize = Text->fontSize;
  Text->fontSize = _fontSize;
  Text->text = text;
  _fittedTo = -1;
  Resize();
}

void TextBlimp::Resize() {
  engine::GameObject& label = Text->Object();
  float height = engine::TextLayout::WrappedHeight(Text->text, Text->fontSize, Text->bold, label.transform.size.x);
  label.transform.size.y = height;
  // With the defaults, text 30 high gives 56, text 60 high gives 80.
  if (&label != &Object()) Object().transform.size.y = std::max(minHeight, height + 2 * padding);
}

void TextBlimp::FitWithin(float maxHeight) {
  if (!Text || _fontSize == 0 || std::abs(maxHeight - _fittedTo) < 0.5f) return;
  _fittedTo = maxHeight;
  const int smallest = std::min(minFontSize, _fontSize);
  for (int size = _fontSize; size >= smallest; --size) {
    Text->fontSize = size;
    Resize();
    if (Object().transform.size.y <= maxHeight) return;
  }
}

bool TextBlimp::Shrunk() const { return Text && _fontSize != 0 && Text->fontSize < _fontSize; }

}  // namespace vantry
