// Two books ("devices") and a phone sharing contacts through a real CardDAV
// server: radicale, started for these tests on a free port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/radicale.h"
#include "sync/carddav.h"
#include "sync/device.h"
#include "transfer/vcard.h"

namespace vantry {
namespace {

namespace fs = std::filesystem;
using testing::Device;
using testing::Radicale;

class EndToEndTest : public testing::RadicaleSuite {
 protected:
  void SetUp() override {
    ASSERT_TRUE(radicale_->running()) << radicale_->log();
    name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    url_ = radicale_->MakeAddressBook(name_);
    ASSERT_FALSE(url_.empty());
  }
  sync::SyncSummary SyncOf(Device& device) {
    auto server = sync::OpenServer(url_, radicale_->options());
    sync::SyncSummary summary = device.Sync(*server);
    EXPECT_TRUE(summary.ok()) << summary.error;
    return summary;
  }
  // A contact put on the server by another client, as a phone does.
  void PutFromPhone(const std::string& file_name, const std::string& vcard) {
    const fs::path file = fs::temp_directory_path() / ("vantry_phone_" + name_ + ".vcf");
    std::ofstream(file, std::ios::binary) << vcard;
    const std::string command = "curl -s -f -o /dev/null -T " + file.string() + " -u " + Radicale::kUser + ":" +
                                Radicale::kPassword + " '" + url_ + file_name + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    fs::remove(file);
  }

  std::string name_, url_;
};


TEST_F(EndToEndTest, TwoDevicesAndAPhoneShareTheirChanges) {
  Device a, b;
  a.Add("Smith", "John", "555-0100");
  a.Add("Adams", "Ann", "555-0200");
  EXPECT_EQ(SyncOf(a).sent, 2);
  EXPECT_EQ(SyncOf(b).received, 2);
  EXPECT_EQ(b.Text("Smith", kHomePhone), "555-0100");

  a.Edit("Smith", kHomePhone, "555-0111");
  b.Remove("Adams");
  PutFromPhone("from%20phone.vcf",
               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nN:Cole;Cy;;;\r\nFN:Cy Cole\r\nTEL;TYPE=CELL:555-0300\r\n"
               "EMAIL:cy@example.org\r\nEND:VCARD\r\n");
  SyncOf(a);
  SyncOf(b);
  SyncOf(a);
  for (Device* device : {&a, &b}) {
    EXPECT_EQ(device->Text("Smith", kHomePhone), "555-0111");
    EXPECT_EQ(device->Count("Adams"), 0);
    EXPECT_EQ(device->Text("Cole", kCellPhone), "555-0300");
    EXPECT_EQ(device->Text("Cole", kEmail), "cy@example.org");
  }
  // Nothing left to do: a sync now sends and receives nothing.
  const sync::SyncSummary quiet = SyncOf(b);
  EXPECT_EQ(quiet.sent + quiet.received + quiet.deleted_here + quiet.deleted_there, 0);
}

TEST_F(EndToEndTest, AConflictKeepsTheBooksValueInTheNote) {
  Device a, b;
  a.Add("Smith", "John", "555-0100");
  SyncOf(a);
  SyncOf(b);
  a.Edit("Smith", kHomePhone, "555-0111");
  b.Edit("Smith", kHomePhone, "555-0122");
  SyncOf(a);
  const sync::SyncSummary summary = SyncOf(b);
  ASSERT_EQ(summary.conflicts.size(), 1u);
  EXPECT_EQ(b.Text("Smith", kHomePhone), "555-0111");  // the server's value
  EXPECT_NE(b.Text("Smith", kNote).find("555-0122"), std::string::npos) << b.Text("Smith", kNote);
  SyncOf(a);
  EXPECT_EQ(a.Text("Smith", kNote), b.Text("Smith", kNote));
}

// A restarted server, and one that forgot its sync history: the next sync
// takes up where the server is, without a duplicate.
TEST_F(EndToEndTest, RestartedServerAndForgottenTokens) {
  Device a, b;
  a.Add("Smith", "John", "555-0100");
  SyncOf(a);
  SyncOf(b);
  ASSERT_TRUE(radicale_->Restart()) << radicale_->log();
  a.Add("Young", "Yves");
  SyncOf(a);
  // Radicale keeps the history behind its tokens in a cache folder.
  std::vector<fs::path> caches;
  for (const auto& entry : fs::recursive_directory_iterator(radicale_->storage()))
    if (entry.path().filename() == ".Radicale.cache") caches.push_back(entry.path());
  ASSERT_FALSE(caches.empty());
  for (const fs::path& cache : caches) fs::remove_all(cache);
  b.Edit("Smith", kHomePhone, "555-0199");
  const sync::SyncSummary summary = SyncOf(b);
  EXPECT_TRUE(summary.full);
  for (Device* device : {&a, &b}) SyncOf(*device);
  for (Device* device : {&a, &b}) {
    EXPECT_EQ(device->Count("Smith"), 1);
    EXPECT_EQ(device->Count("Young"), 1);
    EXPECT_EQ(device->Text("Smith", kHomePhone), "555-0199");
  }
}

}  // namespace
}  // namespace vantry
