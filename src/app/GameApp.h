#pragma once
// GameApp: starts the game — settings, log, preferences, back end, scene — and runs it in a window, headless,
// or under automation. Returns the process exit code.

namespace vantry::app {

int RunGame(int argc, const char* const* argv);

}  // namespace vantry::app
