#pragma once
// GameProcess: the real game binary started headless under automation, for end-to-end tests. Sends one
// JSON command line and reads one JSON answer line. The process is killed when the object goes.
// `stderrPath`, when given, takes the game's stderr (its log) instead of the caller's.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace vantry::testing {

class GameProcess {
 public:
  GameProcess(const std::string& binary, std::vector<std::string> extraArgs, const std::string& stderrPath = "") {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    if (!stderrPath.empty())
      posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<std::string> args{binary, "--headless", "--automation"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&_pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("cannot start " + binary);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    _in = toChild[1];
    _out = fromChild[0];
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~GameProcess() {
    ::close(_in);
    ::close(_out);
    if (_pid > 0) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, nullptr, 0);
    }
  }
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Sends a command and returns its answer; throws when no answer comes within `timeoutSeconds`.
  nlohmann::json Send(const nlohmann::json& command, double timeoutSeconds = 30) {
    std::string line = command.dump() + "\n";
    if (::write(_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      throw std::runtime_error("game stdin closed");
    return nlohmann::json::parse(ReadLine(timeoutSeconds));
  }
  // Waits for the process to end; returns its exit status, or -1 after the timeout.
  int Wait(double timeoutSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      rusage usage{};
      if (::wait4(_pid, &status, WNOHANG, &usage) == _pid) {
        _maxRssKb = usage.ru_maxrss;
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ::usleep(10000);
    }
    return -1;
  }
  // The peak resident memory of the ended process, kilobytes (0 before Wait saw it end).
  long MaxRssKb() const { return _maxRssKb; }
  // The running process's id (-1 once it has ended).
  pid_t Pid() const { return _pid; }

 private:
  std::string ReadLine(double timeoutSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
      auto nl = _buffer.find('\n');
      if (nl != std::string::npos) {
        std::string line = _buffer.substr(0, nl);
        _buffer.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) throw std::runtime_error("no answer from the game");
      pollfd p{_out, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      ssize_t n = ::read(_out, chunk, sizeof chunk);
      if (n <= 0) throw std::runtime_error("the game closed its output");
      _buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }
  pid_t _pid = -1;
  long _maxRssKb = 0;
  int _in = -1, _out = -1;
  std::string _buffer;
};

}  // namespace vantry::testing
