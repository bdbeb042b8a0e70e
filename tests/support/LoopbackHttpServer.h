/*
 * Serves canned answers over real sockets: an accept loop on one thread hands each connection to a
 * worker thread, which reads a request, runs the handler registered for its path and writes the
 * answer, then waits for the next request on the same socket. Handlers, workers and open sockets
 * are shared under one mutex, while the stop flag and the connection count are atomic. Destruction
 * ends the accept loop first and the workers after it.
 */
#pragma once
// LoopbackHttpServer: a small HTTP/1.1 server on 127.0.0.1 for tests, with one handler per path.
// Keeps connections alive, answers on its own thread, and counts the connections it accepted so tests
// can check reuse. Not for production: no TLS, no chunked request bodies.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantry::testing {

struct TestRequest {
  std::string method, path, body;
};
// The delay is slept after the handler has run and before closeWithoutAnswer is looked at, so the
// two together make a connection that hangs and then drops.
struct TestResponse {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  int delayMs = 0;
  bool closeWithoutAnswer = false;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<TestResponse(const TestRequest&)>;

  LoopbackHttpServer() {
    _listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(_listen, 16);
    // The port was left at 0 for bind, so the system picked a free one; it has to be read back for
    // Url.
    socklen_t len = sizeof addr;
    ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
    _thread = std::thread([this] { AcceptLoop(); });
  }
  ~LoopbackHttpServer() {
    _stop = true;
    ::shutdown(_listen, SHUT_RDWR);
    ::close(_listen);
    // Once the accept loop has ended no worker or socket can be added, so the sweep below misses
    // none.
    _thread.join();
    std::vector<std::thread> workers;
    {
      // Clients that keep connections alive (a process-wide HTTP client) would hold the workers forever.
      std::lock_guard lock(_mutex);
      // Shutdown wakes a worker blocked in recv but leaves the descriptor open, because the worker
      // closes it itself.
      for (int fd : _open) ::shutdown(fd, SHUT_RDWR);
      workers.swap(_workers);
    }
    // Joined without the mutex: each worker takes it on its way out, so holding it here would
    // deadlock.
    for (auto& t : workers) t.join();
  }

  void On(const std::string& path, Handler handler) {
    std::lock_guard lock(_mutex);
    _handlers[path] = std::move(handler);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
  int Connections() const { return _connections; }

 private:
  void AcceptLoop() {
    while (!_stop) {
      int fd = ::accept(_listen, nullptr, nullptr);
      if (fd < 0) return;
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ++_connections;
      std::lock_guard lock(_mutex);
      _open.insert(fd);
      _workers.emplace_back([this, fd] {
        Serve(fd);
        // Erasing and closing under one lock keeps the destructor from shutting down a number that
        // has already been closed and reused.
        std::lock_guard done(_mutex);
        _open.erase(fd);
        ::close(fd);
      });
    }
  }
  void Serve(int fd) {
    // Outlives a single request: bytes received beyond one body are the start of the next request.
    std::string buffer;
    char chunk[4096];
    for (;;) {
      auto headerEnd = buffer.find("\r\n\r\n");
      while (headerEnd == std::string::npos) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
          return;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        headerEnd = buffer.find("\r\n\r\n");
      }
      std::string head = buffer.substr(0, headerEnd);
      std::size_t length = 0;
      auto cl = head.find("Content-Length:");
      if (cl == std::string::npos) cl = head.find("content-length:");
      // 15 is the length of "Content-Length:", and stoul skips the space after it.
      if (cl != std::string::npos) length = std::stoul(head.substr(cl + 15));
      while (buffer.size() < headerEnd + 4 + length) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
          return;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
      }
      TestRequest req;
      // For "POST /rpc HTTP/1.1" the spaces are at 4 and 9, which gives the path "/rpc".
      auto sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
      req.method = head.substr(0, sp1);
      req.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
      req.body = buffer.substr(headerEnd + 4, length);
      buffer.erase(0, headerEnd + 4 + length);
      // Copied under the lock but run outside it, so a slow handler holds up no other connection
      // and may itself call On.
      Handler handler;
      {
        std::lock_guard lock(_mutex);
        auto it = _handlers.find(req.path);
        if (it != _handlers.end()) handler = it->second;
      }
      TestResponse res = handler ? handler(req) : TestResponse{404, "not found"};
      if (res.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(res.delayMs));
      if (res.closeWithoutAnswer) {
        return;
      }
      std::string out = "HTTP/1.1 " + std::to_string(res.status) + " X\r\nContent-Type: " + res.contentType +
                        "\r\nContent-Length: " + std::to_string(res.body.size()) + "\r\n\r\n" + res.body;
      if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) < 0) {
        return;
      }
    }
  }

  int _listen = -1;
  int _port = 0;
  std::atomic<bool> _stop{false};
  std::atomic<int> _connections{0};
  std::thread _thread;
  std::mutex _mutex;
  std::map<std::string, Handler> _handlers;
  std::vector<std::thread> _workers;
  std::set<int> _open;  // connections being served
};

}  // namespace vantry::testing
