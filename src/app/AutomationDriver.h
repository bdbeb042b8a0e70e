#pragma once
// AutomationDriver: drives the headless game through JSON lines on stdin, one JSON answer line per command
// on stdout (logs never go to stdout). Every answer is {"ok":true,...} or {"ok":false,"error":"..."}.
//
// Commands: step {frames}, advance {seconds}, timescale {value}, click {name}, tap, tap {at}, drag {from, to,
// seconds, hold}, wheel {at, dy}, focus {focused}, type {text}, wait {until, timeout}, dump, prefs,
// notice {text}, log {level, text}, screenshot {path}, quit.
// `type` types `text` into the focused text field in the next frame ("\b" is backspace, "\n" enter).
// `tap` without `at` is a press at the window's centre that only the game sees (a flap). The pointer
// commands go through the interface as a player's would, in window pixels [x, y] from the top left:
// `tap {at}` presses and releases one frame later (answer: "hit", the path of the widget pressed, or
// null); `drag` presses at `from`, moves evenly to `to` over `seconds` (default 0.3), stands still for
// `hold` seconds (default 0; a hold lets go without a fling) and releases; `wheel` turns the wheel by
// `dy` notches over `at` (positive: towards the top of a list). `focus` tells the game it lost or got
// back the player's attention (a hidden window or page).
// `dump` gives every drawn widget its "rect" [x, y, w, h] in window pixels (after scrolling) and
// "visible" (some of it inside the views that clip it and the window), and scroll views their "scroll"
// {offset, max} in canvas units; "noticesQueued" counts notices waiting for a place on screen. A text cut
// to its box ("elide") also gives "shown", what is drawn; "text" is always the whole. A secret text (the
// recovery phrase) gives no "text", only "secret": true and, when not empty, "textSha256" (hex) of it.
// `wait` steps frames paced to real time until its condition holds: {"notice": T} (a notice containing T
// is on screen or was shown since the previous command began), {"log": S} (a line containing S was logged
// since then) or {"active": NAME}; it fails after `timeout` seconds of real time (default 10). Its answer
// carries "frames", "seconds" (real time waited) and "longestFrameMs" (the longest frame step meanwhile).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "app/GameScene.h"

namespace vantry::engine {
class Engine;
class HeadlessPlatform;
class Platform;
struct PointerEvent;
}  // namespace vantry::engine

namespace vantry::app {

class AutomationDriver {
 public:
  AutomationDriver(engine::Engine& engine, engine::HeadlessPlatform& platform, SceneHandles handles);
  // How automation's input reaches a back end: each call is delivered in the next frame's input phase.
  struct InputQueue {
    std::function<void()> tap;  // a press at the window's centre
    std::function<void(const engine::PointerEvent&)> pointer;
    std::function<void(const std::string&)> text;  // typed text, as Input::TypedText spells it
  };
  // Over any back end.
  AutomationDriver(engine::Engine& engine, engine::Platform& platform, SceneHandles handles, InputQueue input);
  ~AutomationDriver();

  // A command added by a subsystem's scene code (e.g. "state", "autopilot"): gets the command object and
  // answers with {"ok":...}. Extends the protocol; the built-in commands cannot be replaced.
  using Command = std::function<nlohmann::ordered_json(const nlohmann::ordered_json& command)>;
  void AddCommand(const std::string& name, Command command);

  // Handles one command line and returns its answer line (without newline).
  std::string Handle(const std::string& line);
  // Reads commands until "quit" or the end of input. Returns the exit code.
  int Run(std::istream& in, std::ostream& out);

  // Frame-driven form for a host that owns the frame loop (the browser page): every command but `wait`
  // answers at once; `wait` answers from a later OnFrame, once its condition holds or its time is up.
  // One command at a time: a line that arrives while a wait is pending is refused.
  void HandleWhenReady(const std::string& line, std::function<void(std::string answer)> answer);
  // After each frame the host ran: answers a pending wait that is now decided.
  void OnFrame();
  bool Finished() const { return _finished; }

 private:
  struct Seen {
    std::uint64_t seq;
    std::string text;
  };
  nlohmann::ordered_json Dispatch(const nlohmann::ordered_json& command);
  nlohmann::ordered_json Click(const std::string& name);
  nlohmann::ordered_json Wait(const nlohmann::ordered_json& until, double timeoutSeconds);
  // The condition of a wait's `until`, or none (and `error` set) when it names none.
  std::function<bool()> WaitCondition(const nlohmann::ordered_json& until, std::string& what);
  nlohmann::ordered_json Dump();
  nlohmann::ordered_json Pointer(const std::string& cmd, const nlohmann::ordered_json& command);
  void QueuePointer(int kind, float x, float y, float dy = 0);
  void Steps(long frames);
  std::vector<std::string> NoticesOnScreen() const;

  engine::Engine& _engine;
  engine::Platform& _platform;
  InputQueue _input;
  struct PendingWait;
  std::unique_ptr<PendingWait> _pendingWait;
  SceneHandles _handles;
  std::map<std::string, Command> _commands;
  std::vector<Seen> _notices;
  std::vector<Seen> _logs;
  std::uint64_t _seq = 0;
  std::uint64_t _previousCommandStart = 0;
  std::uint64_t _commandStart = 0;
  int _logReceiver = 0;
  bool _finished = false;
};

}  // namespace vantry::app
