#pragma once
// ModalPanel: while its object is active, the object and everything below it sit above the rest of its
// canvas: the painter draws a dimmed backdrop over the whole output and then the panel, after every other
// widget of the canvas, and a press anywhere outside the panel's widgets lands on the backdrop, so nothing
// under the panel can be pressed. Several open panels stack in hierarchy order. Main thread only.

#include <functional>

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {

class ModalPanel : public Component {
 public:
  Color backdrop{0.02f, 0.02f, 0.06f, 0.55f};
  // A press on the backdrop (outside the panel); e.g. closes it. Optional.
  std::function<void()> onBackdropPressed;
};

}  // namespace vantry::engine
