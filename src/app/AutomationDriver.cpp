/*
 * Turns JSON command lines into actions on a running engine and gives back one JSON answer for
 * each. Run and HandleWhenReady feed lines to Handle, which parses them and passes them to
 * Dispatch; commands that need game time go through Steps, and input is queued first so that the
 * next frame picks it up. Notices and log lines are numbered from one shared counter, and Handle
 * marks where each command began on it, which lets a wait tell new entries from old ones. A wait
 * exists in two forms, a blocking loop in Wait and a pending record that OnFrame checks, and both
 * take their test from WaitCondition.
 */
#include "app/AutomationDriver.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "chain/Sha256.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/HeadlessPlatform.h"
#include "engine/PreferenceStore.h"
#include "engine/ScenePainter.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/UrlOpener.h"
#include "engine/Widgets.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/TextBlimp.h"

namespace vantry::app {

using json = nlohmann::ordered_json;
using namespace engine;

namespace {

json Fail(const std::string& error) { return json{{"ok", false}, {"error", error}}; }

// Puts each parent's name in front while climbing, so a Button in Panel in Root gives
// "Root/Panel/Button". Names need not be unique, so two siblings of the same name share a path.
std::string PathOf(const GameObject& o) {
  std::string path = o.Name();
  for (const GameObject* p = o.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
  return path;
}

// An unknown name also returns Info, so the caller must look at `ok` before using the level.
core::LogLevel LevelFrom(const std::string& name, bool& ok) {
  ok = true;
  if (name == "info") return core::LogLevel::Info;
  if (name == "warning") return core::LogLevel::Warning;
  if (name == "error") return core::LogLevel::Error;
  if (name == "exception") return core::LogLevel::Exception;
  ok = false;
  return core::LogLevel::Info;
}

}  // namespace

// The one wait that HandleWhenReady leaves open between frames. A non-null _pendingWait is also
// the flag that a wait is running. The header only declares this type, so the destructor that
// frees it has to be defined in this file, after this point.
struct AutomationDriver::PendingWait {
  std::function<bool()> holds;
  std::string what;
  double deadline;  // seconds of real time on the loop clock
  long frames = 0;
  std::function<void(std::string)> answer;
};

// The lambdas hold the platform by reference, so it must outlive the driver.
AutomationDriver::AutomationDriver(Engine& engine, HeadlessPlatform& platform, SceneHandles handles)
    : AutomationDriver(
          engine, static_cast<Platform&>(platform), handles,
          {[&platform] { platform.QueueTap(); }, [&platform](const PointerEvent& e) { platform.QueuePointer(e); },
           [&platform](const std::string& text) { platform.QueueText(text); }}) {}

AutomationDriver::AutomationDriver(Engine& engine, Platform& platform, SceneHandles handles, InputQueue input)
    : _engine(engine), _platform(platform), _input(std::move(input)), _handles(handles) {
  // The callback captures `this`, and onSpawned is assigned rather than added to, so a handler set
  // there earlier is replaced.
  if (_handles.blimps)
    _handles.blimps->onSpawned = [this](const std::string& text) { _notices.push_back({++_seq, text}); };
  _logReceiver = core::Log::AddReceiver([this](const std::string& text, const std::string&, core::LogLevel level) {
    // The level is part of the stored text, so a wait on "log" can match it as well as the
    // message.
    _logs.push_back({++_seq, std::string("[") + core::LogLevelName(level) + "] " + text});
    // Drops the oldest lines in blocks: the 5001st line leaves 4001, and the next cut comes 1000
    // lines later. Erasing from the front moves all the remaining elements, so it is not done for
    // each new line.
    if (_logs.size() > 5000) _logs.erase(_logs.begin(), _logs.begin() + 1000);
  });
}

// Both callbacks point at this object, so they have to be taken back before it goes; otherwise the
// next log line or notice would call into a destroyed driver.
AutomationDriver::~AutomationDriver() {
  core::Log::RemoveReceiver(_logReceiver);
  if (_handles.blimps) _handles.blimps->onSpawned = nullptr;
}

int AutomationDriver::Run(std::istream& in, std::ostream& out) {
  std::string line;
  // _finished is tested first, so after "quit" no further line is read from the input. Blank lines
  // are skipped without an answer.
  while (!_finished && std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // Flushed after each answer, because the other side may wait for it before it sends the next
    // command.
    out << Handle(line) << '\n' << std::flush;
  }
  return 0;
}

std::string AutomationDriver::Handle(const std::string& line) {
  // A wait looks back to the start of the command before it. If the counter stands at 7 when a
  // click begins and the click raises notice 8, the following wait has _previousCommandStart 7 and
  // still finds 8. The marks move before the line is parsed, so a malformed line counts as a
  // command too.
  _previousCommandStart = _commandStart;
  _commandStart = _seq;
  // With exceptions turned off, bad JSON comes back as a discarded value, which the test below
  // catches.
  json command = json::parse(line, nullptr, false);
  json answer;
  if (command.is_discarded() || !command.is_object() || !command.contains("cmd") || !command["cmd"].is_string()) {
    answer = Fail("a command is a JSON object with a text \"cmd\"");
  } else {
    // json::value throws when a key is present with the wrong type, such as "frames": "5"; the
    // catch turns that into an ordinary failed answer.
    try {
      answer = Dispatch(command);
    } catch (const std::exception& e) {
      answer = Fail(std::string("bad command: ") + e.what());
    }
  }
  // dump throws on invalid UTF-8 by default, and this call stands outside the try. Object names or
  // log text may hold such bytes, so they are replaced instead.
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Frames advance by the fixed step however long they really take. When the engine's Step returns
// false, the driver is finished and the remaining frames are dropped.
void AutomationDriver::Steps(long frames) {
  for (long i = 0; i < frames && !_finished; ++i)
    if (!_engine.Step(Engine::FixedStep)) _finished = true;
}

json AutomationDriver::Dispatch(const json& c) {
  const std::string cmd = c["cmd"];
  if (cmd == "step") {
    // Checked as a double: a count such as 1e300 read straight into a long is undefined behaviour.
    const double frames = c.value("frames", 1.0);
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(frames >= 0 && frames <= 1000000)) return Fail("frames must be 0..1000000");
    Steps(static_cast<long>(frames));
    return json{{"ok", true}, {"frame", Time::FrameCount()}};
  }
  if (cmd == "advance") {
    double seconds = c.value("seconds", 0.0);
    if (seconds < 0 || seconds > 100000) return Fail("seconds must be 0..100000");
    // Rounds to the nearest frame at 60 a second: 0.5 gives 30 frames, while 0.005 gives 0.3 + 0.5
    // and so no frame at all.
    Steps(static_cast<long>(seconds * 60.0 + 0.5));
    return json{{"ok", true}, {"frame", Time::FrameCount()}, {"time", Time::Now()}};
  }
  if (cmd == "timescale") {
    if (!c.contains("value") || !c["value"].is_number()) return Fail("timescale needs a number \"value\"");
    Time::SetTimeScale(c["value"].get<float>());
    return json{{"ok", true}, {"timeScale", Time::TimeScale()}};
  }
  if (cmd == "click") {
    if (!c.contains("name") || !c["name"].is_string()) return Fail("click needs a text \"name\"");
    return Click(c["name"]);
  }
  // Has to come before the plain "tap" below, which would otherwise take a tap with "at" and press
  // the centre.
  if (cmd == "drag" || cmd == "wheel" || (cmd == "tap" && c.contains("at"))) return Pointer(cmd, c);
  if (cmd == "focus") {
    if (!c.contains("focused") || !c["focused"].is_boolean()) return Fail("focus needs a boolean \"focused\"");
    Application::SetWindowFocused(c["focused"].get<bool>());
    Steps(1);
    return json{{"ok", true}, {"focused", Application::Focused()}};
  }
  if (cmd == "type") {
    if (!c.contains("text") || !c["text"].is_string()) return Fail("type needs a text \"text\"");
    // A back end may leave this function empty, and calling an empty std::function throws. The tap
    // and pointer functions are called without such a test, so an InputQueue must supply them.
    if (!_input.text) return Fail("this back end takes no typed text");
    _input.text(c["text"].get<std::string>());
    Steps(1);
    return json{{"ok", true}, {"frame", Time::FrameCount()}};
  }
  if (cmd == "tap") {
    _input.tap();
    Steps(1);
    return json{{"ok", true}, {"frame", Time::FrameCount()}};
  }
  if (cmd == "wait") {
    if (!c.contains("until") || !c["until"].is_object()) return Fail("wait needs an object \"until\"");
    return Wait(c["until"], c.value("timeout", 10.0));
  }
  if (cmd == "dump") return Dump();
  if (cmd == "prefs") {
    json prefs = json::object();
    for (auto& entry : Application::Preferences().Entries())
      std::visit([&](auto& x) { prefs[entry.first] = x; }, entry.second);
    return json{{"ok", true}, {"prefs", prefs}};
  }
  if (cmd == "notice") {
    if (!c.contains("text") || !c["text"].is_string()) return Fail("notice needs a text \"text\"");
    _handles.router->RaiseMessage(ShowBlimpMessage(c["text"].get<std::string>()));
    return json{{"ok", true}};
  }
  if (cmd == "log") {
    bool ok = false;
    core::LogLevel level = LevelFrom(c.value("level", std::string("info")), ok);
    if (!ok) return Fail("level must be info, warning, error or exception");
    core::Log::Write(level, c.value("text", std::string()));
    return json{{"ok", true}};
  }
  if (cmd == "screenshot") {
    if (!c.contains("path") || !c["path"].is_string()) return Fail("screenshot needs a text \"path\"");
    auto status = _engine.Screenshot(c["path"].get<std::string>());
    if (!status) return Fail(status.Error());
    return json{{"ok", true}, {"path", c["path"]}};
  }
  if (cmd == "quit") {
    // Only sets the flag, so this answer is still written before Run's loop ends.
    _finished = true;
    return json{{"ok", true}};
  }
  // Added commands are looked up last, so one registered under a built-in name is never reached.
  if (auto it = _commands.find(cmd); it != _commands.end()) return it->second(c);
  return Fail("unknown command '" + cmd + "'");
}

// Adding a name a second time replaces the earlier command.
void AutomationDriver::AddCommand(const std::string& name, Command command) { _commands[name] = std::move(command); }

// Calls the button's Press directly, with no pointer event, so a widget lying over the button does
// not matter here as it does for a tap with "at". The name must match exactly one active object;
// with several, the answer lists their paths. No frame is stepped, so effects that need one show
// only after a later command steps the game.
json AutomationDriver::Click(const std::string& name) {
  Scene& scene = _engine.GetScene();
  auto active = scene.FindAll(name, true);
  if (active.empty()) {
    if (!scene.FindAll(name, false).empty()) return Fail("'" + name + "' is not active");
    return Fail("no object named '" + name + "'");
  }
  if (active.size() > 1) {
    json paths = json::array();
    for (auto* o : active) paths.push_back(PathOf(*o));
    return json{{"ok", false},
                {"error", "'" + name + "' matches " + std::to_string(active.size()) + " active objects"},
                {"matches", paths}};
  }
  auto* button = active.front()->GetComponent<Button>();
  if (!button) return Fail("'" + name + "' has no button");
  if (!button->IsInteractable()) return Fail("'" + name + "' is not interactable");
  button->Press();
  return json{{"ok", true}};
}

namespace {

// A point [x, y] inside the window, or false.
bool PointFrom(const json& value, int width, int height, Vec2& out) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return false;
  out = {value[0].get<float>(), value[1].get<float>()};
  // The far edges count as inside: in a window 800 wide, x = 800 passes and 800.5 does not. `out`
  // is already written when this fails, so callers must not use it then.
  return std::isfinite(out.x) && std::isfinite(out.y) && out.x >= 0 && out.y >= 0 &&
         out.x <= static_cast<float>(width) && out.y <= static_cast<float>(height);
}

}  // namespace

// `kind` is a PointerEventKind passed as an int. This only queues the event, so callers step a
// frame after each one to have it delivered. The time stamp is unscaled, so it does not follow the
// "timescale" command.
void AutomationDriver::QueuePointer(int kind, float x, float y, float dy) {
  _input.pointer(PointerEvent{static_cast<PointerEventKind>(kind), {x, y}, dy, Time::UnscaledNow()});
}

json AutomationDriver::Pointer(const std::string& cmd, const json& c) {
  const int w = _platform.Width(), h = _platform.Height();
  const std::string where = " inside the window (" + std::to_string(w) + " x " + std::to_string(h) + ")";
  Vec2 at, to;
  if (cmd == "tap") {
    if (!PointFrom(c["at"], w, h, at)) return Fail("tap needs \"at\": [x, y]" + where);
    // Layouts are arranged first so that Pick tests current positions. The path is taken before
    // the press, since the press may change the scene or remove the widget.
    ScenePainter::ArrangeLayouts(_engine.GetScene());
    ScenePainter::Hit hit = ScenePainter::Pick(_engine.GetScene(), at, w, h);
    json pressed = hit.widget ? json(PathOf(hit.widget->Object())) : json(nullptr);
    QueuePointer(static_cast<int>(PointerEventKind::Down), at.x, at.y);
    Steps(1);
    QueuePointer(static_cast<int>(PointerEventKind::Up), at.x, at.y);
    Steps(1);
    return json{{"ok", true}, {"frame", Time::FrameCount()}, {"hit", pressed}};
  }
  if (cmd == "wheel") {
    if (!c.contains("at") || !PointFrom(c["at"], w, h, at)) return Fail("wheel needs \"at\": [x, y]" + where);
    if (!c.contains("dy") || !c["dy"].is_number()) return Fail("wheel needs a number \"dy\"");
    float dy = c["dy"].get<float>();
    if (!std::isfinite(dy) || std::fabs(dy) > 100) return Fail("dy must be -100..100");
    QueuePointer(static_cast<int>(PointerEventKind::Wheel), at.x, at.y, dy);
    Steps(1);
    return json{{"ok", true}, {"frame", Time::FrameCount()}};
  }
  if (!c.contains("from") || !PointFrom(c["from"], w, h, at)) return Fail("drag needs \"from\": [x, y]" + where);
  if (!c.contains("to") || !PointFrom(c["to"], w, h, to)) return Fail("drag needs \"to\": [x, y]" + where);
  double seconds = c.value("seconds", 0.3), hold = c.value("hold", 0.0);
  if (!(seconds >= 0 && seconds <= 60) || !(hold >= 0 && hold <= 60)) return Fail("seconds and hold must be 0..60");
  // At least one frame, because the loop divides by this count: 0 seconds gives a single move
  // straight to the end. The default 0.3 gives 18 frames, and the ninth move lies at t = 0.5,
  // halfway.
  long frames = std::max(1L, static_cast<long>(seconds * 60.0 + 0.5));
  QueuePointer(static_cast<int>(PointerEventKind::Down), at.x, at.y);
  Steps(1);
  for (long i = 1; i <= frames && !_finished; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(frames);
    QueuePointer(static_cast<int>(PointerEventKind::Move), at.x + (to.x - at.x) * t, at.y + (to.y - at.y) * t);
    Steps(1);
  }
  // No event is queued while holding; the frames simply pass with the pointer down at `to`.
  Steps(static_cast<long>(hold * 60.0 + 0.5));
  QueuePointer(static_cast<int>(PointerEventKind::Up), to.x, to.y);
  Steps(1);
  return json{{"ok", true}, {"frame", Time::FrameCount()}};
}

std::vector<std::string> AutomationDriver::NoticesOnScreen() const {
  std::vector<std::string> texts;
  if (!_handles.blimpRoot) return texts;
  for (GameObject* child : _handles.blimpRoot->Children()) {
    // Children that are destroyed or switched off can still be in the list, and they do not count
    // as on screen.
    if (child->Destroyed() || !child->ActiveSelf()) continue;
    if (auto* blimp = child->GetComponentInChildren<TextBlimp>(); blimp && blimp->Text)
      texts.push_back(blimp->Text->text);
  }
  return texts;
}

std::function<bool()> AutomationDriver::WaitCondition(const json& until, std::string& what) {
  std::string kind, target;
  // If several keys are given, the last in this order wins: "active" over "log", and "log" over
  // "notice".
  for (const char* k : {"notice", "log", "active"})
    if (until.contains(k) && until[k].is_string()) kind = k, target = until[k].get<std::string>();
  if (kind.empty()) return nullptr;
  what = kind + " '" + target + "'";
  // Reads _previousCommandStart through `this` each time it runs, not when it is made.
  // HandleWhenReady relies on that, as it builds the condition before it moves the marks.
  return [this, kind, target] {
    if (kind == "active") return _engine.GetScene().Find(target) != nullptr;
    const auto& seen = kind == "notice" ? _notices : _logs;
    // Numbers rise within each list, so the search from the newest entry can stop at the first one
    // that is too old.
    for (auto it = seen.rbegin(); it != seen.rend() && it->seq > _previousCommandStart; ++it)
      if (it->text.find(target) != std::string::npos) return true;
    // A notice still on screen counts even if it appeared before the period searched above.
    if (kind == "notice")
      for (auto& t : NoticesOnScreen())
        if (t.find(target) != std::string::npos) return true;
    return false;
  };
}

json AutomationDriver::Wait(const json& until, double timeoutSeconds) {
  std::string what;
  auto holds = WaitCondition(until, what);
  if (!holds) return Fail("wait needs until.notice, until.log or until.active");
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
  auto nextFrame = start;
  long frames = 0;
  double longest = 0;  // the longest frame step, milliseconds
  // Tested before the first frame, so a condition that already holds answers with 0 frames,
  // whatever the timeout.
  while (!holds()) {
    if (Clock::now() >= deadline || _finished)
      return json{{"ok", false}, {"error", "timed out waiting for " + what}, {"frames", frames}};
    // Paced as the window paces frames, the time between them spent on network work as it arrives.
    core::MainLoop::Main().Idle(std::chrono::duration<double>(nextFrame - Clock::now()).count());
    // The next frame is due 16.667 ms after the last due time, not after the last frame's end. If
    // the first step takes 20 ms, Idle then gets about -3.3 ms, so a slow frame does not shift the
    // schedule.
    nextFrame += std::chrono::microseconds(16667);
    auto frameStart = Clock::now();
    Steps(1);
    // Measures the step alone; the time spent in Idle is left out.
    longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
    ++frames;
  }
  return json{{"ok", true},
              {"frames", frames},
              {"seconds", std::chrono::duration<double>(Clock::now() - start).count()},
              {"longestFrameMs", longest}};
}

void AutomationDriver::HandleWhenReady(const std::string& line, std::function<void(std::string)> answer) {
  if (_pendingWait) {
    answer(Fail("a wait is still running; send one command at a time").dump());
    return;
  }
  json command = json::parse(line, nullptr, false);
  // Only a well-formed wait is held open here. One with a bad "until" or "timeout" falls through
  // to Handle, which answers with the error at once and never enters the blocking loop.
  if (command.is_object() && command.value("cmd", json()) == "wait" && command.contains("until") &&
      command["until"].is_object() && command.value("timeout", json(10.0)).is_number()) {
    std::string what;
    if (auto holds = WaitCondition(command["until"], what)) {
      // This path bypasses Handle, so it has to move the marks itself in the same way.
      _previousCommandStart = _commandStart;
      _commandStart = _seq;
      double timeout = command.value("timeout", 10.0);
      _pendingWait.reset(new PendingWait{std::move(holds), what, Time::UnscaledNow() + timeout, 0, std::move(answer)});
      // Checks at once, so a condition that already holds is answered within this call.
      OnFrame();
      return;
    }
  }
  answer(Handle(line));
}

void AutomationDriver::OnFrame() {
  if (!_pendingWait) return;
  PendingWait& w = *_pendingWait;
  std::optional<json> decided;
  if (w.holds())
    decided = json{{"ok", true}, {"frames", w.frames}};
  else if (Time::UnscaledNow() >= w.deadline || _finished)
    decided = json{{"ok", false}, {"error", "timed out waiting for " + w.what}, {"frames", w.frames}};
  // Counted after the check: the call from HandleWhenReady sees 0, and the one after the host's
  // next frame sees 1.
  ++w.frames;
  if (!decided) return;
  // The answer function is moved out and the wait cleared before the call, so the callback may
  // send the next command without being refused. `w` is dangling after the reset and must not be
  // used below it.
  auto answer = std::move(w.answer);
  _pendingWait.reset();
  answer(decided->dump(-1, ' ', false, json::error_handler_t::replace));
}

json AutomationDriver::Dump() {
  Scene& scene = _engine.GetScene();
  ScenePainter::ArrangeLayouts(scene);
  const int width = _platform.Width(), height = _platform.Height();
  std::map<const GameObject*, ScenePainter::Placed> placed;
  // emplace keeps the first entry, so an object with several placed widgets reports the first one
  // in layout order.
  for (const auto& p : ScenePainter::Layout(scene, width, height)) placed.emplace(&p.widget->Object(), p);
  // Turns a centre and size into left, top, width and height, rounded to tenths: centre (400, 300)
  // with size (480, 110) gives [160, 245, 480, 110].
  auto rect = [](Box b) {
    auto r = [](float v) { return std::round(v * 10) / 10; };
    return json::array({r(b.center.x - b.size.x / 2), r(b.center.y - b.size.y / 2), r(b.size.x), r(b.size.y)});
  };
  json objects = json::array();
  for (auto& o : scene.Objects()) {
    if (o->Destroyed()) continue;
    json entry{{"name", o->Name()}, {"path", PathOf(*o)}, {"active", o->ActiveInHierarchy()}};
    if (auto it = placed.find(o.get()); it != placed.end()) {
      entry["rect"] = rect(it->second.rect);
      entry["visible"] = it->second.visible;
    }
    if (auto* v = o->GetComponent<ScrollView>(); v && o->ActiveInHierarchy()) {
      // Replaces the rectangle taken from the layout above, if there was one.
      entry["rect"] = rect(ScenePainter::ScreenRectOf(*o, width, height));
      entry["scroll"] = json{{"offset", v->Offset()}, {"max", v->MaxOffset()}};
    }
    if (auto* t = o->GetComponent<Text>()) {
      if (t->secret) {
        // The hash lets a test compare the text with an expected value without the words appearing
        // in the output.
        entry["secret"] = true;
        if (!t->text.empty())
          entry["textSha256"] = core::ToHex(chain::Sha256::Hash(
              core::ByteView(reinterpret_cast<const std::uint8_t*>(t->text.data()), t->text.size())));
      } else {
        entry["text"] = t->text;
      }
      // The shortened form would still reveal part of a secret text, so it is left out for those.
      if (t->elide && !t->secret) entry["shown"] = t->Shown();
    }
    if (auto* i = o->GetComponent<Image>()) entry["image"] = i->texture != nullptr;
    if (auto* s = o->GetComponent<SpriteRenderer>()) entry["sprite"] = s->texture != nullptr;
    if (auto* b = o->GetComponent<Button>()) entry["interactable"] = b->IsInteractable();
    if (auto* s = o->GetComponent<Slider>()) entry["slider"] = s->value;
    objects.push_back(std::move(entry));
  }
  // Taken from the log's own recent lines, not from _logs, which serves the waits.
  json logs = json::array();
  for (auto& line : core::Log::RecentLines(50)) logs.push_back(line);
  return json{{"ok", true},
              {"frame", Time::FrameCount()},
              {"time", Time::Now()},
              {"timeScale", Time::TimeScale()},
              {"objects", objects},
              {"notices", NoticesOnScreen()},
              {"noticesQueued", _handles.blimps ? _handles.blimps->QueuedCount() : 0},
              {"logs", logs},
              {"sounds", _platform.Audio().Played()},
              {"urls", Application::Urls().Opened()}};
}

}  // namespace vantry::app
