#pragma once
// PlayerInputs: the one-button input of the character — a tap is the primary pointer button or a touch
// that began this frame, or the space key on desktop. Taps are not filtered by position: a tap on an
// on-screen button is also a flap while the controller runs. Main thread only.

#include "engine/Component.h"

namespace vantry {

class PlayerInputs : public engine::Component {
 public:
  // True when a tap began in this frame and input is not locked.
  bool TapUp() const;
  // Locks (false) or unlocks (true) the input.
  void EnableInputs(bool value) { _disableInputs = !value; }
  bool InputsDisabled() const { return _disableInputs; }

 private:
  bool _disableInputs = false;
};

}  // namespace vantry
