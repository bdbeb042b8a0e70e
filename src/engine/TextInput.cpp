/*
 * Collects one frame's text field rectangles and the index of the focused one, both reset by
 * BeginFrame before fields offer themselves.
 */
#include "engine/TextInput.h"

#include "engine/ScenePainter.h"

namespace vantry::engine {

void TextInput::BeginFrame(int width, int height) {
  _fields.clear();
  _focused = -1;
  _width = width;
  _height = height;
}

void TextInput::Offer(const GameObject& field, bool focused) {
  // Read before the push_back, so the size is this field's index.
  if (focused) _focused = static_cast<int>(_fields.size());
  _fields.push_back(ScenePainter::ScreenRectOf(field, _width, _height));
}

}  // namespace vantry::engine
