#include "sync/carddav.h"

#include <cctype>
#include <map>
#include <set>

#include "sync/dav.h"
#include "sync/http.h"

namespace vantry::sync {

namespace {

constexpr int kMaxRedirects = 5;
// Hrefs per addressbook-multiget: small enough for any server's request
// limit, large enough that a big book needs few round trips.
constexpr std::size_t kFetchBatch = 100;
// A server that keeps answering 507 with new tokens is given up on after
// this many rounds.
constexpr int kMaxSyncRounds = 1000;

const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether the password given for `from` may go to `to`: the same origin, or
// over https a sibling host under the same parent domain
// ("contacts.example.com" and "p42-contacts.example.com"), as hosted
// services spread accounts over hosts. The parent must be a name somebody
// owns, not a shared suffix such as "co.uk" or "com.au": its own first label
// is longer than the three letters those suffixes use. Never another site.
bool PasswordMayGo(const std::string& from, const std::string& to) {
  std::string a, b, ignored;
  if (!dav::SplitUrl(from, a, ignored) || !dav::SplitUrl(to, b, ignored)) return false;
  if (a == b) return true;
  if (!a.starts_with("https://") || !b.starts_with("https://")) return false;
  // The parent domain of an origin's host, or empty for an address by
  // number, a host with a port other than https's, or a name too short to
  // have an owned parent.
  auto parent = [](std::string host) {
    host = host.substr(8);
    if (host.find_first_of(":[]") != std::string::npos) return std::string();
    for (char& ch : host) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (host.find_first_not_of("0123456789.") == std::string::npos) return std::string();
    const auto dot = host.find('.');
    if (dot == std::string::npos) return std::string();
    std::string rest = host.substr(dot + 1);
    const auto next = rest.find('.');
    if (next == std::string::npos || next <= 3) return std::string();
    return rest;
  };
  const std::string pa = parent(a), pb = parent(b);
  return !pa.empty() && pa == pb;
}

// Sends `request`, following redirects here rather than in libcurl so that a
// PROPFIND or REPORT stays one (libcurl turns some into GET). An https
// address is never followed to plain http. `final_url` is where the answer
// came from.
bool SendFollowing(HttpClient& http, HttpRequest request, HttpResponse& response,
                   std::string& final_url, std::string& error) {
  for (int hop = 0;; ++hop) {
    if (!http.Send(request, response)) {
      error = http.error();
      return false;
    }
    final_url = request.url;
    if (!IsRedirect(response.status)) return true;
    const std::string location = response.Header("location");
    if (location.empty()) return true;
    if (hop == kMaxRedirects) {
      error = "The server redirected " + UrlForMessages(request.url) + " too many times.";
      return false;
    }
    std::string next = dav::Resolve(request.url, location);
    if (next.empty()) {
      error = "The server redirected to an address that is not http or https.";
      return false;
    }
    if (request.url.starts_with("https:") && next.starts_with("http:")) {
      error = "The server redirected from a secure address to an insecure one (" +
              UrlForMessages(next) + "); it was not followed.";
      return false;
    }
    if (!PasswordMayGo(request.url, next)) {
      error = "The server sent Vantry on to another server (" + UrlForMessages(next) +
              "); the password is not sent there.";
      return false;
    }
    request.url = next;
  }
}

std::string StatusInWords(long status, const std::string& what, const std::string& url) {
  return "The server answered " + what + " on " + UrlForMessages(url) + " with HTTP status " +
         std::to_string(status) + ".";
}

std::string AuthInWords(long status, const std::string& url) {
  if (status == 401) return "The server did not accept the user name and password (HTTP 401).";
  return "The server refused access to " + UrlForMessages(url) + " (HTTP 403).";
}

// address-data comes through XML, which turns every CRLF into LF; vCard
// lines end in CRLF again, as a plain GET would give them.
std::string WithCrlf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

bool SamePath(const std::string& a, const std::string& b) {
  auto strip = [](const std::string& path) {
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
  };
  return strip(a) == strip(b);
}

// A weak ETag cannot make If-Match safe, so it counts as none.
std::string StrongEtag(const std::string& etag) { return etag.starts_with("W/") ? std::string() : etag; }

class DavServer : public Server {
 public:
  DavServer(const std::string& url, const HttpOptions& options) : http_(options) {
    std::string origin, path;
    if (dav::SplitUrl(url, origin, path)) {
      path = dav::PathOf(url);
      if (path.back() != '/') path += '/';
      url_ = origin + path;
      path_ = path;
    } else {
      url_ = url;
    }
  }

  const std::string& url() const override { return url_; }
  const std::string& error() const override { return error_; }
  int requests() const override { return http_.requests(); }

  Status Changes(const std::string& token, Delta& out) override {
    out = Delta{};
    error_.clear();
    if (path_.empty()) return Fail("The address " + UrlForMessages(url_) + " is not an http or https address.");
    // Merged across 507 rounds: a later round's word on a member wins.
    std::vector<RemoteCard> changed;
    std::map<std::string, std::size_t> changed_at;
    std::set<std::string> removed;
    std::string current = token;
    for (int round = 0;; ++round) {
      if (round == kMaxSyncRounds)
        return Fail("The server kept cutting its list of changes short; the sync was given up.");
      HttpRequest request{"REPORT", url_, {}, SyncCollectionBody(current), 1};
      HttpResponse response;
      std::string final_url;
      if (!SendFollowing(http_, request, response, final_url, error_)) return Status::kFailed;
      if (response.status != 207) {
        if (response.status == 403 && dav::IsDavError(response.body, "valid-sync-token")) {
          error_ = "The server no longer knows the sync token; the address book is compared in full.";
          return Status::kTokenInvalid;
        }
        if (IsUnsupportedReport(response)) return Listing(out, "");
        return FromStatus(response.status, "the list of changes", url_);
      }
      dav::Multistatus answer;
      std::string why;
      if (!dav::ParseMultistatus(response.body, final_url, answer, &why)) return Fail(why);
      for (auto& member : answer.responses) {
        if (IsSelf(member.href)) continue;
        if (member.status == 404) {
          if (auto at = changed_at.find(member.href); at != changed_at.end()) {
            changed[at->second].href.clear();  // dropped below
            changed_at.erase(at);
          }
          removed.insert(member.href);
          continue;
        }
        if (member.status != 0 && (member.status < 200 || member.status >= 300)) continue;
        if (member.collection) continue;
        removed.erase(member.href);
        RemoteCard card{member.href, member.has_etag ? member.etag : std::string(), {}};
        if (auto at = changed_at.find(member.href); at != changed_at.end()) {
          changed[at->second] = card;
        } else {
          changed_at[member.href] = changed.size();
          changed.push_back(card);
        }
      }
      if (!answer.truncated) {
        current = answer.sync_token;
        break;
      }
      if (answer.sync_token.empty() || answer.sync_token == current)
        return Fail("The server cut its list of changes short without a new sync token to go on from.");
      current = answer.sync_token;
    }
    for (auto& card : changed)
      if (!card.href.empty()) out.changed.push_back(std::move(card));
    out.removed.assign(removed.begin(), removed.end());
    out.token = current;
    out.complete = token.empty();
    if (token.empty() && out.changed.empty()) {
      // Some servers answer a first sync with the collection alone; a plain
      // listing tells an empty address book from such an answer.
      Delta listed;
      // When the listing fails the report's answer stands.
      if (Listing(listed, current) == Status::kOk && !listed.changed.empty()) out = std::move(listed);
      error_.clear();
    }
    return Status::kOk;
  }

  Status Fetch(const std::vector<std::string>& hrefs, std::vector<RemoteCard>& out) override {
    out.clear();
    error_.clear();
    if (path_.empty()) return Fail("The address " + UrlForMessages(url_) + " is not an http or https address.");
    for (std::size_t first = 0; first < hrefs.size(); first += kFetchBatch) {
      std::string body = std::string(kXmlHead) +
                         "<C:addressbook-multiget xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                         "<prop><getetag/><C:address-data/></prop>";
      const std::size_t last = std::min(hrefs.size(), first + kFetchBatch);
      for (std::size_t i = first; i < last; ++i) {
        const std::string path = dav::PathOf(MemberUrl(hrefs[i]));
        if (path.empty()) return Fail("The member address " + UrlForMessages(hrefs[i]) + " is not on the address book's server.");
        body += "<href>" + dav::XmlEscape(path) + "</href>";
      }
      body += "</C:addressbook-multiget>";
      HttpRequest request{"REPORT", url_, {}, std::move(body), -1};
      HttpResponse response;
      std::string final_url;
      if (!SendFollowing(http_, request, response, final_url, error_)) return Status::kFailed;
      if (response.status != 207) return FromStatus(response.status, "the request for cards", url_);
      dav::Multistatus answer;
      std::string why;
      if (!dav::ParseMultistatus(response.body, final_url, answer, &why)) return Fail(why);
      for (auto& member : answer.responses) {
        // Gone meanwhile (a 404 response or a 404 propstat): left out.
        if (member.status != 0 && member.status != 200) continue;
        if (!member.has_address_data) continue;
        out.push_back({member.href, member.has_etag ? member.etag : std::string(),
                       WithCrlf(member.address_data)});
      }
    }
    return Status::kOk;
  }

  PutResult Put(const std::string& href, const std::string& vcard, const std::string& etag) override {
    error_.clear();
    PutResult result;
    const std::string target = MemberUrl(href);
    if (target.empty()) {
      result.status = Fail("The member address " + UrlForMessages(href) + " is not on the address book's server.");
      return result;
    }
    HttpRequest request{"PUT", target, {}, vcard, -1};
    request.headers.emplace_back("Content-Type", "text/vcard; charset=utf-8");
    if (etag.empty())
      request.headers.emplace_back("If-None-Match", "*");
    else
      request.headers.emplace_back("If-Match", etag);
    HttpResponse response;
    if (!http_.Send(request, response)) {
      result.status = Fail(http_.error());
      return result;
    }
    if (response.status >= 200 && response.status < 300) {
      result.status = Status::kOk;
      result.etag = StrongEtag(response.Header("etag"));
      return result;
    }
    result.status = FromStatus(response.status, "PUT", target);
    return result;
  }

  Status Delete(const std::string& href, const std::string& etag) override {
    error_.clear();
    const std::string target = MemberUrl(href);
    if (target.empty()) return Fail("The member address " + UrlForMessages(href) + " is not on the address book's server.");
    HttpRequest request{"DELETE", target, {}, {}, -1};
    if (!etag.empty()) request.headers.emplace_back("If-Match", etag);
    HttpResponse response;
    if (!http_.Send(request, response)) return Fail(http_.error());
    if (response.status >= 200 && response.status < 300) return Status::kOk;
    return FromStatus(response.status, "DELETE", target);
  }

 private:
  Status Fail(std::string message) {
    error_ = std::move(message);
    return Status::kFailed;
  }

  Status FromStatus(long status, const std::string& what, const std::string& url) {
    if (status == 401 || status == 403) {
      error_ = AuthInWords(status, url);
      return Status::kAuth;
    }
    if (status == 404) {
      error_ = "The server has nothing at " + UrlForMessages(url) + " (HTTP 404).";
      return Status::kNotFound;
    }
    if (status == 412) {
      error_ = "The card at " + UrlForMessages(url) + " was changed on the server meanwhile (HTTP 412).";
      return Status::kPrecondition;
    }
    return Fail(StatusInWords(status, what, url));
  }

  bool IsSelf(const std::string& href) const { return SamePath(href, path_); }

  // The URL of a member; empty for one that is not on this collection's
  // server, where the password must not go.
  std::string MemberUrl(const std::string& href) const {
    const std::string url = dav::Resolve(url_, href);
    std::string origin, ignored, own;
    if (url.empty() || !dav::SplitUrl(url, origin, ignored) || !dav::SplitUrl(url_, own, ignored)) return {};
    return origin == own ? url : std::string();
  }

  // A server without the sync report says so in one of these ways.
  static bool IsUnsupportedReport(const HttpResponse& response) {
    const long s = response.status;
    if (s == 400 || s == 405 || s == 415 || s == 501) return true;
    return (s == 403 || s == 409) && dav::IsDavError(response.body, "supported-report");
  }

  static std::string SyncCollectionBody(const std::string& token) {
    return std::string(kXmlHead) + "<sync-collection xmlns=\"DAV:\"><sync-token>" + dav::XmlEscape(token) +
           "</sync-token><sync-level>1</sync-level><prop><getetag/></prop></sync-collection>";
  }

  // Every member with its ETag from a PROPFIND, as a complete listing.
  Status Listing(Delta& out, const std::string& token) {
    out = Delta{};
    HttpRequest request{"PROPFIND", url_, {},
                        std::string(kXmlHead) +
                            "<propfind xmlns=\"DAV:\"><prop><getetag/><resourcetype/></prop></propfind>",
                        1};
    HttpResponse response;
    std::string final_url;
    if (!SendFollowing(http_, request, response, final_url, error_)) return Status::kFailed;
    if (response.status != 207) return FromStatus(response.status, "the listing", url_);
    dav::Multistatus answer;
    std::string why;
    if (!dav::ParseMultistatus(response.body, final_url, answer, &why)) return Fail(why);
    for (auto& member : answer.responses) {
      if (IsSelf(member.href) || member.collection) continue;
      if (member.status != 0 && member.status != 200) continue;
      if (!member.found) continue;
      out.changed.push_back({member.href, member.has_etag ? member.etag : std::string(), {}});
    }
    out.token = token;
    out.complete = true;
    return Status::kOk;
  }

  HttpClient http_;
  std::string url_;
  std::string path_;  // empty when url_ is not usable
  std::string error_;
};

// --- Discovery ---

struct Finder {
  HttpClient http;
  std::string error;  // the first failure worth telling
  bool refused = false;  // the server refused the credentials: stop asking
  std::string first_url;  // the address discovery started from

  explicit Finder(const HttpOptions& options) : http(options) {}

  // PROPFIND with `props` at `url`; false when there was no multistatus.
  bool Propfind(const std::string& url, int depth, const std::string& props, dav::Multistatus& answer) {
    // A principal or home the server names elsewhere gets no password.
    if (first_url.empty()) first_url = url;
    else if (!PasswordMayGo(first_url, url))
      return Note("The server named an address on another server (" + UrlForMessages(url) +
                  "); the password is not sent there.");
    HttpRequest request{"PROPFIND", url, {},
                        std::string(kXmlHead) +
                            "<propfind xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><prop>" +
                            props + "</prop></propfind>",
                        depth};
    HttpResponse response;
    std::string final_url, why;
    if (!SendFollowing(http, request, response, final_url, why)) return Note(why);
    if (response.status == 401 || response.status == 403) {
      refused = true;
      error = AuthInWords(response.status, final_url);
      return false;
    }
    if (response.status != 207) return Note(StatusInWords(response.status, "PROPFIND", final_url));
    if (!dav::ParseMultistatus(response.body, final_url, answer, &why)) return Note(why);
    return true;
  }

  bool Note(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  static const dav::Response* Find(const dav::Multistatus& answer, const std::string& url) {
    const std::string path = dav::PathOf(url);
    for (const auto& response : answer.responses)
      if (SamePath(response.href, path)) return &response;
    return answer.responses.size() == 1 ? &answer.responses.front() : nullptr;
  }

  // The address books among `home` and its members.
  void Collections(const std::string& home, std::vector<Collection>& out) {
    dav::Multistatus answer;
    if (!Propfind(home, 1, "<resourcetype/><displayname/><supported-report-set/>", answer)) return;
    for (const auto& response : answer.responses) {
      if (!response.addressbook) continue;
      std::string url = dav::Resolve(home, response.href);
      if (!url.empty() && url.back() != '/') url += '/';
      bool known = false;
      for (const auto& collection : out) known = known || collection.url == url;
      if (!known) out.push_back({url, response.displayname, response.sync_collection});
    }
  }

  // Everything found starting from `start`: a collection, a principal, a
  // home or a server root.
  std::vector<Collection> From(const std::string& start) {
    std::vector<Collection> out;
    if (first_url.empty()) first_url = start;
    HttpRequest request{"PROPFIND", start, {},
                        std::string(kXmlHead) +
                            "<propfind xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><prop>"
                            "<resourcetype/><displayname/><supported-report-set/><current-user-principal/>"
                            "<C:addressbook-home-set/></prop></propfind>",
                        0};
    HttpResponse response;
    std::string here, why;
    if (!SendFollowing(http, request, response, here, why)) {
      Note(why);
      return out;
    }
    if (response.status == 401 || response.status == 403) {
      refused = true;
      error = AuthInWords(response.status, here);
      return out;
    }
    if (response.status != 207) {
      Note(StatusInWords(response.status, "PROPFIND", here));
      return out;
    }
    dav::Multistatus answer;
    if (!dav::ParseMultistatus(response.body, here, answer, &why)) {
      Note(why);
      return out;
    }
    const dav::Response* self = Find(answer, here);
    if (!self) {
      Note("The server's answer for " + UrlForMessages(here) + " did not describe it.");
      return out;
    }
    if (self->addressbook) {
      std::string url = dav::Resolve(here, self->href);
      if (url.back() != '/') url += '/';
      out.push_back({url, self->displayname, self->sync_collection});
      return out;
    }
    std::vector<std::string> homes = self->homes;
    for (const auto& principal : self->principals) {
      if (!homes.empty() || refused) break;
      dav::Multistatus about;
      if (!Propfind(principal, 0, "<C:addressbook-home-set/>", about)) continue;
      if (const dav::Response* found = Find(about, principal)) homes = found->homes;
    }
    // An address given as the home itself lists its address books directly.
    if (homes.empty() && self->collection) homes.push_back(here);
    for (const auto& home : homes) {
      if (refused) break;
      Collections(home, out);
    }
    return out;
  }
};

}  // namespace

std::vector<Collection> Discover(const std::string& address, const HttpOptions& options, std::string* error) {
  std::string url = address;
  if (url.find("://") == std::string::npos) url = "https://" + url;
  std::string origin, path;
  if (!dav::SplitUrl(url, origin, path)) {
    if (error) *error = "The address " + UrlForMessages(address) + " is not an http or https address.";
    return {};
  }
  // A bare server goes through the well-known address first; an address
  // with a path is asked itself first.
  std::vector<std::string> starts;
  const std::string well_known = origin + "/.well-known/carddav";
  if (path == "/") {
    starts = {well_known, origin + "/"};
  } else {
    starts = {url, well_known};
  }
  Finder finder(options);
  for (const auto& start : starts) {
    std::vector<Collection> found = finder.From(start);
    if (!found.empty()) {
      if (error) error->clear();
      return found;
    }
    if (finder.refused) break;
  }
  if (error) {
    *error = "No address book was found at " + UrlForMessages(address) + ".";
    if (!finder.error.empty()) *error += " " + finder.error;
  }
  return {};
}

std::unique_ptr<Server> OpenServer(const std::string& url, const HttpOptions& options) {
  return std::make_unique<DavServer>(url, options);
}

}  // namespace vantry::sync
