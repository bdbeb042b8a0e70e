#include "game/PlayerInputs.h"

#include "engine/Input.h"

namespace vantry {

bool PlayerInputs::TapUp() const {
  if (_disableInputs) return false;
  // The engine folds pointer button 0 and every touch that began into one press of the frame.
  return engine::Input::PointerPressedThisFrame() || engine::Input::SpacePressedThisFrame();
}

}  // namespace vantry
