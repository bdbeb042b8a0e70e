#pragma once
// TextField: a one-line field the player types into (a password). A press on the Button of its object
// focuses it, one field at a time. While focused and active it takes the frame's Input::TypedText:
// characters are added up to maxBytes, '\b' takes the last character away, '\n' calls onSubmit. Its label
// shows a bullet per character when masked (the placeholder while empty) and a caret while focused.
// Each frame it tells TextInput where it is, so the back end can bring up a keyboard.
//
// The value is overwritten before it is let go: on Clear, when the field is hidden and when it goes away.
// Main thread only.

#include <cstddef>
#include <functional>
#include <string>

#include "engine/Component.h"

namespace vantry::engine {

class Text;

class TextField : public Component {
 public:
  Text* label = nullptr;
  bool masked = true;
  std::string placeholder;
  std::size_t maxBytes = 128;
  std::function<void()> onSubmit;  // enter was typed; optional

  ~TextField() override;
  void Awake() override;
  void Update() override;
  // Hidden: cleared and unfocused.
  void OnDisable() override;

  // @warning A password: never log or show it.
  const std::string& Value() const { return _value; }
  void Clear();
  void Focus();
  bool Focused() const { return _focused == this; }

 private:
  void ShowLabel();
  std::string _value;
  static inline TextField* _focused = nullptr;
};

}  // namespace vantry::engine
