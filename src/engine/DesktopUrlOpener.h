#pragma once
// DesktopUrlOpener: the desktop's way to open web pages and wallet deep links. With the system's default
// opener (xdg-open) and a window, SDL_OpenURL opens the URL the way the system prefers; any other command
// (a setting, so tests can point it at a stand-in) runs with the URL as its one argument. The URL is
// never handed to a shell, so its content cannot change what runs, and the program writes to our stderr,
// never our stdout (which may carry the automation protocol). An empty command records only.

#include <string>
#include <vector>

#include "engine/UrlOpener.h"

namespace vantry::engine {

class DesktopUrlOpener final : public UrlOpener {
 public:
  static constexpr const char* SystemOpener = "xdg-open";

  // `command`: program and leading arguments. `window`: SDL video runs, so SDL_OpenURL may serve.
  DesktopUrlOpener(std::vector<std::string> command, bool window) : _command(std::move(command)), _window(window) {}
  const std::vector<std::string>& Command() const { return _command; }

 protected:
  void Launch(const std::string& url) override;

 private:
  void Spawn(const std::string& url);
  std::vector<std::string> _command;
  bool _window;
};

}  // namespace vantry::engine
