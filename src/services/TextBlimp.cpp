#include "services/TextBlimp.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/TextLayout.h"
#include "engine/Widgets.h"

namespace vantry {

void TextBlimp::SetData(const std::string& text) {
  if (!Text) return;
  Text->text = text;
  engine::GameObject& label = Text->Object();
  float height = engine::TextLayout::WrappedHeight(text, Text->fontSize, Text->bold, label.transform.size.x);
  label.transform.size.y = height;
  if (&label != &Object()) Object().transform.size.y = std::max(minHeight, height + 2 * padding);
}

}  // namespace vantry
