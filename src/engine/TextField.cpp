/*
 * Edits a UTF-8 value from the frame's typed text and redraws the label when it changes. Update
 * offers the field to TextInput whether focused or not, then a focused field walks the typed bytes
 * one character at a time. A single static pointer holds the focus, so taking it in one field
 * removes it from another.
 */
#include "engine/TextField.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/SecretText.h"
#include "engine/TextInput.h"
#include "engine/Widgets.h"

namespace vantry::engine {

namespace {
// UTF-8 continuation bytes look like 10xxxxxx: 0xA2 & 0xC0 is 0x80, while the lead byte 0xE2 gives
// 0xC0.
bool ContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

TextField::~TextField() {
  Clear();
  if (_focused == this) _focused = nullptr;
}

void TextField::Awake() {
  // Room for the longest value up front, so no reallocation leaves a copy behind.
  _value.reserve(maxBytes + 4);
  if (auto* button = Object().GetComponent<Button>()) {
    // The button may outlive this field, so the listener checks the token before it touches
    // `this`.
    std::weak_ptr<void> life = LifeToken();
    button->AddListener([this, life] {
      if (!life.expired()) Focus();
    });
  }
  ShowLabel();
}

void TextField::Update() {
  TextInput::Offer(Object(), Focused());
  if (!Focused()) return;
  const std::string& typed = Input::TypedText();
  bool changed = false;
  for (std::size_t at = 0; at < typed.size();) {
    const char c = typed[at];
    // Takes off the continuation bytes and then the lead byte, so E2 82 AC goes as one character.
    // On an empty value nothing is removed.
    if (c == '\b') {
      while (!_value.empty() && ContinuationByte(_value.back())) _value.pop_back();
      if (!_value.empty()) _value.pop_back();
      changed = true;
      ++at;
      continue;
    }
    if (c == '\n' || c == '\r') {
      // Characters typed before the enter in the same frame are already in `_value` here, though
      // the label is not redrawn yet.
      if (onSubmit) onSubmit();
      ++at;
      continue;
    }
    // One whole character, or nothing of it: control characters and what does not fit are dropped.
    std::size_t length = 1;
    while (at + length < typed.size() && ContinuationByte(typed[at + length])) ++length;
    // With maxBytes 128 and 127 bytes held, a two-byte character is dropped whole, but a one-byte
    // character after it still fits.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && !ContinuationByte(c) &&
        _value.size() + length <= maxBytes) {
      _value.append(typed, at, length);
      changed = true;
    }
    at += length;
  }
  if (changed) ShowLabel();
}

void TextField::OnDisable() {
  Clear();
  if (_focused == this) _focused = nullptr;
}

void TextField::Clear() {
  WipeSecretBytes(_value.data(), _value.size());
  _value.clear();
  ShowLabel();
}

void TextField::Focus() {
  TextField* before = _focused;
  _focused = this;
  // Redrawn after `_focused` has changed, so the earlier field loses its caret.
  if (before && before != this) before->ShowLabel();
  ShowLabel();
}

void TextField::ShowLabel() {
  if (!label) return;
  std::string shown;
  if (_value.empty() && !Focused()) {
    shown = placeholder;
  } else if (masked) {
    for (char c : _value)
      if (!ContinuationByte(c)) shown += "\xE2\x80\xA2";  // a bullet per character
  } else {
    shown = _value;
  }
  if (Focused()) shown += "|";
  label->text = shown;
}

}  // namespace vantry::engine
