#pragma once
// UrlOpener: opens web pages and wallet deep links by running a command with the URL as its one argument
// (xdg-open on the desktop; a setting, so tests can point it at a stand-in). The URL is never handed to a
// shell, so its content cannot change what runs. Every URL opened is also recorded.

#include <string>
#include <vector>

namespace vantry::engine {

class UrlOpener {
 public:
  static UrlOpener& Main();
  // Program and leading arguments; empty: record only (headless default).
  void SetCommand(std::vector<std::string> command) { _command = std::move(command); }
  const std::vector<std::string>& Command() const { return _command; }
  void Open(const std::string& url);
  const std::vector<std::string>& Opened() const { return _opened; }

 private:
  std::vector<std::string> _command;
  std::vector<std::string> _opened;
};

}  // namespace vantry::engine
