// The web-page option dialogs of the three site styles driven in memory:
// which settings Write stores, what the Default buttons and Cancel leave.
#include <gtest/gtest.h>

#include "html/html_dialogs.h"
#include "support/memory_dialog.h"

namespace vantry::testing {
namespace {

using Text = std::string BookSettings::*;
using Flag = std::uint16_t BookSettings::*;

// Each entry describes one site style: the dialog template, the control ids that differ between
// styles, and member pointers into BookSettings, so one loop body can reach each style's own
// fields.
struct Style {
  const char* name;
  SiteStyle style;
  const DialogTemplate& (*tmpl)();
  int title_id;
  Text title;
  int record_id, record_default;
  Text record;
  Flag all_records, index_only;
  Flag show_home;  // nullptr: the style has no index fields
};

// The column style has its own title and Default-button ids and a null show_home, while the row
// and simple styles share the kHtml ids.
const Style kStyles[] = {
    {"row", SiteStyle::kRow, RowOptionsTemplate, kHtmlTitle, &BookSettings::row_title, kHtmlRecordBody,
     kHtmlRecordDefault, &BookSettings::row_record_body, &BookSettings::row_all_records,
     &BookSettings::row_index_only, &BookSettings::row_show_home},
    {"column", SiteStyle::kColumn, ColumnOptionsTemplate, kColumnTitle, &BookSettings::col_title, kColumnRecordBody,
     kColumnRecordDefault, &BookSettings::col_record_body, &BookSettings::col_all_records,
     &BookSettings::col_index_only, nullptr},
    {"simple", SiteStyle::kSimple, SimpleOptionsTemplate, kHtmlTitle, &BookSettings::simple_title, kHtmlRecordBody,
     kHtmlRecordDefault, &BookSettings::simple_record_body, &BookSettings::simple_all_records,
     &BookSettings::simple_index_only, &BookSettings::simple_show_home},
};

TEST(SiteOptionsDialog, WriteStoresTheTextsAndTheBoxes) {
  for (const Style& s : kStyles) {
    SCOPED_TRACE(s.name);
    BookSettings settings;
    settings.*s.title = "My friends";
    settings.*s.record = "<body>";
    // record_body starts with a marker, so later checks can tell whether Write or Cancel replaced
    // it.
    std::string record_body = "unchanged";
    SiteOptionsProc proc(s.style, settings, record_body);
    MemoryDialog d(s.tmpl(), proc);
    d.Initialize();
    EXPECT_EQ(d.GetText(s.title_id), "My friends");
    EXPECT_EQ(d.GetText(s.record_id), "<body>");
    // The check boxes use the shared kHtmlAllRecords and kHtmlIndexOnly ids in every style;
    // default-constructed settings show all-records checked and index-only clear.
    EXPECT_TRUE(d.IsChecked(kHtmlAllRecords));
    EXPECT_FALSE(d.IsChecked(kHtmlIndexOnly));
    d.Type(s.title_id, std::string(300, 't'));
    d.Type(s.record_id, "<body bgcolor=#DDEEFF>");
    d.Click(kHtmlIndexOnly);
    // A null show_home skips both the click and the later check for the column style.
    if (s.show_home) d.Click(kHtmlShowHome);
    d.Click(kHtmlWrite);
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(settings.*s.title, std::string(249, 't'));
    EXPECT_EQ(settings.*s.record, "<body bgcolor=#DDEEFF>");
    // Write copies the typed body into the caller's record_body as well as into the style's own
    // setting.
    EXPECT_EQ(record_body, "<body bgcolor=#DDEEFF>");  // the card pages take the style's tag
    EXPECT_EQ(settings.*s.all_records, 0);
    EXPECT_EQ(settings.*s.index_only, 1);
    if (s.show_home) {
      EXPECT_EQ(settings.*s.show_home, 1);
    }
  }
}

TEST(SiteOptionsDialog, DefaultTakesEffectAtOnceAndCancelKeepsOnlyThat) {
  for (const Style& s : kStyles) {
    SCOPED_TRACE(s.name);
    BookSettings settings;
    settings.*s.title = "My friends";
    settings.*s.record = "<body>";
    std::string record_body = "unchanged";
    SiteOptionsProc proc(s.style, settings, record_body);
    MemoryDialog d(s.tmpl(), proc);
    d.Initialize();
    d.Type(s.title_id, "Not kept");
    d.Click(kHtmlIndexOnly);
    // The Default button fills the record field with kDefaultRecordBody and leaves the dialog
    // open.
    d.Click(s.record_default);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(d.GetText(s.record_id), kDefaultRecordBody);
    d.Escape();  // only the dialog's own buttons close it
    EXPECT_FALSE(d.Ended());
    d.Click(kHtmlCancel);
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.result(), 0);
    // The default body has already reached the settings even though the dialog was cancelled; the
    // typed title and the index-only click have not.
    EXPECT_EQ(settings.*s.record, kDefaultRecordBody);
    EXPECT_EQ(settings.*s.title, "My friends");
    EXPECT_EQ(settings.*s.index_only, 0);
    // Only Write touches record_body; Cancel leaves the marker in place.
    EXPECT_EQ(record_body, "unchanged");
  }
}

// Runs once without and once with the never-show click; show starts at 1 and is written back
// through the reference the procedure holds.
TEST(FileNameMessage, ShowsTheIndexFileAndCanBeSwitchedOff) {
  for (bool never : {false, true}) {
    const std::string name = "/home/ann/site/index.htm";
    int show = 1;
    FileNameMessageProc proc(name, show);
    MemoryDialog d(FileNameMessageTemplate(), proc);
    d.Initialize();
    EXPECT_EQ(d.GetText(kHtmlFileName), name);
    if (never) d.Click(kHtmlNeverShow);
    d.Click(kHtmlWrite);
    EXPECT_TRUE(d.Ended());
    // show drops to 0 only when never-show was clicked before Write.
    EXPECT_EQ(show, never ? 0 : 1);
  }
}

}  // namespace
}  // namespace vantry::testing
