#pragma once
// UrlOpener: opens web pages and wallet deep links for the platform that owns it (the desktop's runs a
// program or asks SDL; a browser's calls window.open). Every URL it is asked to open is recorded first,
// whatever the back end does with it, so automation and tests can see what the game opened.
// Main thread only.

#include <string>
#include <vector>

namespace vantry::engine {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  void Open(const std::string& url) {
    _opened.push_back(url);
    Launch(url);
  }
  const std::vector<std::string>& Opened() const { return _opened; }

 protected:
  // Hands `url` to whatever shows it. Failures are logged, never thrown.
  virtual void Launch(const std::string& url) = 0;

 private:
  std::vector<std::string> _opened;
};

// Records only: headless runs told no program, and code running without a platform.
class RecordingUrlOpener final : public UrlOpener {
 protected:
  void Launch(const std::string&) override {}
};

}  // namespace vantry::engine
