/*
 * Reads CardDAV servers' XML answers with libxml2 and puts the hrefs in them into one spelling so
 * they can be compared. ParseMultistatus parses the body through ParseXml, walks each
 * DAV:response, resolves its href against the request URL with Resolve and PathOf, and lets
 * ReadProp fill the properties of successful propstats; IsDavError reuses the same parser for
 * error bodies. Resolve and PathOf pass every path through CanonicalPath and then
 * RemoveDotSegments, in that order, so "%2E%2E" is first decoded to ".." and then removed like a
 * plain one. The only shared state is libxml2's one-time initialisation.
 */
#include "sync/dav.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

namespace vantry::sync::dav {

namespace {

// Namespace URIs are compared with strcmp against each element's namespace href, so the prefixes a
// server uses do not matter.
constexpr const char* kDav = "DAV:";
constexpr const char* kCardDav = "urn:ietf:params:xml:ns:carddav";

// Only the text side is lowered: `prefix` must already be lower case, as both callers' literals
// are.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// Value of one hex digit of either case, or -1, which CanonicalPath treats as a broken escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Characters that may stand in a path segment unencoded.
bool IsPlain(unsigned char c) {
  // '/' is not in the list, so a decoded %2F is encoded again and cannot split a segment.
  return std::isalnum(c) || std::strchr("-._~!$&'()*+,;=:@", c) != nullptr;
}

// Writes c as "%XY" in upper case, high nibble first: 0xC3 gives "%C3".
void AppendEncoded(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// "/a/./b/../c" → "/a/c"; a trailing slash stays.
std::string RemoveDotSegments(const std::string& path) {
  // Expects a path that starts with '/', which CanonicalPath guarantees; parsing begins after that
  // slash. Traced: "/a/b/" gives segments a and b, the empty piece after the last slash is
  // skipped, and the trailing flag adds the slash back, giving "/a/b/".
  std::vector<std::string> segments;
  std::size_t start = 1;
  const bool trailing = path.size() > 1 && path.back() == '/';
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(start, end - start);
    // ".." above the root is dropped, so "/.." becomes "/".
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (segment != "." && !(segment.empty() && end == path.size())) {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& segment : segments) out += "/" + segment;
  // An empty result ("/" alone, or every segment removed) becomes "/".
  if (out.empty() || (trailing && out.back() != '/')) out += '/';
  return out;
}

// Matches an element by namespace URI and local name; null, non-element and namespace-less nodes
// never match.
bool Is(const xmlNode* node, const char* ns, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Visits element children only, skipping text and comments; a null node has none. The visitor
// cannot stop the loop, so callers use flags to ignore the rest.
template <typename Visit>
void ForChildren(const xmlNode* node, Visit visit) {
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) visit(child);
}

// Concatenated text of the node and all its descendants; libxml2 allocates it, so it is freed
// here, and null content gives an empty string.
std::string Text(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string out = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return out;
}

// Strips spaces, tabs, CR and LF from both ends; all-blank text gives an empty string.
std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Lets Doc release the parsed tree with xmlFreeDoc on every return path.
struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Parses without the network, without entity substitution and without
// libxml2 writing to stderr; a document type is refused, since no DAV
// server needs one and it is where entity tricks live.
Doc ParseXml(std::string_view body, std::string* error) {
  // libxml2's global setup runs once per process, even when several threads parse at the same
  // time.
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  // xmlCtxtReadMemory takes an int length, so larger bodies are refused before the cast.
  if (body.size() > static_cast<std::size_t>(INT32_MAX)) {
    if (error) *error = "The server's answer is too large.";
    return nullptr;
  }
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) {
    if (error) *error = "The XML parser could not be started.";
    return nullptr;
  }
  // No encoding is given, so libxml2 detects it from the body; the name only labels the document.
  Doc doc(xmlCtxtReadMemory(context, body.data(), static_cast<int>(body.size()), "answer.xml",
                            nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    if (error) {
      // The context's error text, trimmed of its trailing newline, with the line number when the
      // context kept an error.
      const xmlError* failure = xmlCtxtGetLastError(context);
      std::string why = failure && failure->message ? Trimmed(failure->message) : "unknown error";
      *error = "The server's answer is not well-formed XML (" + why +
               (failure ? ", line " + std::to_string(failure->line) : std::string()) + ").";
    }
    xmlFreeParserCtxt(context);
    return nullptr;
  }
  xmlFreeParserCtxt(context);
  // Checked after parsing because the flags above do not refuse a DOCTYPE; returning here frees
  // the document through Doc.
  if (doc->intSubset || doc->extSubset) {
    if (error) *error = "The server's answer declares a document type, which is not accepted.";
    return nullptr;
  }
  return doc;
}

// Fills `response` from the children of one successful DAV:prop. Unknown properties are ignored
// and a repeated one overwrites the earlier value; address-data keeps its whitespace while etag
// and displayname are trimmed.
void ReadProp(const xmlNode* prop, const std::string& request_url, Response& response) {
  ForChildren(prop, [&](const xmlNode* item) {
    if (Is(item, kDav, "getetag")) {
      response.has_etag = true;
      response.etag = Trimmed(Text(item));
    } else if (Is(item, kCardDav, "address-data")) {
      response.has_address_data = true;
      response.address_data = Text(item);
    } else if (Is(item, kDav, "displayname")) {
      response.displayname = Trimmed(Text(item));
    } else if (Is(item, kDav, "resourcetype")) {
      ForChildren(item, [&](const xmlNode* type) {
        if (Is(type, kDav, "collection")) response.collection = true;
        if (Is(type, kCardDav, "addressbook")) response.addressbook = true;
      });
    } else if (Is(item, kDav, "supported-report-set")) {
      ForChildren(item, [&](const xmlNode* supported) {
        if (!Is(supported, kDav, "supported-report")) return;
        ForChildren(supported, [&](const xmlNode* report) {
          if (!Is(report, kDav, "report")) return;
          ForChildren(report, [&](const xmlNode* name) {
            if (Is(name, kDav, "sync-collection")) response.sync_collection = true;
          });
        });
      });
    } else if (Is(item, kDav, "current-user-principal") || Is(item, kCardDav, "addressbook-home-set")) {
      // Both properties hold DAV:href children; each is resolved against the request URL, and
      // hrefs that cannot be made absolute URLs are left out.
      auto& list = Is(item, kDav, "current-user-principal") ? response.principals : response.homes;
      ForChildren(item, [&](const xmlNode* href) {
        if (!Is(href, kDav, "href")) return;
        std::string url = Resolve(request_url, Trimmed(Text(href)));
        if (!url.empty()) list.push_back(url);
      });
    }
  });
}

}  // namespace

bool SplitUrl(std::string_view url, std::string& origin, std::string& path) {
  std::string_view scheme;
  if (StartsWithNoCase(url, "https://"))
    scheme = "https://";
  else if (StartsWithNoCase(url, "http://"))
    scheme = "http://";
  else
    return false;
  std::string_view rest = url.substr(scheme.size());
  const auto authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  if (authority.empty()) return false;
  origin = std::string(scheme) + std::string(authority);
  std::string_view tail = authority_end == std::string_view::npos ? "" : rest.substr(authority_end);
  tail = tail.substr(0, tail.find_first_of("?#"));
  path = tail.empty() ? "/" : std::string(tail);
  return true;
}

// Walks byte by byte: a valid %XY is decoded and kept as is only if plain, and other bytes are
// encoded, so "%7e" gives "~", "%2f" gives "%2F" and "é" gives "%C3%A9".
std::string CanonicalPath(std::string_view path) {
  std::string out;
  out.reserve(path.size() + 8);
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == '%') {
      // Both digits must exist: i + 2 < size keeps path[i + 2] in range, and an invalid first
      // digit skips reading the second.
      const int high = i + 2 < path.size() ? HexValue(path[i + 1]) : -1;
      const int low = high >= 0 ? HexValue(path[i + 2]) : -1;
      if (low < 0) {
        out += "%25";  // a lone percent sign stands for itself
        continue;
      }
      const auto decoded = static_cast<unsigned char>(high * 16 + low);
      if (IsPlain(decoded))
        out += static_cast<char>(decoded);
      else
        AppendEncoded(out, decoded);
      // Skips the two consumed hex digits; the loop's ++i passes the '%'.
      i += 2;
    } else if (c == '/' || IsPlain(c)) {
      out += static_cast<char>(c);
    } else {
      AppendEncoded(out, c);
    }
  }
  // A path without a leading slash gets one, which RemoveDotSegments needs.
  if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
  return out;
}

std::string Resolve(const std::string& base, std::string_view href) {
  std::string origin, path;
  if (StartsWithNoCase(href, "http://") || StartsWithNoCase(href, "https://")) {
    if (!SplitUrl(href, origin, path)) return {};
    return origin + RemoveDotSegments(CanonicalPath(path));
  }
  if (!SplitUrl(base, origin, path)) return {};
  if (href.starts_with("//")) {
    const std::string scheme = origin.substr(0, origin.find("://") + 1);
    return Resolve(base, scheme + std::string(href));
  }
  // Query and fragment are cut before the empty check, so "?x" resolves to the base path itself.
  href = href.substr(0, href.find_first_of("?#"));
  if (href.empty()) return origin + RemoveDotSegments(CanonicalPath(path));
  if (href.front() == '/') return origin + RemoveDotSegments(CanonicalPath(href));
  // The directory is the base path up to its last slash: base path "/dav/book" (no trailing slash)
  // gives "/dav/", so a relative href lands beside "book", not inside it.
  const std::string directory = path.substr(0, path.rfind('/') + 1);
  return origin + RemoveDotSegments(CanonicalPath(directory + std::string(href)));
}

// Gives the same canonical spelling that Resolve puts after the origin.
std::string PathOf(const std::string& url) {
  std::string origin, path;
  if (!SplitUrl(url, origin, path)) return {};
  return RemoveDotSegments(CanonicalPath(path));
}

// Both kinds of quote are escaped, so the result fits element text and attributes delimited by
// either quote.
std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

int StatusOfLine(std::string_view line) {
  // "HTTP/1.1 404 Not Found": the three digits after the first space.
  const auto space = line.find(' ');
  // Needs three characters after the space, so "HTTP/1.1 20" gives 0; nothing is required after
  // the digits, so "HTTP/1.1 2000" reads as 200.
  if (space == std::string_view::npos || space + 4 > line.size()) return 0;
  int status = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return 0;
    status = status * 10 + (line[i] - '0');
  }
  return status;
}

// `out` is cleared first; on false it may still hold the responses read before the failure.
bool ParseMultistatus(std::string_view body, const std::string& request_url, Multistatus& out,
                      std::string* error) {
  out = Multistatus{};
  Doc doc = ParseXml(body, error);
  if (!doc) return false;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!Is(root, kDav, "multistatus")) {
    if (error) *error = "The server's answer is XML but not a DAV multistatus.";
    return false;
  }
  // ForChildren cannot stop early, so once ok is false every later child returns at once.
  bool ok = true;
  ForChildren(root, [&](const xmlNode* node) {
    if (!ok) return;
    // The sync token sits beside the responses at the multistatus level; a later one overwrites an
    // earlier one.
    if (Is(node, kDav, "sync-token")) {
      out.sync_token = Trimmed(Text(node));
      return;
    }
    if (!Is(node, kDav, "response")) return;
    // Checked before a response is read, so at most kMaxResponses are stored and one more fails
    // the whole answer.
    if (out.responses.size() >= kMaxResponses) {
      if (error) *error = "The server's answer lists more members than are accepted.";
      ok = false;
      return;
    }
    Response response;
    bool has_href = false;
    ForChildren(node, [&](const xmlNode* part) {
      // Only the first href counts; one that cannot be resolved leaves href empty, which fails the
      // answer below.
      if (Is(part, kDav, "href") && !has_href) {
        has_href = true;
        const std::string url = Resolve(request_url, Trimmed(Text(part)));
        response.href = url.empty() ? std::string() : PathOf(url);
      } else if (Is(part, kDav, "status")) {
        // A response-level status is kept even when propstats follow it.
        response.status = StatusOfLine(Trimmed(Text(part)));
      } else if (Is(part, kDav, "propstat")) {
        int status = 0;
        const xmlNode* prop = nullptr;
        // Within one propstat the last status and the last prop win.
        ForChildren(part, [&](const xmlNode* item) {
          if (Is(item, kDav, "status")) status = StatusOfLine(Trimmed(Text(item)));
          if (Is(item, kDav, "prop")) prop = item;
        });
        // Properties under a 404 (or any failure) propstat are absent, not empty.
        if (status >= 200 && status < 300 && prop) {
          response.found = true;
          ReadProp(prop, request_url, response);
        }
      }
    });
    if (!has_href || response.href.empty()) {
      if (error) *error = "The server's answer holds a response without a usable href.";
      ok = false;
      return;
    }
    // The 507 response only marks where the server stopped; it is kept out of responses.
    if (response.status == 507) {
      out.truncated = true;
      return;
    }
    out.responses.push_back(std::move(response));
  });
  return ok;
}

// Returns false, never an error, for empty, malformed or non-error bodies, so any failure answer
// can be asked about. Only direct children of DAV:error are searched, and only in the DAV:
// namespace.
bool IsDavError(std::string_view body, std::string_view condition) {
  if (body.empty()) return false;
  Doc doc = ParseXml(body, nullptr);
  if (!doc) return false;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!Is(root, kDav, "error")) return false;
  bool found = false;
  const std::string name(condition);
  ForChildren(root, [&](const xmlNode* child) {
    if (Is(child, kDav, name.c_str())) found = true;
  });
  return found;
}

}  // namespace vantry::sync::dav
