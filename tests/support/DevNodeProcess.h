#pragma once
// DevNodeProcess: starts the dev node (devnode/start) for a test on free loopback ports, reads the one
// JSON line with its addresses, and stops it on destruction (closing its stdin, then SIGTERM, then
// SIGKILL). Its log goes to a temporary file, named in the failure message when it does not start.
// Also a tiny blocking HTTP client for the node's admin interface, so tests can switch faults without
// driving the main loop.
//
// Thread: any, one thread at a time. Linux only (fork/exec, pipes).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vantry::testing {

class DevNodeProcess {
 public:
  // `flags`: extra arguments, e.g. {"--legacy-rpc"} or {"--confirm-ms", "200"}. Throws std::runtime_error
  // when the node does not print its addresses within `startSeconds`.
  explicit DevNodeProcess(std::vector<std::string> flags = {}, double startSeconds = 30) {
    // Canonical first: the header may be included as "../support/DevNodeProcess.h".
    const std::filesystem::path repo =
        std::filesystem::weakly_canonical(std::filesystem::path(__FILE__)).parent_path().parent_path().parent_path();
    const std::string start = (repo / "devnode" / "start").string();
    char logTemplate[] = "/tmp/devnode-test-XXXXXX";
    const int logFd = ::mkstemp(logTemplate);
    _logPath = logTemplate;
    int in[2], out[2];
    if (logFd < 0 || ::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("devnode: no pipes");
    std::vector<std::string> args = {start, "--port", "0", "--exit-on-stdin-close"};
    args.insert(args.end(), flags.begin(), flags.end());
    _pid = ::fork();
    if (_pid == 0) {
      ::setpgid(0, 0);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(logFd, 2);
      for (int fd : {in[0], in[1], out[0], out[1], logFd}) ::close(fd);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(logFd);
    _stdin = in[1];
    _stdout = out[0];
    const std::string line = ReadLine(startSeconds);
    _rpc = Field(line, "rpc");
    _ws = Field(line, "ws");
    _web = Field(line, "web");
    _admin = Field(line, "admin");
    if (_rpc.empty() || _ws.empty() || _admin.empty()) {
      _keepLog = true;
      Stop();
      throw std::runtime_error("devnode did not start (got \"" + line + "\"); its log: " + _logPath);
    }
  }
  ~DevNodeProcess() { Stop(); }
  DevNodeProcess(const DevNodeProcess&) = delete;
  DevNodeProcess& operator=(const DevNodeProcess&) = delete;

  const std::string& Rpc() const { return _rpc; }
  const std::string& Ws() const { return _ws; }
  const std::string& Web() const { return _web; }
  const std::string& Admin() const { return _admin; }
  const std::string& LogPath() const { return _logPath; }

  // One request to the admin interface, e.g. Admin("POST", "/admin/fault", R"({"method":"getBalance",...})").
  // Returns the answer's body; throws std::runtime_error when the admin interface refuses (non-200).
  std::string AdminCall(const std::string& method, const std::string& path, const std::string& body = "{}") const {
    int status = 0;
    std::string answer = HttpCall(_admin, method, path, body, status);
    if (status != 200)
      throw std::runtime_error("devnode admin " + path + ": HTTP " + std::to_string(status) + " " + answer);
    return answer;
  }

  // A blocking HTTP/1.1 exchange with a loopback `base` ("http://127.0.0.1:P"); `status` gets the status.
  static std::string HttpCall(const std::string& base, const std::string& method, const std::string& path,
                              const std::string& body, int& status) {
    const auto colon = base.rfind(':');
    const int port = std::atoi(base.c_str() + colon + 1);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      throw std::runtime_error("cannot connect to " + base);
    }
    const std::string request = method + " " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "Content-Type: application/json\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string response;
    char chunk[4096];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) response.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    status = response.size() > 12 ? std::atoi(response.c_str() + 9) : 0;
    const auto headerEnd = response.find("\r\n\r\n");
    return headerEnd == std::string::npos ? std::string() : response.substr(headerEnd + 4);
  }

 private:
  std::string ReadLine(double seconds) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{_stdout, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char chunk[1024];
      const ssize_t n = ::read(_stdout, chunk, sizeof chunk);
      if (n <= 0) break;
      line.append(chunk, static_cast<std::size_t>(n));
    }
    return line.substr(0, line.find('\n'));
  }

  // The text value of `"key":"..."` in the node's one-line JSON (addresses hold no escapes).
  static std::string Field(const std::string& line, const std::string& key) {
    const std::string marker = "\"" + key + "\":\"";
    const auto at = line.find(marker);
    if (at == std::string::npos) return {};
    const auto from = at + marker.size();
    const auto to = line.find('"', from);
    return to == std::string::npos ? std::string() : line.substr(from, to - from);
  }

  void Stop() {
    if (_pid <= 0) return;
    if (_stdin >= 0) ::close(_stdin);
    _stdin = -1;
    if (!WaitExit(3.0)) {
      ::kill(-_pid, SIGTERM);
      if (!WaitExit(2.0)) {
        ::kill(-_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
      }
    }
    if (_stdout >= 0) ::close(_stdout);
    _stdout = -1;
    _pid = -1;
    std::error_code ignored;
    if (!_keepLog) std::filesystem::remove(_logPath, ignored);
  }

  bool WaitExit(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(_pid, nullptr, WNOHANG) == _pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  pid_t _pid = -1;
  int _stdin = -1;
  int _stdout = -1;
  std::string _logPath;
  bool _keepLog = false;
  std::string _rpc, _ws, _web, _admin;
};

}  // namespace vantry::testing
