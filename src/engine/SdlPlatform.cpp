/*
 * Runs the window back end: it opens the window, turns SDL's events into a frame's input and puts
 * the drawn frame on screen. PollInput starts a frame by resetting Input and TextInput, then
 * delivers queued automation input and after it SDL's own events. Fields offered to TextInput
 * later in the frame are read by FollowTextFields when Present runs. The browser build draws
 * through a BrowserCanvas, so PollInput hands the Renderer the canvas's current targets when that
 * reports a change. What SDL or the page was last told about text fields is remembered, to avoid
 * repeating it.
 */
#include "engine/SdlPlatform.h"

#include <algorithm>

#include "engine/Application.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/BrowserCanvas.h"
#endif
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/ScenePainter.h"
#include "engine/TextInput.h"
#include "engine/TextLayout.h"

namespace vantry::engine {

#ifdef __EMSCRIPTEN__
namespace {
// The page's keyboard glue (web/vantry-page.js): the fields as centre x, y, width, height in an output of
// width × height pixels.
EM_JS(void, vantry_text_fields, (int focused, const float* flat, int count, int width, int height), {
  if (Module.vantryTextFields)
    Module.vantryTextFields(focused, Array.from(HEAPF32.subarray(flat >> 2, (flat >> 2) + count)), width, height);
});
}  // namespace
#endif

// `p` owns each SDL object as soon as it exists, so an early return lets the destructor release
// what was opened so far. The error text is built before that happens.
core::Result<std::unique_ptr<SdlPlatform>> SdlPlatform::Open(const std::string& title, int width, int height,
                                                             std::string fontPath, std::string audioFolder,
                                                             MixerAudio::Opening audio) {
  // Software drawing: no GPU needed, and pictures are byte-identical with the headless back end.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return core::Fail(std::string("cannot start video: ") + SDL_GetError());
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.w > 0) {
    // One factor for both sides keeps the aspect, and the 1.0 stops a small window from being
    // enlarged. Asking for 1080 × 1920 on a usable 1920 × 1040 gives min(1, 1.78, 0.54), so about
    // 585 × 1040.
    float fit = std::min({1.0f, static_cast<float>(usable.w) / static_cast<float>(width),
                          static_cast<float>(usable.h) / static_cast<float>(height)});
    width = static_cast<int>(static_cast<float>(width) * fit);
    height = static_cast<int>(static_cast<float>(height) * fit);
  }
  // The constructor is private, which rules out make_unique.
  std::unique_ptr<SdlPlatform> p(new SdlPlatform());
  p->_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (!p->_window) return core::Fail(std::string("cannot open a window: ") + SDL_GetError());
#ifdef __EMSCRIPTEN__
  p->_canvas = std::make_unique<BrowserCanvas>(p->_window);
  SDL_Renderer* sdl = p->_canvas->Renderer();
#else
  p->_sdlRenderer = SDL_CreateRenderer(p->_window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Renderer* sdl = p->_sdlRenderer;
#endif
  if (!sdl) return core::Fail(std::string("cannot create a renderer: ") + SDL_GetError());
  // The path is copied here and moved on the next line; swapping the two would leave the text
  // measuring with an emptied path.
  TextLayout::SetFontPath(fontPath);
  p->_renderer = std::make_unique<Renderer>(sdl, std::move(fontPath));
#ifdef __EMSCRIPTEN__
  // The page's blended copies go through BlendBlitter (SDL's are plain C in WebAssembly).
  p->_renderer->BlitInto(p->_canvas->Surface());
#endif
  p->_audio = std::make_unique<MixerAudio>(std::move(audioFolder), audio);
  return p;
}

// Users go before what they use: the Renderer before the SDL renderer it draws with, and the
// window last. Left to the members' own destructors, `_renderer` would outlive both. The null
// checks cover an Open that failed halfway.
SdlPlatform::~SdlPlatform() {
  _renderer.reset();
  _audio.reset();
#ifdef __EMSCRIPTEN__
  _canvas.reset();
#endif
  if (_sdlRenderer) SDL_DestroyRenderer(_sdlRenderer);
  if (_window) SDL_DestroyWindow(_window);
}

bool SdlPlatform::PollInput() {
#ifdef __EMSCRIPTEN__
  // This comes before the first use of Width() and Height(), which ask the Renderer, so the whole
  // frame works with the new size.
  if (_canvas->FollowWindowSize()) {
    _renderer->Retarget(_canvas->Renderer());
    _renderer->BlitInto(_canvas->Surface());
  }
#endif
  Input::BeginFrame();
  TextInput::BeginFrame(Width(), Height());
  // One tap is delivered per frame, so three queued taps become three presses in three frames
  // instead of merging into one.
  if (_taps > 0) {
    --_taps;
    Input::PressPointer({static_cast<float>(Width()) / 2, static_cast<float>(Height()) / 2});
  }
  for (const PointerEvent& queued : _queued) Input::AddPointerEvent(queued);
  _queued.clear();
  Input::AddTypedText(_text.Text());
  // Wipes the queued bytes once they are delivered, which also keeps them from being typed again
  // next frame.
  _text.Clear();
  bool open = true;
  SDL_Event e;
  // SDL's timestamps are in milliseconds and become seconds here: 2500 turns into 2.5. The 0 is
  // the wheel amount, which these kinds don't have.
  auto pointer = [](PointerEventKind kind, float x, float y, Uint32 timestamp) {
    Input::AddPointerEvent(PointerEvent{kind, {x, y}, 0, static_cast<double>(timestamp) / 1000.0});
  };
  // SDL gives finger positions as fractions of the window, so they are scaled to pixels below: x =
  // 0.25 on a width of 800 is 200.
  float w = static_cast<float>(Width()), h = static_cast<float>(Height());
  // Drains the whole queue. A quit only clears `open`, so events behind it still reach this frame.
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      // The mouse, without the mouse events SDL makes up from touches (the finger events carry those).
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          pointer(e.type == SDL_MOUSEBUTTONDOWN ? PointerEventKind::Down : PointerEventKind::Up,
                  static_cast<float>(e.button.x), static_cast<float>(e.button.y), e.button.timestamp);
        break;
      case SDL_MOUSEMOTION:
        // Motion counts only while the left button is held; plain hovering sends nothing.
        if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID)
          pointer(PointerEventKind::Move, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y),
                  e.motion.timestamp);
        break;
      case SDL_MOUSEWHEEL:
        if (e.wheel.which != SDL_TOUCH_MOUSEID) {
          int x = 0, y = 0;
          // The event's x and y are scroll amounts, so the position comes from SDL's current mouse
          // state.
          SDL_GetMouseState(&x, &y);
          // A flipped wheel reports the opposite sign, which is turned back here: y = 2 becomes -2
          // notches.
          float notches = static_cast<float>(e.wheel.y) * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
          Input::AddPointerEvent(PointerEvent{PointerEventKind::Wheel,
                                              {static_cast<float>(x), static_cast<float>(y)},
                                              notches,
                                              static_cast<double>(e.wheel.timestamp) / 1000.0});
        }
        break;
      // Touch: the first finger down is the pointer until it lifts; other fingers are ignored.
      case SDL_FINGERDOWN:
        if (!_finger) {
          _finger = e.tfinger.fingerId;
          pointer(PointerEventKind::Down, e.tfinger.x * w, e.tfinger.y * h, e.tfinger.timestamp);
        }
        break;
      case SDL_FINGERMOTION:
        if (_finger && *_finger == e.tfinger.fingerId)
          pointer(PointerEventKind::Move, e.tfinger.x * w, e.tfinger.y * h, e.tfinger.timestamp);
        break;
      case SDL_FINGERUP:
        if (_finger && *_finger == e.tfinger.fingerId) {
          // Frees the pointer for the next finger that goes down. One already resting on the
          // screen does not take over, as its motion matches no stored id.
          _finger.reset();
          pointer(PointerEventKind::Up, e.tfinger.x * w, e.tfinger.y * h, e.tfinger.timestamp);
        }
        break;
      case SDL_KEYDOWN:
        // Repeats are ignored, so holding space is a single press. Backspace and enter below let
        // them through, so holding backspace keeps deleting.
        if (e.key.keysym.sym == SDLK_SPACE && !e.key.repeat) Input::PressSpace();
        // Backspace and enter make no SDL_TEXTINPUT event. They join the typed text as control
        // characters, in their place among the letters, and TextField::Update acts on them there.
        if (e.key.keysym.sym == SDLK_BACKSPACE) Input::AddTypedText("\b");
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) Input::AddTypedText("\n");
        break;
      case SDL_TEXTINPUT:
        Input::AddTypedText(e.text.text);
        // The whole array is wiped, not just the text up to its terminator, because a shorter
        // event that follows may overwrite only part of `e`.
        WipeSecretBytes(e.text.text, sizeof e.text.text);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_MINIMIZED: Application::SetWindowFocused(false); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED: Application::SetWindowFocused(true); break;
          default: break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND: Application::SetWindowFocused(false); break;
      case SDL_APP_DIDENTERFOREGROUND: Application::SetWindowFocused(true); break;
      default: break;
    }
  }
  return open;
}

void SdlPlatform::FollowTextFields() {
  // Points into TextInput's own list, so it holds only until the next Offer or BeginFrame.
  const Box* focused = TextInput::Focused();
#ifdef __EMSCRIPTEN__
  // The page keeps the fields' rectangles for its touch handler, and blurs its hidden input when the
  // focused field goes (hidden, or focus moved off every field). Told on change only.
  const std::vector<Box>& fields = TextInput::Fields();
  // The sizes are compared first, so the loop can index both lists; it is skipped when they differ
  // and stops at the first unequal field.
  bool same = fields.size() == _fieldsShown.size() && (focused != nullptr) == _textInputOn;
  for (std::size_t i = 0; same && i < fields.size(); ++i)
    same = fields[i].center.x == _fieldsShown[i].center.x && fields[i].center.y == _fieldsShown[i].center.y &&
           fields[i].size.x == _fieldsShown[i].size.x && fields[i].size.y == _fieldsShown[i].size.y;
  if (same) return;
  _fieldsShown = fields;
  _textInputOn = focused != nullptr;
  std::vector<float> flat;
  // Four floats per field, so two fields give a count of 8. The glue copies them with Array.from
  // before it returns, so `flat` may go away afterwards.
  for (const Box& b : fields) flat.insert(flat.end(), {b.center.x, b.center.y, b.size.x, b.size.y});
  vantry_text_fields(_textInputOn ? 1 : 0, flat.data(), static_cast<int>(flat.size()), Width(), Height());
#else
  // SDL's text input (and a touch screen's keyboard) is on only while a field takes the typed text.
  if (focused) {
    // A Box is held by its centre, while SDL wants the top left corner: centre 200 with width 120
    // gives x = 140.
    SDL_Rect rect{static_cast<int>(focused->center.x - focused->size.x / 2),
                  static_cast<int>(focused->center.y - focused->size.y / 2), static_cast<int>(focused->size.x),
                  static_cast<int>(focused->size.y)};
    // The rectangle is told before text input starts, so a keyboard or input method knows where
    // the field is when it opens. While input is on, it is told again only if the field moved or
    // changed size.
    if (!_textInputOn || rect.x != _textRect.x || rect.y != _textRect.y || rect.w != _textRect.w ||
        rect.h != _textRect.h) {
      SDL_SetTextInputRect(&rect);
      _textRect = rect;
    }
    if (!_textInputOn) SDL_StartTextInput();
    _textInputOn = true;
  } else if (_textInputOn || SDL_IsTextInputActive()) {
    // SDL can start text input by itself along with video, while `_textInputOn` is still false;
    // asking SDL as well turns that off.
    SDL_StopTextInput();
    _textInputOn = false;
  }
#endif
}

// Runs after the frame's updates, when the fields have been offered. In the page the canvas
// presents second, as it shows what the Renderer drew.
void SdlPlatform::Present() {
  FollowTextFields();
  _renderer->Present();
#ifdef __EMSCRIPTEN__
  _canvas->Present();
#endif
  _renderer->EndFrame();
}

core::Status SdlPlatform::Screenshot(Scene& scene, const std::string& path) {
  // Paints the scene afresh, so the picture does not depend on an earlier frame, and nothing is
  // presented.
  ScenePainter::Paint(scene, *_renderer);
  return _renderer->SavePng(path);
}

// The size comes from the Renderer and not from what Open was asked for, so pointer positions and
// field rectangles match the drawn output.
int SdlPlatform::Width() const { return _renderer->Width(); }
int SdlPlatform::Height() const { return _renderer->Height(); }

}  // namespace vantry::engine
