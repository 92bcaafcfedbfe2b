// A small HTTP client over libcurl for the CardDAV code: one request at a
// time, the answer kept whole in memory, failures told in words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sync/carddav.h"

namespace vantry::sync {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // name, value
  std::string body;
  int depth = -1;  // the Depth header: 0, 1, or -1 for none
};

struct HttpResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  // The value of the first header named `name` (any case); empty when absent.
  std::string Header(std::string_view name) const;
};

class HttpClient {
 public:
  // Answers larger than this are refused: an address book's listing stays
  // far below it, and a runaway server cannot fill the memory.
  static constexpr std::size_t kMaxBody = std::size_t{64} << 20;

  explicit HttpClient(HttpOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends `request` and fills `response` with whatever status the server
  // gave. False, with error(), when no whole answer came: the server could
  // not be reached, the connection was cut, the time ran out, the
  // certificate was not trusted or the answer was too big. Redirects are
  // not followed here.
  bool Send(const HttpRequest& request, HttpResponse& response);

  const std::string& error() const { return error_; }
  int requests() const { return requests_; }
  // Tells the caller's progress function that the request goes on.
  void ReportProgress() const {
    if (options_.on_progress) options_.on_progress(requests_);
  }

 private:
  HttpOptions options_;
  void* curl_ = nullptr;
  std::string error_;
  int requests_ = 0;
};

// `url` without any user name or password written into it, for messages.
std::string UrlForMessages(const std::string& url);

}  // namespace vantry::sync
