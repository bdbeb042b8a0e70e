#pragma once
// Log: the application's log with three levels plus exceptions. Every line goes to stderr and, once a
// file is set, to the log file; receivers (the on-screen notices are one) see the lines logged on the main
// thread. Lines never carry secrets: callers log addresses and signatures, never keys or passwords.

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantry::core {

enum class LogLevel { Info, Warning, Error, Exception };

const char* LogLevelName(LogLevel level);

class Log {
 public:
  // A receiver of log lines: the text, its stack trace (empty: not collected) and its level.
  // Called on the main thread only, in the order receivers were added.
  using Receiver = std::function<void(const std::string& text, const std::string& stackTrace, LogLevel level)>;
  using ReceiverId = int;

  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  static void Exception(std::string_view text) { Write(LogLevel::Exception, text); }
  static void Write(LogLevel level, std::string_view text);

  static ReceiverId AddReceiver(Receiver receiver);
  static void RemoveReceiver(ReceiverId id);

  // The thread whose lines reach receivers; the process's main thread unless set.
  static void SetMainThread(std::thread::id id);
  // Appends every later line to this file (created if missing). Empty path: no file.
  static void SetFile(const std::filesystem::path& path);
  // Lines at or above this level go to stderr (all go to the file). Default: Info.
  static void SetStderrLevel(LogLevel level);
  // The most recent lines (at most 200), oldest first, each as "[level] text".
  static std::vector<std::string> RecentLines(std::size_t count);

 private:
  struct State;
  static State& Get();
};

}  // namespace vantry::core
