// What the CardDAV code reads out of a server's XML answers, and how it
// spells the addresses (hrefs) in them, kept apart from the requests so that
// both can be tested on canned text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantry::sync::dav {

// A URL split into "scheme://authority" and its path (at least "/"); the
// query and fragment are dropped. False when `url` is not http or https.
bool SplitUrl(std::string_view url, std::string& origin, std::string& path);

// A path in one spelling, so that hrefs the server writes differently
// ("%7e" and "~", "é" and "%C3%A9") compare equal: characters that may stand
// in a path as they are are decoded, everything else is percent-encoded in
// upper case, and an encoded "/" stays encoded.
std::string CanonicalPath(std::string_view path);

// `href` (an absolute URL, an absolute path or a path relative to `base`) as
// an absolute URL with a canonical path; empty when it cannot be made one.
std::string Resolve(const std::string& base, std::string_view href);

// The path of `url` in canonical spelling ("/" at least); empty when `url`
// is not one.
std::string PathOf(const std::string& url);

// `text` with &, <, > and quotes written as XML entities.
std::string XmlEscape(std::string_view text);

// One <response> of a multistatus, with what the CardDAV code asks about.
struct Response {
  std::string href;  // its absolute path, canonical
  int status = 0;    // the response's own status (removed members); 0 when it has propstats
  bool found = false;  // some property came back with a 2xx status
  bool has_etag = false;
  std::string etag;
  bool has_address_data = false;
  std::string address_data;
  bool collection = false;   // resourcetype holds DAV:collection
  bool addressbook = false;  // resourcetype holds the CardDAV addressbook
  std::string displayname;
  bool sync_collection = false;  // supported-report-set names sync-collection
  std::vector<std::string> principals;  // current-user-principal, as absolute URLs
  std::vector<std::string> homes;       // addressbook-home-set, as absolute URLs
};

struct Multistatus {
  std::vector<Response> responses;  // without the 507 marker
  std::string sync_token;
  bool truncated = false;  // the server stopped early (507): ask again with sync_token
};

// Largest number of <response> elements accepted in one answer.
inline constexpr std::size_t kMaxResponses = 500000;

// Reads a multistatus answer; `request_url` resolves relative hrefs. False
// with `error` set when the body is not well-formed XML, not a DAV
// multistatus, declares a document type, or is beyond the limits.
bool ParseMultistatus(std::string_view body, const std::string& request_url, Multistatus& out,
                      std::string* error);

// True when `body` is a DAV:error element naming the DAV: precondition
// `condition` (such as "valid-sync-token").
bool IsDavError(std::string_view body, std::string_view condition);

// The number in a status line such as "HTTP/1.1 404 Not Found"; 0 if none.
int StatusOfLine(std::string_view line);

}  // namespace vantry::sync::dav
