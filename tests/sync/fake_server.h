// A CardDAV collection in memory, for testing the sync engine without a
// network: members by path with an ETag that changes on every write, a
// history of writes behind its sync tokens, and switches that make it fail a
// request, forget its tokens or answer a PUT without an ETag.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sync/carddav.h"

namespace vantry::testing {

class FakeServer : public sync::Server {
 public:
  explicit FakeServer(std::string url = "https://dav.example/books/alice/contacts/") : url_(std::move(url)) {}

  struct Member {
    std::string vcard;
    std::string etag;
    long version = 0;  // the write that made it as it is
  };

  // ---- switches ----
  // The request with this number (as requests() counts them) fails as a cut connection would.
  int fail_at = 0;
  // PUT answers without an ETag, as some servers do.
  bool no_etag_on_put = false;
  // Called with the number of each request before it is answered: another
  // client's write "meanwhile".
  std::function<void(int request)> before_request;
  // Every token given so far becomes invalid.
  void ForgetTokens() { ++epoch_; }

  // ---- another client's writes (no request counted) ----
  void Store(const std::string& name, const std::string& vcard) { StoreAt(Path(url_ + name), vcard); }
  void StoreAt(const std::string& path, const std::string& vcard) {
    Member& m = members_[path];
    m.vcard = vcard;
    m.etag = NewEtag();
    m.version = ++version_;
    removed_.erase(path);
  }
  void Remove(std::string path) {
    members_.erase(path);
    removed_[path] = ++version_;
  }

  const std::map<std::string, Member>& members() const { return members_; }
  std::map<std::string, Member>& members() { return members_; }
  // Requests by kind, for the tests that look at what was asked.
  std::map<std::string, int> calls;

  // ---- the server ----
  const std::string& url() const override { return url_; }
  const std::string& error() const override { return error_; }
  int requests() const override { return requests_; }

  sync::Status Changes(const std::string& token, sync::Delta& out) override {
    if (Request("changes")) return sync::Status::kFailed;
    out = sync::Delta();
    out.token = Token();
    if (token.empty()) {
      out.complete = true;
      for (const auto& [path, m] : members_) out.changed.push_back({path, m.etag, ""});
      return sync::Status::kOk;
    }
    const std::string prefix = "e" + std::to_string(epoch_) + "-v";
    if (token.rfind(prefix, 0) != 0) {
      error_ = "the sync token is no longer valid";
      return sync::Status::kTokenInvalid;
    }
    const long since = std::stol(token.substr(prefix.size()));
    for (const auto& [path, m] : members_)
      if (m.version > since) out.changed.push_back({path, m.etag, ""});
    for (const auto& [path, version] : removed_)
      if (version > since) out.removed.push_back(path);
    return sync::Status::kOk;
  }

  sync::Status Fetch(const std::vector<std::string>& hrefs, std::vector<sync::RemoteCard>& out) override {
    if (Request("fetch")) return sync::Status::kFailed;
    for (const std::string& href : hrefs) {
      const auto m = members_.find(Path(href));
      if (m != members_.end()) out.push_back({m->first, m->second.etag, m->second.vcard});
    }
    return sync::Status::kOk;
  }

  sync::PutResult Put(const std::string& href, const std::string& vcard, const std::string& etag) override {
    if (Request("put")) return {sync::Status::kFailed, ""};
    const std::string path = Path(href);
    const auto m = members_.find(path);
    // If-None-Match: * (new), If-Match: * (exists), or If-Match with an ETag.
    if (etag.empty() ? m != members_.end() : m == members_.end() || (etag != "*" && m->second.etag != etag))
      return {sync::Status::kPrecondition, ""};
    Member& member = members_[path];
    member.vcard = vcard;
    member.etag = NewEtag();
    member.version = ++version_;
    removed_.erase(path);
    return {sync::Status::kOk, no_etag_on_put ? std::string() : member.etag};
  }

  sync::Status Delete(const std::string& href, const std::string& etag) override {
    if (Request("delete")) return sync::Status::kFailed;
    const std::string path = Path(href);
    const auto m = members_.find(path);
    if (m == members_.end()) return sync::Status::kNotFound;
    if (!etag.empty() && etag != "*" && m->second.etag != etag) return sync::Status::kPrecondition;
    Remove(path);
    return sync::Status::kOk;
  }

  // A member's path: the hrefs the engine makes are whole URLs, the server's are paths.
  static std::string Path(const std::string& href) {
    const std::size_t scheme = href.find("://");
    if (scheme == std::string::npos) return href;
    const std::size_t path = href.find('/', scheme + 3);
    return path == std::string::npos ? "/" : href.substr(path);
  }

 private:
  // Counts a request; true when it is the one that fails.
  bool Request(const char* kind) {
    ++requests_;
    ++calls[kind];
    if (before_request) before_request(requests_);
    if (requests_ != fail_at) {
      error_.clear();
      return false;
    }
    error_ = "the connection to dav.example was reset";
    return true;
  }
  std::string Token() const { return "e" + std::to_string(epoch_) + "-v" + std::to_string(version_); }
  std::string NewEtag() { return "\"etag-" + std::to_string(++etags_) + "\""; }

  std::string url_;
  std::string error_;
  int requests_ = 0;
  long version_ = 0;
  int epoch_ = 0;
  int etags_ = 0;
  std::map<std::string, Member> members_;
  std::map<std::string, long> removed_;
};

}  // namespace vantry::testing
