#pragma once
// TextInput: what the back end needs of the text fields to bring up a keyboard. Every text field on screen
// offers its rectangle each frame (where a tap focuses it), and says whether it takes the typed text. The
// back end starts a frame with BeginFrame and reads the frame's fields after the updates: the desktop
// starts and stops SDL's text input with the focus; the page focuses its own hidden input when a touch
// lands on a field, during the touch itself, as phones open their keyboard only then. Main thread only.

#include <vector>

#include "engine/Geometry.h"

namespace vantry::engine {

class GameObject;

class TextInput {
 public:
  // A new frame on an output of `width` × `height` pixels: no field offered yet.
  static void BeginFrame(int width, int height);
  // A field drawn this frame; `focused`: it takes the typed text.
  static void Offer(const GameObject& field, bool focused);

  // This frame's fields, in output pixels.
  static const std::vector<Box>& Fields() { return _fields; }
  // The field that takes the typed text this frame, if one is on screen.
  static const Box* Focused() { return _focused < 0 ? nullptr : &_fields[static_cast<std::size_t>(_focused)]; }

 private:
  static inline std::vector<Box> _fields;
  static inline int _focused = -1;
  static inline int _width = 0;
  static inline int _height = 0;
};

}  // namespace vantry::engine
