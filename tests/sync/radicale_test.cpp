// The CardDAV client against a real server (radicale), each test in an
// address book of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "support/radicale.h"
#include "sync/carddav.h"
#include "sync/local_server.h"

namespace vantry::sync {
namespace {

using testing::Radicale;

// Builds the smallest vCard 3.0 the tests need, with UID, FN and N all taken from the arguments
// and the name as N's family part. ACardUploadedByAnotherClientShowsUpInChangesAndFetch compares
// fetched text with this exact string, so any change to its bytes shows there.
std::string VCard(const std::string& uid, const std::string& name) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name +
         ";;;;\r\nEND:VCARD\r\n";
}

// Each test gets its own address book on the radicale shared through RadicaleSuite, plus a Server
// client opened on it. Tests therefore see the other tests' collections during discovery, but
// never their cards.
class RadicaleTest : public testing::RadicaleSuite {
 protected:

  void SetUp() override {
    // Every later step needs a running server, so the test stops here and prints radicale's log.
    ASSERT_TRUE(radicale_->running()) << "radicale did not start:\n" << radicale_->log();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The book is named for the test in lower case. The discovery test expects exactly this
    // lowercase name back as the collection's display name.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    url_ = radicale_->MakeAddressBook(name);
    ASSERT_FALSE(url_.empty()) << radicale_->log();
    book_ = OpenServer(url_, radicale_->options());
    path_ = url_.substr(url_.find('/', std::string("http://").size()));
  }

  // A card put as new; its ETag.
  std::string Add(const std::string& name) {
    // An empty ETag asks for a create-only PUT. PutAndDeleteHonourTheirConditions shows a second
    // such PUT to the same href is refused with kPrecondition.
    const PutResult put = book_->Put(path_ + name + ".vcf", VCard(name, name), "");
    // EXPECT rather than ASSERT: a failed put still returns its (empty) ETag and the test carries
    // on to report more.
    EXPECT_EQ(put.status, Status::kOk) << book_->error();
    return put.etag;
  }

  std::string url_;
  std::string path_;  // the collection's absolute path, ending in "/"
  std::unique_ptr<Server> book_;
};


// Discovery is tried from three starting points: the server root, the user's principal folder
// (kUser plus "/"), and the collection itself. Each must list this test's collection with its name
// and with sync-collection support.
TEST_F(RadicaleTest, DiscoveryFindsTheCollectionFromServerPrincipalOrItself) {
  const std::string addresses[] = {radicale_->root(), radicale_->root() + Radicale::kUser + "/", url_};
  for (const auto& address : addresses) {
    std::string error;
    const auto found = Discover(address, radicale_->options(), &error);
    ASSERT_FALSE(found.empty()) << address << ": " << error;
    bool seen = false;
    for (const auto& collection : found) {
      // Collections made by other tests on the same server may be found too; only the one equal to
      // url_ is checked.
      if (collection.url != url_) continue;
      seen = true;
      EXPECT_EQ(collection.name, "discoveryfindsthecollectionfromserverprincipaloritself");
      EXPECT_TRUE(collection.sync_collection);
    }
    EXPECT_TRUE(seen) << address;
  }
}

TEST_F(RadicaleTest, FirstListingOfAnEmptyAndAFilledCollection) {
  Delta empty;
  // An empty token asks for the whole collection. The listing must be marked complete and must
  // carry a token even when the collection holds nothing.
  ASSERT_EQ(book_->Changes("", empty), Status::kOk) << book_->error();
  EXPECT_TRUE(empty.changed.empty());
  EXPECT_TRUE(empty.removed.empty());
  EXPECT_TRUE(empty.complete);
  EXPECT_FALSE(empty.token.empty());

  const std::string ann = Add("ann"), bob = Add("bob");
  Delta filled;
  ASSERT_EQ(book_->Changes("", filled), Status::kOk) << book_->error();
  ASSERT_EQ(filled.changed.size(), 2u);
  std::map<std::string, std::string> etags;
  // Keyed by href because the server's listing order is not fixed.
  for (const auto& card : filled.changed) etags[card.href] = card.etag;
  EXPECT_EQ(etags[path_ + "ann.vcf"], ann);
  EXPECT_EQ(etags[path_ + "bob.vcf"], bob);
  EXPECT_TRUE(filled.complete);
  // Two puts must move the collection to a new token.
  EXPECT_NE(filled.token, empty.token);
}

// The sequence runs create, create again (refused), then update with the created ETag, which
// yields a new ETag. The stale ETag is then refused by both PUT and DELETE, the current one
// deletes, and a second delete finds nothing.
TEST_F(RadicaleTest, PutAndDeleteHonourTheirConditions) {
  const std::string href = path_ + "ann.vcf";
  const PutResult created = book_->Put(href, VCard("ann", "Ann"), "");
  ASSERT_EQ(created.status, Status::kOk) << book_->error();
  EXPECT_FALSE(created.etag.empty());
  EXPECT_EQ(book_->Put(href, VCard("ann", "Ann again"), "").status, Status::kPrecondition);

  const PutResult changed = book_->Put(href, VCard("ann", "Anne"), created.etag);
  ASSERT_EQ(changed.status, Status::kOk) << book_->error();
  EXPECT_NE(changed.etag, created.etag);
  EXPECT_EQ(book_->Put(href, VCard("ann", "Annie"), created.etag).status, Status::kPrecondition);
  EXPECT_EQ(book_->Delete(href, created.etag), Status::kPrecondition);

  EXPECT_EQ(book_->Delete(href, changed.etag), Status::kOk) << book_->error();
  EXPECT_EQ(book_->Delete(href, changed.etag), Status::kNotFound);
}

// After a full listing of ann and bob, cid is added and ann deleted. The listing since that token
// must name only cid as changed and ann as removed, leave bob out, and not be marked complete.
TEST_F(RadicaleTest, ChangesSinceATokenAreExactlyThePutAndTheDelete) {
  const std::string ann = Add("ann");
  Add("bob");
  Delta first;
  ASSERT_EQ(book_->Changes("", first), Status::kOk) << book_->error();

  const std::string cid = Add("cid");
  ASSERT_EQ(book_->Delete(path_ + "ann.vcf", ann), Status::kOk) << book_->error();
  Delta next;
  ASSERT_EQ(book_->Changes(first.token, next), Status::kOk) << book_->error();
  ASSERT_EQ(next.changed.size(), 1u);
  EXPECT_EQ(next.changed[0].href, path_ + "cid.vcf");
  EXPECT_EQ(next.changed[0].etag, cid);
  EXPECT_EQ(next.removed, std::vector<std::string>{path_ + "ann.vcf"});
  EXPECT_FALSE(next.complete);

  Delta none;
  // A listing from the newest token, with nothing written since, must be empty.
  ASSERT_EQ(book_->Changes(next.token, none), Status::kOk) << book_->error();
  EXPECT_TRUE(none.changed.empty());
  EXPECT_TRUE(none.removed.empty());
}

TEST_F(RadicaleTest, AForgedTokenIsReportedAsInvalid) {
  Delta delta;
  // Neither a token this server never issued nor text holding XML-special characters may surface
  // as a general failure; both must map to kTokenInvalid.
  EXPECT_EQ(book_->Changes("http://radicale.org/ns/sync/0000", delta), Status::kTokenInvalid);
  EXPECT_EQ(book_->Changes("not a token <&>", delta), Status::kTokenInvalid);
}

TEST_F(RadicaleTest, AWrongPasswordIsAnAuthFailure) {
  // A copy of the working options with only the password changed, so any failure can come from the
  // credentials alone.
  HttpOptions wrong = radicale_->options();
  wrong.password = "not-the-password";
  auto book = OpenServer(url_, wrong);
  Delta delta;
  EXPECT_EQ(book->Changes("", delta), Status::kAuth);
  EXPECT_EQ(book->Put(path_ + "x.vcf", VCard("x", "X"), "").status, Status::kAuth);
  // The error text must not echo the password.
  EXPECT_EQ(book->error().find(wrong.password), std::string::npos);
  std::string error;
  EXPECT_TRUE(Discover(radicale_->root(), wrong, &error).empty());
  // Discover has no status code, so the cause has to appear in the error text it fills.
  EXPECT_NE(error.find("user name and password"), std::string::npos) << error;
}

TEST_F(RadicaleTest, ACardUploadedByAnotherClientShowsUpInChangesAndFetch) {
  Delta before;
  ASSERT_EQ(book_->Changes("", before), Status::kOk) << book_->error();
  // The card is written to a file and uploaded by curl with basic auth, outside the client under
  // test. Its member name holds a percent-encoded space.
  const std::string file = ::testing::TempDir() + "vantry_phone.vcf";
  const std::string card = VCard("phone-1", "Zoë Phone");
  std::ofstream(file, std::ios::binary) << card;
  // As a phone would: a plain PUT to a name of its choosing.
  const std::string command = "curl -s -f -o /dev/null -T " + file + " -u " + Radicale::kUser + ":" +
                              Radicale::kPassword + " '" + url_ + "from%20phone.vcf'";
  // std::system returns 0 only when curl exits 0, and -f turns an HTTP error answer into a
  // non-zero exit.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::remove(file.c_str());

  Delta after;
  ASSERT_EQ(book_->Changes(before.token, after), Status::kOk) << book_->error();
  ASSERT_EQ(after.changed.size(), 1u);
  // The href from the listing keeps the percent-encoding of the name curl used.
  EXPECT_EQ(after.changed[0].href, path_ + "from%20phone.vcf");
  std::vector<RemoteCard> cards;
  // One href exists and one was never created. A missing member is left out of cards instead of
  // failing the whole fetch.
  ASSERT_EQ(book_->Fetch({after.changed[0].href, path_ + "never-there.vcf"}, cards), Status::kOk)
      << book_->error();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].href, after.changed[0].href);
  EXPECT_EQ(cards[0].etag, after.changed[0].etag);
  // Compared byte for byte: the client must hand back the server's text without reformatting it.
  EXPECT_EQ(cards[0].vcard, card);
}

TEST_F(RadicaleTest, AConnectionCutMidAnswerFailsWithAClearError) {
  Add("ann");
  Add("bob");
  // Inside the status line, and inside the body of the listing.
  for (std::size_t cut : {std::size_t{10}, std::size_t{300}}) {
    testing::CuttingProxy proxy(radicale_->port(), cut);
    auto book = OpenServer(proxy.url(path_), radicale_->options());
    Delta delta;
    EXPECT_EQ(book->Changes("", delta), Status::kFailed) << cut;
    // The error must name the host it was talking to and say the answer was cut, and must never
    // contain the password.
    EXPECT_NE(book->error().find("127.0.0.1"), std::string::npos) << book->error();
    EXPECT_NE(book->error().find("cut"), std::string::npos) << book->error();
    EXPECT_EQ(book->error().find(Radicale::kPassword), std::string::npos) << book->error();
  }
}

}  // namespace
}  // namespace vantry::sync
