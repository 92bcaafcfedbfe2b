// Small servers on 127.0.0.1 for the sync tests, each on a thread of its
// own: one answering from a script (canned DAV answers), one passing a
// connection through to another port and cutting the answer short.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantry::testing {

inline sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// Accepts on a free port and hands each connection to `serve` until stopped.
class Listener {
 public:
  explicit Listener(std::function<void(int)> serve) : serve_(std::move(serve)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] { Loop(); });
  }
  ~Listener() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void Loop() {
    while (!stop_) {
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      serve_(client);
      ::close(client);
    }
  }

  std::function<void(int)> serve_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct CannedRequest {
  std::string method;
  std::string path;
  std::string head;  // the request line and headers as sent
  std::string body;
};

struct CannedAnswer {
  CannedAnswer(int status, std::string body, std::string headers = {})
      : status(status), body(std::move(body)), headers(std::move(headers)) {}
  int status;
  std::string body;
  std::string headers;  // extra header lines, each ending in "\r\n"
};

// Answers every request with what `script` makes of it, one request per
// connection, and keeps the requests for the test to look at.
class CannedServer {
 public:
  using Script = std::function<CannedAnswer(const CannedRequest&)>;
  explicit CannedServer(Script script)
      : script_(std::move(script)), listener_([this](int fd) { Serve(fd); }) {}

  std::string url(const std::string& path = "/") const { return listener_.url(path); }
  std::vector<CannedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Serve(int fd) {
    std::string data;
    char buffer[8192];
    std::size_t head_end = std::string::npos;
    std::size_t length = 0;
    while (true) {
      if (head_end == std::string::npos) {
        head_end = data.find("\r\n\r\n");
        if (head_end != std::string::npos) {
          std::string lower = data.substr(0, head_end);
          for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          if (auto at = lower.find("\r\ncontent-length:"); at != std::string::npos)
            length = std::stoul(lower.substr(at + 17));
        }
      }
      if (head_end != std::string::npos && data.size() >= head_end + 4 + length) break;
      pollfd waiting{fd, POLLIN, 0};
      if (::poll(&waiting, 1, 5000) <= 0) return;
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      data.append(buffer, static_cast<std::size_t>(got));
    }
    CannedRequest request;
    request.head = data.substr(0, head_end);
    request.body = data.substr(head_end + 4, length);
    const auto space = request.head.find(' ');
    request.method = request.head.substr(0, space);
    request.path = request.head.substr(space + 1, request.head.find(' ', space + 1) - space - 1);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    const CannedAnswer answer = script_(request);
    const std::string bytes = "HTTP/1.1 " + std::to_string(answer.status) + " Canned\r\n" +
                              "Content-Type: application/xml; charset=utf-8\r\n" + answer.headers +
                              "Content-Length: " + std::to_string(answer.body.size()) +
                              "\r\nConnection: close\r\n\r\n" + answer.body;
    SendAll(fd, bytes);
  }

  static void SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  Script script_;
  mutable std::mutex mutex_;
  std::vector<CannedRequest> requests_;
  Listener listener_;  // last: its thread starts once the rest is ready
};

// Passes each connection through to `target_port`, but closes it after
// `answer_bytes` bytes of the answer, as a broken network would.
class CuttingProxy {
 public:
  CuttingProxy(int target_port, std::size_t answer_bytes)
      : target_port_(target_port), answer_bytes_(answer_bytes), listener_([this](int fd) { Serve(fd); }) {}

  std::string url(const std::string& path = "/") const { return listener_.url(path); }

 private:
  void Serve(int client) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(target_port_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(server);
      return;
    }
    std::size_t passed = 0;
    char buffer[4096];
    while (passed < answer_bytes_) {
      pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(both, 2, 5000) <= 0) break;
      if (both[0].revents & (POLLIN | POLLHUP)) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        ::send(server, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
      }
      if (both[1].revents & (POLLIN | POLLHUP)) {
        const std::size_t room = std::min(sizeof buffer, answer_bytes_ - passed);
        const ssize_t got = ::recv(server, buffer, room, 0);
        if (got <= 0) break;
        ::send(client, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
        passed += static_cast<std::size_t>(got);
      }
    }
    ::close(server);  // the client's side is closed by the listener
  }

  int target_port_;
  std::size_t answer_bytes_;
  Listener listener_;
};

}  // namespace vantry::testing
