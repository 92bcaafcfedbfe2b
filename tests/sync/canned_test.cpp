// The CardDAV client against canned answers: what a real server does only
// sometimes (cutting a listing short, lacking the sync report, answering
// garbage) made to happen on purpose.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sync/carddav.h"
#include "sync/local_server.h"

namespace vantry::sync {
namespace {

using testing::CannedAnswer;
using testing::CannedRequest;
using testing::CannedServer;

// A password that appears nowhere else, so the error tests can check that no message ever repeats
// it.
const HttpOptions kOptions{"u", "secret-word", {}, 10};

// One member inside a 200 propstat carrying its ETag; the href goes in as given, so relative and
// encoded spellings reach the client's resolving.
std::string Member(const std::string& href, const std::string& etag) {
  return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>" + etag +
         "</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}
// A member with a response-level 404 and no propstat, the way a sync report marks it removed.
std::string Gone(const std::string& href) {
  return "<d:response><d:href>" + href + "</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>";
}
// Wraps responses in a multistatus that binds d to DAV: and c to the CardDAV namespace, the
// prefixes every helper here writes.
std::string Multistatus(const std::string& inside) {
  return R"(<?xml version="1.0"?><d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:carddav">)" +
         inside + "</d:multistatus>";
}
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first answer lists a, a relative b and a 507 on the collection, which marks it cut short;
// the second, to t1, removes b, adds c and gives a the ETag "a2". Merged: a stays first with "a2",
// b moves to removed, c follows, token t2.
TEST(CannedCardDav, TruncatedListingIsAskedAgainWithTheNewTokenAndMerged) {
  CannedServer server([](const CannedRequest& request) -> CannedAnswer {
    if (Has(request.body, "<sync-token></sync-token>"))
      return {207, Multistatus(Member("/u/book/a.vcf", "\"a1\"") + Member("b.vcf", "\"b1\"") +
                               "<d:response><d:href>/u/book/</d:href><d:status>HTTP/1.1 507 Insufficient "
                               "Storage</d:status></d:response><d:sync-token>t1</d:sync-token>")};
    if (Has(request.body, "<sync-token>t1</sync-token>"))
      return {207, Multistatus(Gone("/u/book/b.vcf") + Member("c%2Dx.vcf", "\"c1\"") +
                               Member("/u/book/a.vcf", "\"a2\"") + "<d:sync-token>t2</d:sync-token>")};
    // Any other request, such as a third one or another token, gets a 500 and fails the sync.
    return {500, ""};
  });
  auto book = OpenServer(server.url("/u/book/"), kOptions);
  Delta delta;
  ASSERT_EQ(book->Changes("", delta), Status::kOk) << book->error();
  ASSERT_EQ(delta.changed.size(), 2u);
  EXPECT_EQ(delta.changed[0].href, "/u/book/a.vcf");
  EXPECT_EQ(delta.changed[0].etag, "\"a2\"");
  // The relative href is resolved against the book, and %2D, an unreserved '-', is decoded.
  EXPECT_EQ(delta.changed[1].href, "/u/book/c-x.vcf");
  EXPECT_EQ(delta.removed, std::vector<std::string>{"/u/book/b.vcf"});
  EXPECT_EQ(delta.token, "t2");
  EXPECT_TRUE(delta.complete);
  EXPECT_EQ(book->requests(), 2);
  // Every page is a depth 1 sync-collection REPORT at sync level 1.
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.method, "REPORT");
    EXPECT_TRUE(Has(request.head, "Depth: 1"));
    EXPECT_TRUE(Has(request.body, "<sync-level>1</sync-level>"));
  }
}

// Each answer is cut short and hands back the token that was sent, so asking again would get
// nowhere; the client must give up with kFailed and an error that says why, rather than ask
// forever.
TEST(CannedCardDav, TruncationWithoutProgressFails) {
  CannedServer server([](const CannedRequest&) -> CannedAnswer {
    return {207, Multistatus("<d:response><d:href>/u/book/</d:href><d:status>HTTP/1.1 507 x</d:status>"
                             "</d:response><d:sync-token>same</d:sync-token>")};
  });
  auto book = OpenServer(server.url("/u/book/"), kOptions);
  Delta delta;
  EXPECT_EQ(book->Changes("same", delta), Status::kFailed);
  EXPECT_TRUE(Has(book->error(), "cut its list of changes short")) << book->error();
}

// A server without the report, and one whose first sync lists only the
// collection: both are read by a plain listing instead.
TEST(CannedCardDav, PlainListingStandsInForTheReport) {
  // The PROPFIND answer: the collection itself, with an ETag of its own, then two members; only
  // the members may come out as changes.
  const std::string listing = Multistatus(
      "<d:response><d:href>/u/book/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
      "<c:addressbook/></d:resourcetype><d:getetag>\"col\"</d:getetag></d:prop>"
      "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>" +
      Member("/u/book/one.vcf", "\"1\"") + Member("/u/book/two.vcf", "\"2\""));
  // report answers every request but PROPFIND, token goes to Changes, expected_token is what the
  // delta must carry.
  struct Case {
    const char* name;
    CannedAnswer report;
    const char* token;
    const char* expected_token;
  };
  // 501, 405 and a 403 naming supported-report all mean the report is lacking, so no token comes
  // back and "old" is dropped. The last report works but lists only the collection: the listing
  // supplies the members and s1 is kept.
  const Case cases[] = {
      {"no report", {501, "Not implemented"}, "old", ""},
      {"report not allowed", {405, ""}, "", ""},
      {"report refused by name", {403, R"(<error xmlns="DAV:"><supported-report/></error>)"}, "", ""},
      {"collection alone",
       {207, Multistatus(Member("/u/book/", "\"col\"") + "<d:sync-token>s1</d:sync-token>")},
       "",
       "s1"},
  };
  for (const auto& c : cases) {
    CannedServer server([&](const CannedRequest& request) -> CannedAnswer {
      if (request.method == "PROPFIND") return {207, listing};
      return c.report;
    });
    auto book = OpenServer(server.url("/u/book/"), kOptions);
    Delta delta;
    ASSERT_EQ(book->Changes(c.token, delta), Status::kOk) << c.name << ": " << book->error();
    ASSERT_EQ(delta.changed.size(), 2u) << c.name;
    EXPECT_EQ(delta.changed[0].href, "/u/book/one.vcf") << c.name;
    EXPECT_EQ(delta.changed[1].etag, "\"2\"") << c.name;
    EXPECT_TRUE(delta.complete) << c.name;
    EXPECT_EQ(delta.token, c.expected_token) << c.name;
    // The last request asks at depth 1, for the collection's direct members only.
    EXPECT_TRUE(Has(server.requests().back().head, "Depth: 1")) << c.name;
  }
}

// answer is sent to every request, status is what Changes must return, says a phrase its error
// must hold.
TEST(CannedCardDav, FailedAnswersMapToTheirStatus) {
  struct Case {
    const char* name;
    CannedAnswer answer;
    Status status;
    const char* says;
  };
  // A 403 is told apart by its DAV error body: valid-sync-token means the token is not known, any
  // other means refused. An answer's third field is extra header lines ending in CRLF. A 207 that
  // is not a multistatus fails.
  const Case cases[] = {
      {"token unknown", {403, R"(<D:error xmlns:D="DAV:"><D:valid-sync-token/></D:error>)"},
       Status::kTokenInvalid, "sync token"},
      {"refused", {403, R"(<error xmlns="DAV:"><need-privileges/></error>)"}, Status::kAuth, "HTTP 403"},
      {"no password", {401, "Unauthorized", "WWW-Authenticate: Basic realm=\"x\"\r\n"}, Status::kAuth,
       "user name and password"},
      {"gone", {404, ""}, Status::kNotFound, "HTTP 404"},
      {"server error", {500, "oops"}, Status::kFailed, "HTTP status 500"},
      {"not XML", {207, "<html>Proxy error"}, Status::kFailed, "not well-formed XML"},
      {"not a multistatus", {207, R"(<error xmlns="DAV:"/>)"}, Status::kFailed, "not a DAV multistatus"},
  };
  for (const auto& c : cases) {
    CannedServer server([&](const CannedRequest&) { return c.answer; });
    auto book = OpenServer(server.url("/u/book/"), kOptions);
    Delta delta;
    EXPECT_EQ(book->Changes("t0", delta), c.status) << c.name;
    EXPECT_TRUE(Has(book->error(), c.says)) << c.name << ": " << book->error();
    // However the request fails, the error text never includes the password.
    EXPECT_FALSE(Has(book->error(), kOptions.password)) << c.name;
  }
}

// Each href in the multiget body is answered by its name: gone- gets a response-level 404, half- a
// 404 propstat, any other a card with ETag "e".
TEST(CannedCardDav, FetchAsksInBatchesAndLeavesOutWhatIsGone) {
  CannedServer server([](const CannedRequest& request) -> CannedAnswer {
    std::string inside;
    // Walks each <href> start; the name runs from after its six characters to the next </href>.
    for (std::size_t at = request.body.find("<href>"); at != std::string::npos;
         at = request.body.find("<href>", at + 1)) {
      const std::string href = request.body.substr(at + 6, request.body.find("</href>", at) - at - 6);
      if (Has(href, "gone-"))
        inside += Gone(href);
      else if (Has(href, "half-"))
        inside += "<d:response><d:href>" + href +
                  "</d:href><d:propstat><d:prop><c:address-data/><d:getetag/></d:prop>"
                  "<d:status>HTTP/1.1 404 Not Found</d:status></d:propstat></d:response>";
      else
        inside += "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>\"e\"</d:getetag>"
                  "<c:address-data>BEGIN:VCARD\r\nFN:X\r\nEND:VCARD\r\n</c:address-data></d:prop>"
                  "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
    }
    return {207, Multistatus(inside)};
  });
  auto book = OpenServer(server.url("/u/book/"), kOptions);
  std::vector<std::string> hrefs;
  // Names with a space show whether hrefs are percent-encoded on the way out.
  for (int i = 0; i < 230; ++i) hrefs.push_back("/u/book/card " + std::to_string(i) + ".vcf");
  hrefs[7] = "/u/book/gone-7.vcf";
  // A relative href, resolved against the book; the second batch carries it as
  // /u/book/half-150.vcf.
  hrefs[150] = "half-150.vcf";
  std::vector<RemoteCard> cards;
  ASSERT_EQ(book->Fetch(hrefs, cards), Status::kOk) << book->error();
  // 230 asked, less gone-7 and half-150, leaves 228.
  EXPECT_EQ(cards.size(), 228u);
  EXPECT_EQ(cards[0].href, "/u/book/card%200.vcf");
  EXPECT_EQ(cards[0].etag, "\"e\"");
  EXPECT_EQ(cards[0].vcard, "BEGIN:VCARD\r\nFN:X\r\nEND:VCARD\r\n");
  const auto requests = server.requests();
  // 230 hrefs in three requests, with index 150 in the second: batches of, say, 100, 100 and 30
  // fit.
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "REPORT");
    EXPECT_TRUE(Has(request.body, "addressbook-multiget"));
    // A raw space would show as "card 1"; only "card%201" may appear.
    EXPECT_FALSE(Has(request.body, "card 1")) << "hrefs are sent percent-encoded";
  }
  EXPECT_TRUE(Has(requests[1].body, "<href>/u/book/half-150.vcf</href>"));
}

TEST(CannedCardDav, PutAndDeleteSendTheirConditions) {
  // A PUT with If-Match "old" gets 412; a PUT to a "weak" path gets a weak ETag; other PUTs create
  // with "new"; anything else, the DELETE, gets 204.
  CannedServer server([](const CannedRequest& request) -> CannedAnswer {
    if (request.method == "PUT" && Has(request.head, "If-Match: \"old\"")) return {412, ""};
    if (request.method == "PUT" && Has(request.path, "weak")) return {204, "", "ETag: W/\"w\"\r\n"};
    if (request.method == "PUT") return {201, "", "ETag: \"new\"\r\n"};
    return {204, ""};
  });
  // Opened without the trailing slash, which the book adds to its URL.
  auto book = OpenServer(server.url("/u/book"), kOptions);
  EXPECT_EQ(book->url(), server.url("/u/book/"));
  // No ETag means a new card: it is sent with If-None-Match: * and the ETag of the 201 is
  // returned.
  const PutResult fresh = book->Put("/u/book/n%C3%A9.vcf", "BEGIN:VCARD\r\nEND:VCARD\r\n", "");
  EXPECT_EQ(fresh.status, Status::kOk);
  EXPECT_EQ(fresh.etag, "\"new\"");
  EXPECT_EQ(book->Put("a.vcf", "x", "\"old\"").status, Status::kPrecondition);
  // A weak ETag cannot serve for If-Match later: none is kept.
  const PutResult weak = book->Put("weak.vcf", "x", "\"cur\"");
  EXPECT_EQ(weak.status, Status::kOk);
  EXPECT_EQ(weak.etag, "");
  EXPECT_EQ(book->Delete("a.vcf", "\"cur\""), Status::kOk);
  // The password goes to the address book's server only.
  EXPECT_EQ(book->Put("http://elsewhere.example/x.vcf", "x", "").status, Status::kFailed);
  EXPECT_TRUE(Has(book->error(), "not on the address book's server")) << book->error();
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].path, "/u/book/n%C3%A9.vcf");
  EXPECT_TRUE(Has(requests[0].head, "If-None-Match: *"));
  EXPECT_TRUE(Has(requests[0].head, "Content-Type: text/vcard; charset=utf-8"));
  EXPECT_EQ(requests[0].body, "BEGIN:VCARD\r\nEND:VCARD\r\n");
  EXPECT_EQ(requests[1].path, "/u/book/a.vcf");
  // The fourth request is the DELETE, since the PUT elsewhere never went out.
  EXPECT_EQ(requests[3].method, "DELETE");
  EXPECT_TRUE(Has(requests[3].head, "If-Match: \"cur\""));
}

TEST(CannedCardDav, DiscoveryFollowsRedirectsAsPropfind) {
  // The well-known path redirects to /dav/, whose relative principal resolves to
  // /dav/principals/u/, which names the home; of the home's three entries only the address book
  // may be found.
  CannedServer server([](const CannedRequest& request) -> CannedAnswer {
    if (request.path == "/.well-known/carddav") return {301, "", "Location: /dav/\r\n"};
    if (request.path == "/dav/")
      return {207, Multistatus("<d:response><d:href>/dav/</d:href><d:propstat><d:prop><d:current-user-principal>"
                               "<d:href>principals/u/</d:href></d:current-user-principal></d:prop>"
                               "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")};
    if (request.path == "/dav/principals/u/")
      return {207, Multistatus("<d:response><d:href>/dav/principals/u/</d:href><d:propstat><d:prop>"
                               "<c:addressbook-home-set><d:href>/dav/home/u/</d:href></c:addressbook-home-set>"
                               "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")};
    if (request.path == "/dav/home/u/")
      return {207, Multistatus(
                       "<d:response><d:href>/dav/home/u/</d:href><d:propstat><d:prop><d:resourcetype>"
                       "<d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                       "</d:propstat></d:response>"
                       "<d:response><d:href>/dav/home/u/friends%20%26%20family/</d:href><d:propstat><d:prop>"
                       "<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype>"
                       "<d:displayname>Friends &amp; family</d:displayname><d:supported-report-set>"
                       "<d:supported-report><d:report><d:sync-collection/></d:report></d:supported-report>"
                       "</d:supported-report-set></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
                       "</d:response>"
                       "<d:response><d:href>/dav/home/u/calendar/</d:href><d:propstat><d:prop>"
                       "<d:resourcetype><d:collection/></d:resourcetype></d:prop>"
                       "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")};
    return {404, ""};
  });
  std::string error;
  const auto found = Discover(server.url("/"), kOptions, &error);
  ASSERT_EQ(found.size(), 1u) << error;
  // %20 stays encoded while %26 comes back as a plain '&'.
  EXPECT_EQ(found[0].url, server.url("/dav/home/u/friends%20&%20family/"));
  EXPECT_EQ(found[0].name, "Friends & family");
  EXPECT_TRUE(found[0].sync_collection);
  // The redirect is followed with PROPFIND too, not turned into a GET.
  for (const auto& request : server.requests()) EXPECT_EQ(request.method, "PROPFIND") << request.path;
}

// Every path answers 404: nothing is found, and the error says so and gives the HTTP status too.
TEST(CannedCardDav, DiscoveryTellsWhyNothingWasFound) {
  CannedServer server([](const CannedRequest&) -> CannedAnswer { return {404, "Not here"}; });
  std::string error;
  EXPECT_TRUE(Discover(server.url("/"), kOptions, &error).empty());
  EXPECT_TRUE(Has(error, "No address book was found")) << error;
  EXPECT_TRUE(Has(error, "HTTP status 404")) << error;
}

}  // namespace
}  // namespace vantry::sync

namespace vantry::sync {
namespace {

// Review: the password goes only to the server the user named. A redirect
// (of the collection's own requests or of discovery) or an href that names
// another host must not carry the Basic credentials there.
TEST(CannedCardDav, ThePasswordIsNotSentToAnotherHost) {
  // A second server that records what reaches it; every request there gets 404.
  CannedServer elsewhere([](const CannedRequest&) -> CannedAnswer { return {404, ""}; });
  // Names that server as localhost with its port, taken from after the last ':' of its URL, port
  // and slash both.
  const std::string other = "http://localhost:" + elsewhere.url("/").substr(elsewhere.url("/").rfind(':') + 1);
  CannedServer server([&](const CannedRequest& request) -> CannedAnswer {
    // A 307 keeps the method, so the collection's REPORT is redirected to the other host.
    if (request.path == "/u/book/") return {307, "", "Location: " + other + "u/book/\r\n"};
    if (request.path == "/start/")
      return {207, Multistatus("<d:response><d:href>/start/</d:href><d:propstat><d:prop><d:current-user-principal>"
                               "<d:href>" + other + "p/</d:href></d:current-user-principal></d:prop>"
                               "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")};
    return {404, ""};
  });
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"the collection's REPORT redirected", [&] {
         Delta delta;
         OpenServer(server.url("/u/book/"), kOptions)->Changes("", delta);
       }},
      {"a principal on another host", [&] {
         std::string error;
         Discover(server.url("/start/"), kOptions, &error);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = elsewhere.requests().size();
    c.run();
    const auto got = elsewhere.requests();
    // Requests may reach the other host; they must not carry an Authorization header.
    for (std::size_t i = before; i < got.size(); ++i)
      EXPECT_FALSE(Has(got[i].head, "Authorization:")) << got[i].method << " " << got[i].path << " carried the password";
  }
}

}  // namespace
}  // namespace vantry::sync
