/*
 * Wraps one reused libcurl easy handle so the CardDAV code can send a request and get the whole
 * answer back in an HttpResponse. Send resets the handle, sets its options and hooks OnBody and
 * OnHeader to a Transfer on its own stack that points at the caller's response; when the options
 * carry a progress function, OnProgress calls back through the client. After the transfer Send
 * unhooks pointers into its frame and turns a refused size or a libcurl failure into a message via
 * Explain, with the password blanked out. Global libcurl setup runs once per process, when the
 * first client is built.
 */
#include "sync/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace vantry::sync {

namespace {

// ASCII lower case via tolower on unsigned char; header names are stored and looked up in this
// form.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// libcurl's header lines end in CRLF, so the end also drops CR and LF, while the start only needs
// spaces and tabs.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Shared by OnBody and OnHeader through libcurl's user pointer; too_big tells Send why the
// transfer stopped.
struct Transfer {
  HttpResponse* response = nullptr;
  bool too_big = false;
};

// `client` is the HttpClient that Send registered; returning non-zero would abort the transfer.
int OnProgress(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  static_cast<const HttpClient*>(client)->ReportProgress();
  return 0;  // go on
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Checked before appending, so the body never exceeds kMaxBody. Returning fewer bytes than given
  // makes libcurl end with a write error, which Send reports as the size refusal because it looks
  // at too_big first.
  if (transfer->response->body.size() + bytes > HttpClient::kMaxBody) {
    transfer->too_big = true;
    return 0;  // stops the transfer
  }
  transfer->response->body.append(data, bytes);
  return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) {
    // A new status line (after a 100 Continue): only the last answer counts.
    transfer->response->headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    // At most 200 headers are kept and the rest are dropped without stopping the transfer; lines
    // without a colon, such as the blank line ending the block, are skipped.
    if (transfer->response->headers.size() < 200)
      transfer->response->headers.emplace_back(Lower(Trim(line.substr(0, colon))),
                                               std::string(Trim(line.substr(colon + 1))));
  }
  return bytes;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string HostOf(const std::string& url) {
  std::string_view rest = url;
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  return std::string(rest);
}

// The failure in words a user can act on; curl's own text follows in brackets.
std::string Explain(CURLcode code, const std::string& url, const char* detail) {
  const std::string host = HostOf(url);
  std::string what;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      what = "The server name " + host + " could not be found";
      break;
    case CURLE_COULDNT_CONNECT:
      what = "The server " + host + " could not be reached";
      break;
    case CURLE_OPERATION_TIMEDOUT:
      what = "The server " + host + " did not answer in time";
      break;
    // On older libcurl CURLE_SSL_CACERT is a code of its own; newer versions give it the same
    // value as CURLE_PEER_FAILED_VERIFICATION, where a second case label would not compile.
    case CURLE_PEER_FAILED_VERIFICATION:
#if LIBCURL_VERSION_NUM < 0x073e00
    case CURLE_SSL_CACERT:
#endif
    case CURLE_SSL_CACERT_BADFILE:
      what = "The certificate of " + host + " is not trusted";
      break;
    case CURLE_SSL_CONNECT_ERROR:
      what = "No secure connection could be made to " + host;
      break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      what = "The connection to " + host + " was cut before the whole answer came";
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      what = "The address " + UrlForMessages(url) + " is not an http or https address";
      break;
    default:
      what = "The request to " + host + " failed";
      break;
  }
  // curl's error buffer is more specific than the generic text for the code, so it wins when
  // filled.
  std::string why = detail && *detail ? detail : curl_easy_strerror(code);
  return what + " (" + why + ").";
}

}  // namespace

// Linear search with `name` lowered to match the stored names; the first match wins.
std::string HttpResponse::Header(std::string_view name) const {
  const std::string wanted = Lower(name);
  for (const auto& [key, value] : headers)
    if (key == wanted) return value;
  return {};
}

std::string UrlForMessages(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const auto authority_end = url.find_first_of("/?#", scheme + 3);
  const auto at = url.rfind('@', authority_end == std::string::npos ? url.size() : authority_end);
  if (at == std::string::npos || at < scheme + 3) return url;
  return url.substr(0, scheme + 3) + url.substr(at + 1);
}

// curl_ stays null if libcurl cannot make a handle; Send then fails with a message.
HttpClient::HttpClient(HttpOptions options) : options_(std::move(options)) {
  InitCurlOnce();
  curl_ = curl_easy_init();
}

HttpClient::~HttpClient() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

// Every call counts in requests_, even one that fails at once; that count is what the progress
// function receives.
bool HttpClient::Send(const HttpRequest& request, HttpResponse& response) {
  response = HttpResponse{};
  error_.clear();
  ++requests_;
  CURL* curl = static_cast<CURL*>(curl_);
  if (!curl) {
    error_ = "The HTTP library could not be started.";
    return false;
  }
  // Reset keeps the open connections, so the next request to the same
  // server reuses them.
  curl_easy_reset(curl);

  // libcurl writes its detailed error here; zeroed so that an untouched buffer reads as no detail.
  char detail[CURL_ERROR_SIZE] = {};
  Transfer transfer{&response, false};
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect comes back as its 3xx status in `response` for the caller to handle.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // libcurl then uses no signals for timeouts, which matters when more than one thread runs.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // An empty string asks for every encoding libcurl supports and has the body decoded before
  // OnBody sees it.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  // Certificates are always checked; a private CA is added, never the check dropped.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options_.ca_file.c_str());
  // A timeout of zero or less means 60 seconds, used both for connecting and for the stall limit
  // below.
  const long timeout = options_.timeout_seconds > 0 ? options_.timeout_seconds : 60;
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
  // A server that stops sending for the whole timeout is given up on; a slow
  // but steady large answer is not.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
  if (!options_.user.empty() || !options_.password.empty()) {
    // Basic authentication is set up only when a user name or password is given; otherwise no
    // credentials are sent.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, options_.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, options_.password.c_str());
  }
  if (options_.on_progress) {
    // Called once before the transfer with the new request count, then through OnProgress while it
    // runs.
    options_.on_progress(requests_);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  } else {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);

  if (request.method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    // NOBODY makes the request a HEAD and expects no body.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // PUT always gets a body with an explicit length, even an empty one; libcurl reads
    // request.body in place, so `request` must stay alive through curl_easy_perform.
    if (!request.body.empty() || request.method == "PUT") {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
  }

  curl_slist* headers = nullptr;
  bool has_type = false;
  for (const auto& [name, value] : request.headers) {
    // Compared in lower case, so a caller's own Content-Type in any spelling suppresses the
    // default below.
    if (Lower(name) == "content-type") has_type = true;
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  if (!request.body.empty() && !has_type)
    headers = curl_slist_append(headers, "Content-Type: application/xml; charset=utf-8");
  // A negative depth sends no Depth header.
  if (request.depth >= 0)
    headers = curl_slist_append(headers, ("Depth: " + std::to_string(request.depth)).c_str());
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  // Blocks until the answer is whole or fails; the callbacks run on this thread meanwhile.
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  // The status stays 0 when no answer line came.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  // The error buffer and callbacks point into this frame: unhook them.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

  if (transfer.too_big) {
    // kMaxBody >> 20 is the limit in MB.
    error_ = "The answer of " + HostOf(request.url) + " was larger than " +
             std::to_string(kMaxBody >> 20) + " MB and was refused.";
    return false;
  }
  if (code != CURLE_OK) {
    error_ = Explain(code, request.url, detail);
    // libcurl does not echo passwords, but a message must never carry one.
    if (options_.password.size() >= 4) {
      for (auto at = error_.find(options_.password); at != std::string::npos;
           at = error_.find(options_.password))
        error_.replace(at, options_.password.size(), "***");
    }
    return false;
  }
  return true;
}

}  // namespace vantry::sync
