// Talking to a CardDAV server (RFC 6352, with sync-collection of RFC 6578):
// what the sync engine needs from one address book collection, behind an
// interface so that the engine is tested against a fake and used against a
// real server alike.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantry::sync {

// How to reach the server. The password is never logged or stored here.
struct HttpOptions {
  std::string user;
  std::string password;
  std::string ca_file;  // a private CA's certificates (PEM); empty: the system's store
  long timeout_seconds = 60;
  // Called now and then while a request is under way (and once before each),
  // so that a window can keep its progress moving; `requests` counts them.
  std::function<void(int requests)> on_progress;
};

// One member of the collection. `vcard` is empty when only the ETag was asked.
struct RemoteCard {
  std::string href;  // as the server gives it (an absolute path)
  std::string etag;  // opaque, quotes included; empty when the server gave none
  std::string vcard;
};

// What changed on the server since a sync token.
struct Delta {
  std::vector<RemoteCard> changed;   // href and ETag only
  std::vector<std::string> removed;  // hrefs
  std::string token;                 // the new token; empty when the server has none
  bool complete = false;             // the whole collection (an empty token or no sync support)
};

enum class Status {
  kOk,
  kTokenInvalid,  // 403 with valid-sync-token: the caller reconciles once with an empty token
  kPrecondition,  // 412: the member changed on the server (or exists, for a new one)
  kNotFound,      // 404
  kAuth,          // 401 / 403 other than a token
  kFailed,        // unreachable, 5xx, a broken answer, a cut connection: error() says which
};

struct PutResult {
  Status status = Status::kFailed;
  std::string etag;  // empty when the server returned none: fetch it on the next sync
};

// A collection found by discovery.
struct Collection {
  std::string url;
  std::string name;  // displayname, may be empty
  bool sync_collection = false;  // supports the sync-collection REPORT
};

class Server {
 public:
  virtual ~Server() = default;
  // The collection's URL, as used for hrefs that the engine makes.
  virtual const std::string& url() const = 0;
  // Members changed and removed since `token` (empty: everything, as a
  // complete listing). Follows 507 truncation until the server is done.
  virtual Status Changes(const std::string& token, Delta& out) = 0;
  // The vCards of `hrefs` (addressbook-multiget in bounded batches); a member
  // gone meanwhile is left out.
  virtual Status Fetch(const std::vector<std::string>& hrefs, std::vector<RemoteCard>& out) = 0;
  // PUT: `etag` empty sends If-None-Match: * (a new member), else If-Match
  // (`etag` "*": the member exists, for a server without usable ETags).
  virtual PutResult Put(const std::string& href, const std::string& vcard, const std::string& etag) = 0;
  // DELETE with If-Match (`etag` empty: unconditional; "*": it exists).
  virtual Status Delete(const std::string& href, const std::string& etag) = 0;
  // Why the last call failed, in words for the user (never the password).
  virtual const std::string& error() const = 0;
  // HTTP requests made so far (for the summary and the benchmark).
  virtual int requests() const = 0;
};

// The address book collections reachable from `address` (a server, a
// principal or a collection URL): /.well-known/carddav, current-user-principal,
// addressbook-home-set. Empty with `error` set when none is found.
std::vector<Collection> Discover(const std::string& address, const HttpOptions& options, std::string* error);

// The collection at `url`, spoken to over HTTP(S).
std::unique_ptr<Server> OpenServer(const std::string& url, const HttpOptions& options);

}  // namespace vantry::sync
