// A real CardDAV server for the sync tests: Debian's radicale on 127.0.0.1,
// on a free port, with its own storage folder and one user, stopped (with
// everything it started) when the object goes.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sync/http.h"

namespace vantry::testing {

class Radicale {
 public:
  static constexpr const char* kUser = "alice";
  static constexpr const char* kPassword = "wonderland";

  Radicale() {
    dir_ = std::filesystem::temp_directory_path() / ("vantry_radicale_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "storage");
    std::ofstream(dir_ / "users") << kUser << ':' << kPassword << '\n';
    // A port taken by another program meanwhile makes radicale exit; a few
    // tries with fresh ports get past that.
    for (int attempt = 0; attempt < 5 && !running(); ++attempt) Start();
  }

  ~Radicale() {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  Radicale(const Radicale&) = delete;
  Radicale& operator=(const Radicale&) = delete;

  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  std::string root() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string log() const {
    std::ifstream in(dir_ / "log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  sync::HttpOptions options() const { return {kUser, kPassword, {}, 20, {}}; }
  // Where radicale keeps the collections (and their sync history).
  std::filesystem::path storage() const { return dir_ / "storage"; }
  // Stops the server and starts it again on the same port, as after a
  // reboot; false when it does not come back.
  bool Restart() {
    const int port = port_;
    Stop();
    Start(port);
    return running();
  }

  // Makes an address book collection under the user's home; its URL, or
  // empty when the server refused.
  std::string MakeAddressBook(const std::string& name, const std::string& display_name = "") {
    const std::string url = root() + kUser + "/" + name + "/";
    sync::HttpClient http(options());
    sync::HttpRequest request{
        "MKCOL", url, {},
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<mkcol xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><set><prop>"
        "<resourcetype><collection/><C:addressbook/></resourcetype>"
        "<displayname>" + (display_name.empty() ? name : display_name) + "</displayname>"
        "</prop></set></mkcol>",
        -1};
    sync::HttpResponse response;
    if (!http.Send(request, response) || response.status != 201) return {};
    return url;
  }

 private:
  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
    ::close(fd);
    return port;
  }

  bool Answers() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
  }

  void Start(int port = 0) {
    port_ = port ? port : FreePort();
    if (port_ == 0) return;
    const auto config = dir_ / "config";
    std::ofstream(config) << "[server]\nhosts = 127.0.0.1:" << port_ << "\n"
                          << "[auth]\ntype = htpasswd\nhtpasswd_filename = " << (dir_ / "users").string()
                          << "\nhtpasswd_encryption = plain\n"
                          << "# No pause after a wrong password: the tests make one on purpose.\n"
                          << "delay = 0\n"
                          << "[rights]\ntype = owner_only\n"
                          << "[storage]\nfilesystem_folder = " << (dir_ / "storage").string() << "\n"
                          << "[web]\ntype = none\n"
                          << "[logging]\nlevel = warning\n";
    const std::string config_path = config.string();
    const std::string log_path = (dir_ / "log").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (log >= 0) {
        ::dup2(log, 1);
        ::dup2(log, 2);
      }
      ::execlp("radicale", "radicale", "-C", config_path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid < 0) return;
    ::setpgid(pid, pid);  // both sides, so that the group exists before either goes on
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;  // it exited: the port was taken, or radicale is missing
        return;
      }
      if (Answers()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Stop();
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        ::kill(-pid_, SIGKILL);  // anything left in the group
        pid_ = 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  std::filesystem::path dir_;
  int port_ = 0;
  pid_t pid_ = 0;
};

// A test suite that shares one server: starting radicale takes a second.
class RadicaleSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { radicale_ = new Radicale(); }
  static void TearDownTestSuite() {
    delete radicale_;
    radicale_ = nullptr;
  }
  static inline Radicale* radicale_ = nullptr;
};

}  // namespace vantry::testing
