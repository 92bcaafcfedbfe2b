// Reading DAV answers and spelling hrefs, on canned text.
#include "sync/dav.h"

#include <gtest/gtest.h>

#include <string>

namespace vantry::sync::dav {
namespace {

// Every href below is resolved against this collection URL, trailing slash included.
const std::string kBase = "https://dav.example.org/u/book/";

// An href as a server may spell it, and the one URL it must resolve to.
struct HrefCase {
  const char* href;
  const char* url;
};

TEST(DavHref, ResolvesEverySpellingToOne) {
  const HrefCase cases[] = {
      {"/u/book/a.vcf", "https://dav.example.org/u/book/a.vcf"},
      {"a.vcf", "https://dav.example.org/u/book/a.vcf"},
      {"./a.vcf", "https://dav.example.org/u/book/a.vcf"},
      {"../other/", "https://dav.example.org/u/other/"},
      {"https://dav.example.org/u/book/a.vcf", "https://dav.example.org/u/book/a.vcf"},
      {"HTTPS://dav.example.org/u/book/a.vcf?x=1#f", "https://dav.example.org/u/book/a.vcf"},
      // Unreserved characters decoded, the rest encoded in upper case.
      {"/u/book/%7ejo%2dx.vcf", "https://dav.example.org/u/book/~jo-x.vcf"},
      {"/u/book/%c3%a9 x.vcf", "https://dav.example.org/u/book/%C3%A9%20x.vcf"},
      {"/u/book/é x.vcf", "https://dav.example.org/u/book/%C3%A9%20x.vcf"},
      {"/u/book/%40home.vcf", "https://dav.example.org/u/book/@home.vcf"},
      // An encoded slash is part of a name, not a separator.
      {"/u/book/a%2fb.vcf", "https://dav.example.org/u/book/a%2Fb.vcf"},
      {"/u/book/100%.vcf", "https://dav.example.org/u/book/100%25.vcf"},
      {"//other.example.org/x/", "https://other.example.org/x/"},
      {"mailto:x@example.org", "https://dav.example.org/u/book/mailto:x@example.org"},
  };
  // The scheme is lower-cased and query and fragment dropped; %7e, %2d and %40 become ~, - and @,
  // while é and spaces become upper-case UTF-8 escapes; a lone % becomes %25, a scheme-relative
  // href keeps https, and mailto: is taken as a path, not a scheme.
  for (const auto& c : cases) EXPECT_EQ(Resolve(kBase, c.href), c.url) << c.href;
  // A base with another scheme, here ftp, gives empty.
  EXPECT_EQ(Resolve("ftp://example.org/", "a"), "");
  // A URL with no path has the path /.
  EXPECT_EQ(PathOf("http://h:8080"), "/");
}

TEST(DavMultistatus, ReadsMembersTokenAndFailedPropstats) {
  // Another prefix for DAV:, relative and percent-encoded hrefs, a member
  // removed (status of its own), a member whose address data is missing
  // (404 propstat), and the collection itself.
  const std::string body = R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav">
  <D:response><D:href>/u/book/</D:href>
    <D:propstat><D:prop><D:resourcetype><D:collection/><card:addressbook/></D:resourcetype></D:prop>
      <D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
  <D:response><D:href>a%20b.vcf</D:href>
    <D:propstat><D:prop><D:getetag>"e1"</D:getetag><card:address-data>BEGIN:VCARD
END:VCARD
</card:address-data></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
  <D:response><D:href>https://dav.example.org/u/book/gone%2Evcf</D:href>
    <D:status>HTTP/1.1 404 Not Found</D:status></D:response>
  <D:response><D:href>/u/book/half.vcf</D:href>
    <D:propstat><D:prop><D:getetag>"e3"</D:getetag></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>
    <D:propstat><D:prop><card:address-data>ignored</card:address-data></D:prop>
      <D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>
  <D:sync-token>tok-2</D:sync-token>
</D:multistatus>)";
  Multistatus answer;
  std::string error;
  ASSERT_TRUE(ParseMultistatus(body, kBase, answer, &error)) << error;
  // All four responses come through, the collection and the removed member included.
  ASSERT_EQ(answer.responses.size(), 4u);
  EXPECT_EQ(answer.sync_token, "tok-2");
  EXPECT_FALSE(answer.truncated);
  EXPECT_TRUE(answer.responses[0].addressbook);
  EXPECT_EQ(answer.responses[1].href, "/u/book/a%20b.vcf");
  EXPECT_EQ(answer.responses[1].etag, "\"e1\"");
  // The address data keeps the raw string's bare newlines as they were.
  EXPECT_EQ(answer.responses[1].address_data, "BEGIN:VCARD\nEND:VCARD\n");
  // An absolute href is reduced to its path, %2E decoded to a dot.
  EXPECT_EQ(answer.responses[2].href, "/u/book/gone.vcf");
  // Its status comes from the response itself, as it has no propstat.
  EXPECT_EQ(answer.responses[2].status, 404);
  // The ETag comes from the 200 propstat; the 404 propstat's address data does not count.
  EXPECT_TRUE(answer.responses[3].has_etag);
  EXPECT_FALSE(answer.responses[3].has_address_data);
}

// A 507 on the collection sets truncated and is left out of responses, though the token still
// comes through.
TEST(DavMultistatus, MarksTruncationAndLeavesItsResponseOut) {
  const std::string body = R"(<multistatus xmlns="DAV:">
  <response><href>/u/book/a.vcf</href><propstat><prop><getetag>"1"</getetag></prop>
    <status>HTTP/1.1 200 OK</status></propstat></response>
  <response><href>/u/book/</href><status>HTTP/1.1 507 Insufficient Storage</status></response>
  <sync-token>next</sync-token></multistatus>)";
  Multistatus answer;
  // A null error pointer is allowed.
  ASSERT_TRUE(ParseMultistatus(body, kBase, answer, nullptr));
  EXPECT_TRUE(answer.truncated);
  ASSERT_EQ(answer.responses.size(), 1u);
  EXPECT_EQ(answer.sync_token, "next");
}

TEST(DavMultistatus, NamesAreReadByNamespaceNotByPrefix) {
  // "getetag" in a foreign namespace is not DAV's.
  const std::string body = R"(<m:multistatus xmlns:m="DAV:" xmlns:x="urn:other">
  <m:response><m:href>/u/book/a.vcf</m:href><m:propstat><m:prop><x:getetag>"no"</x:getetag></m:prop>
    <m:status>HTTP/1.1 200 OK</m:status></m:propstat></m:response></m:multistatus>)";
  Multistatus answer;
  // DAV: bound to m is read like any prefix; x:getetag is another namespace and is ignored.
  ASSERT_TRUE(ParseMultistatus(body, kBase, answer, nullptr));
  ASSERT_EQ(answer.responses.size(), 1u);
  EXPECT_FALSE(answer.responses[0].has_etag);
}

// Builds the deep nesting of the last broken case.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// says is a phrase the error must hold.
struct BrokenCase {
  const char* name;
  std::string body;
  const char* says;
};

TEST(DavMultistatus, RefusesBrokenAnswersWithAReason) {
  // A DOCTYPE is refused outright, entity declarations included, and 20000 unclosed nested
  // responses are refused as not well-formed, as are empty and cut bodies; XML without DAV:, or
  // not a multistatus, is refused by name.
  const BrokenCase cases[] = {
      {"html", "<html><body>Bad gateway</body></html>", "not a DAV multistatus"},
      {"text", "Internal error, try later", "not well-formed XML"},
      {"empty", "", "not well-formed XML"},
      {"cut", R"(<multistatus xmlns="DAV:"><response><href>/a</href>)", "not well-formed XML"},
      {"no namespace", "<multistatus><response><href>/a</href></response></multistatus>", "not a DAV multistatus"},
      {"document type",
       R"(<!DOCTYPE m [<!ENTITY a "aaaaaaaa">]><multistatus xmlns="DAV:"><sync-token>&a;</sync-token></multistatus>)",
       "document type"},
      {"no href", R"(<multistatus xmlns="DAV:"><response><status>HTTP/1.1 200 OK</status></response></multistatus>)",
       "without a usable href"},
      {"nested too deep", "<multistatus xmlns=\"DAV:\">" + Repeat("<response>", 20000), "not well-formed XML"},
  };
  for (const auto& c : cases) {
    Multistatus answer;
    std::string error;
    EXPECT_FALSE(ParseMultistatus(c.body, kBase, answer, &error)) << c.name;
    // Each refusal comes with a reason that names its kind.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

TEST(DavError, FindsThePreconditionByNamespace) {
  // Only the named precondition inside a DAV: error counts: the same name in another namespace,
  // plain text and another precondition do not.
  EXPECT_TRUE(IsDavError(R"(<D:error xmlns:D="DAV:"><D:valid-sync-token/></D:error>)", "valid-sync-token"));
  EXPECT_FALSE(IsDavError(R"(<error xmlns="urn:x"><valid-sync-token/></error>)", "valid-sync-token"));
  EXPECT_FALSE(IsDavError("Forbidden", "valid-sync-token"));
  EXPECT_FALSE(IsDavError(R"(<error xmlns="DAV:"><need-privileges/></error>)", "valid-sync-token"));
}

TEST(DavStatusLine, ReadsTheCode) {
  // The code is the number after the HTTP version; a malformed one or none gives 0.
  EXPECT_EQ(StatusOfLine("HTTP/1.1 404 Not Found"), 404);
  EXPECT_EQ(StatusOfLine("HTTP/1.1 2x0 OK"), 0);
  EXPECT_EQ(StatusOfLine("garbage"), 0);
}

}  // namespace
}  // namespace vantry::sync::dav
