/*
 * Tests the HTML output for cards: single card pages from CardPageHtml, the conversion of notes
 * with URL and mail links, escaping and file naming, and whole sites written by WriteSite in row,
 * column and simple styles. HtmlTest adds cards to a Book's store with a layout mode and flags.
 * SiteTest also makes a temporary folder per process, fills the book with four cards, one deleted
 * and one hidden, and removes the folder afterwards. Most checks compare exact page text, so any
 * change in spacing or tag spelling in the writers must be made here too. Later tests put hostile
 * text into fields and settings and expect it back as escaped text or replaced.
 */
#include "html/html.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/files.h"

namespace vantry {
namespace {

namespace fs = std::filesystem;

class HtmlTest : public ::testing::Test {
 protected:
  // The mode goes into the card's 16-bit mode. In these tests 1 writes City, State and Zip on one
  // line, while 0 writes City and State as separate lines and leaves out Zip.
  CardRef Add(const std::map<int, std::string>& fields, int mode = 1, std::uint16_t flags = 0) {
    const CardRef c = book.store.NewCard();
    for (const auto& [slot, text] : fields) book.store.SetText(c, slot, text);
    book.store.Card(c).mode = static_cast<std::int16_t>(mode);
    book.store.Card(c).flags = flags;
    book.store.InsertPlain(c);
    return c;
  }
  // Renders with kInitialRecordBody as the page's body tag.
  std::string Page(CardRef c) { return CardPageHtml(book.store, c, kInitialRecordBody); }

  ScriptedHost host;
  Book book{host};
};

// The title puts the first name before the last, while the strong cell writes "Last, First".
const std::string kHead =
    "<html>\n<head>\n<title>Address for: John Smith </title>\n</head>\n<body bgcolor=#FFFFCC>\n"
    "<H2><center>John Smith</center></H2>\n<center>\n<table border >\n   <TR>\n"
    "        <TD> <strong>Smith, John</strong></TD>\n";
const std::string kPhonesEmpty =
    "        </TD>\n        <TD><B>Work</B></TD>\n          <TD></TD>\n   </TR>\n"
    "   <TR>\n         <TD><B>Cell</B></TD>\n          <TD></TD>\n   </TR>\n"
    "   <TR>\n         <TD><B>FAX</B></TD>\n          <TD></TD>\n   </TR>\n"
    "   <TR>\n         <TD><B>Home</B></TD>\n          <TD></TD>\n   </TR>\n";
// Ends with the address cell left open, so each test appends that cell's contents.
const std::string kAddressHead =
    "   <TR>\n        <TD><CENTER><B>ADDRESS</B></CENTER></TD>\n        <TD COLSPAN=2><CENTER><B>PHONES</B></TD>\n"
    "   </TR>\n   <TR>\n        <TD ROWSPAN=4>";
const std::string kTail = "</table>\n</center>\n</body>\n</html>\n";

// With no address the US layout still writes one "<br>" in the address cell; the international
// layout writes nothing there.
TEST_F(HtmlTest, NameOnlyCardInBothLayouts) {
  const CardRef usa = Add({{kLastName, "Smith"}, {kFirstName, "John"}}, 1);
  EXPECT_EQ(Page(usa), kHead + "        <TD COLSPAN=2></TD>\n   </TR>\n" + kAddressHead + "<br>\n" + kPhonesEmpty + kTail);
  const CardRef intl = Add({{kLastName, "Smith"}, {kFirstName, "John"}}, 0);
  EXPECT_EQ(Page(intl), kHead + "        <TD COLSPAN=2></TD>\n   </TR>\n" + kAddressHead + kPhonesEmpty + kTail);
}

TEST_F(HtmlTest, FullCardAndAddressTails) {
  const CardRef c = Add({{kLastName, "Smith"}, {kFirstName, "John"}, {kEmail, "js@x.org"}, {kUrl, "http://x.org/js"},
                         {kAddress1, "1 Main St"}, {kCity, "Springfield"}, {kZip, "62701"}, {kWorkPhone, "555-1"},
                         {kNote, std::string("one\r\ntwo\0", 9)}});
  const std::string page = Page(c);
  EXPECT_NE(page.find("        <TD COLSPAN=2> <A HREF=\"mailto:js@x.org\"> js@x.org </a> </TD>\n   </TR>\n"
                      "   <TR>\n         <TD COLSPAN=3>\n      <strong>URL</strong> <A HREF=\"http://x.org/js\">"
                      "http://x.org/js</A></TD>\n</TR>\n"),
            std::string::npos);
  // City and Zip without State: no comma.
  EXPECT_NE(page.find("<TD ROWSPAN=4>  1 Main St<br>\n  Springfield  62701<br><br>\n        </TD>\n"), std::string::npos);
  // A filled phone shows its value in the cell that kPhonesEmpty leaves empty.
  EXPECT_NE(page.find("        <TD><B>Work</B></TD>\n        <TD>555-1</TD>\n"), std::string::npos);
  // The notes come last, just before kTail. Each CRLF becomes a line break, and the counted NUL at
  // the end of the note is dropped.
  EXPECT_NE(page.find("   <TR>\n         <TD> <B>NOTES</B></TD>\n         <TD COLSPAN=2></TD>\n   </TR>\n   <TR>\n"
                      "         <TD COLSPAN=3>\none<br>\ntwo<br>\n         </TD>\n   </TR>\n" + kTail),
            std::string::npos);
  const CardRef intl = Add({{kLastName, "I"}, {kFirstName, "J"}, {kCity, "Line 3"}, {kState, "Line 4"}, {kZip, "Z"}}, 0);
  EXPECT_NE(Page(intl).find("<TD ROWSPAN=4>  Line 3<br>\n  Line 4<br>\n        </TD>\n"), std::string::npos);
  // The US layout joins them as "City,  State  Zip" and adds a second "<br>".
  const CardRef full = Add({{kLastName, "U"}, {kFirstName, "S"}, {kCity, "C"}, {kState, "ST"}, {kZip, "Z"}}, 1);
  EXPECT_NE(Page(full).find("<TD ROWSPAN=4>  C,  ST  Z<br><br>\n"), std::string::npos);
}

TEST(NoteConversion, Links) {
  const struct {
    const char* note;
    const char* html;
  } cases[] = {
      {"see http://a.org/x now", "see <A HREF=\"http://a.org/x\">http://a.org/x</A> now<br>\n"},
      {"one\r\ntwo", "one<br>\ntwo<br>\n"},
      {"one\r\ntwo\r\n", "one<br>\ntwo<br>\n"},
      {"\r\nafter", "<br>\nafter<br>\n"},
      {"", "<br>\n"},
      {"mail bob@x.org or amy@y.net", "mail <A HREF=\"mailto:bob@x.org\">bob@x.org</A> or <A HREF=\"mailto:amy@y.net\">amy@y.net</A><br>\n"},
      {"bad @x.org then bob@x.org", "bad @x.org then bob@x.org<br>\n"},  // a blank before the @ ends the pass
      {"no dot a@b then c@d.e", "no dot a@b then c@d.e<br>\n"},
      {"line\r\nbob@x.org", "line<br>\n<A HREF=\"mailto:bob@x.org\">bob@x.org</A><br>\n"},
      {"http://a.org/?q=1&r=<2> x", "<A HREF=\"http://a.org/?q=1&amp;r=&lt;2&gt;\">http://a.org/?q=1&amp;r=&lt;2&gt;</A> x<br>\n"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;<br>\n"},
      {"http://a.org/@x b@c.de", "<A HREF=\"http://a.org/@x\">http://a.org/@x</A> <A HREF=\"mailto:b@c.de\">b@c.de</A><br>\n"},
  };
  // A CRLF becomes "<br>\n", but a final CRLF adds no extra break, and an empty note still gives
  // one break. Once a mail candidate fails, as with "a@b", later addresses on that pass stay plain
  // text. URL text is escaped both in HREF and in the link text.
  for (const auto& c : cases) EXPECT_EQ(ConvertNote(c.note), c.html) << c.note;
  // Only the first 4094 bytes of a long note are used.
  const std::string converted = ConvertNote(std::string(5000, 'n'));
  EXPECT_EQ(converted, std::string(4094, 'n') + "<br>\n");

  // On success the text keeps what precedes the link and rest gets what follows it.
  std::string text = "a http://b.c d", link, rest;
  ASSERT_TRUE(MakeUrlLink(text, link, rest));
  EXPECT_EQ(text, "a ");
  EXPECT_EQ(rest, " d");
  text = "nothing here";
  // On failure the text is left alone, and the out strings are cleared even though they held the
  // last call's results.
  EXPECT_FALSE(MakeMailLink(text, link, rest));
  EXPECT_EQ(text, "nothing here");
  EXPECT_TRUE(link.empty() && rest.empty());
}

// The first name " " shows as a comma and two spaces after the escaped last name. The e-mail with
// a quote is not taken as an address, so it is written as escaped text with no link.
TEST_F(HtmlTest, EscapingAndSafeFileNames) {
  const CardRef c = Add({{kLastName, "<b>Evil & \"Co\""}, {kFirstName, " "}, {kCardKey, "../x/\\y"}, {kEmail, "a\"b@c.d"}});
  const std::string page = Page(c);
  EXPECT_NE(page.find("<strong>&lt;b&gt;Evil &amp; &quot;Co&quot;,  </strong>"), std::string::npos);
  EXPECT_NE(page.find("<TD COLSPAN=2> a&quot;b@c.d </TD>"), std::string::npos);  // no address: no link
  EXPECT_EQ(page.find("mailto:"), std::string::npos);
  EXPECT_EQ(page.find("<b>Evil"), std::string::npos);
  // In "../x/\\y" the first dot and every slash or backslash become "_", giving "_._x__y".
  EXPECT_EQ(PageFileName(book.store, c), "_._x__y.htm");
  const CardRef ctrl = Add({{kLastName, "C"}, {kCardKey, std::string("a\x01" "b\x7F", 4)}});
  // The control bytes 0x01 and 0x7F are each replaced by "_".
  EXPECT_EQ(PageFileName(book.store, ctrl), "a_b_.htm");
  // Only the file name is kept, cut to 19 characters. "a-very-long-file-name.htm" becomes
  // "a-very-long-file-na", while the nine-character "plain.htm" is kept whole.
  EXPECT_EQ(IndexFileNameOf("/home/me/a-very-long-file-name.htm"), "a-very-long-file-na");
  EXPECT_EQ(IndexFileNameOf("plain.htm"), "plain.htm");
}

// Pages stay Windows-1252; what it lacks is written as character references,
// in text and in attributes alike, and a Western page keeps its bytes.
TEST_F(HtmlTest, CharactersBeyondWindows1252BecomeReferences) {
  const CardRef c = Add({{kLastName, "Wałęsa"}, {kFirstName, "Émile"}, {kEmail, "łucja@example.pl"},
                         {kNote, "山田 😀"}, {kCardKey, "wałę0001"}});
  const std::string page = Page(c);
  EXPECT_NE(page.find("<title>Address for: \xC9mile Wa&#322;&#281;sa </title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<A HREF=\"mailto:&#322;ucja@example.pl\">"), std::string::npos) << page;
  EXPECT_NE(page.find("&#23665;&#30000; &#128512;<br>"), std::string::npos) << page;
  // É is the one character here that Windows-1252 has, so 0xC9 is the only byte at or above 0x80.
  for (const char b : page) EXPECT_TRUE(static_cast<unsigned char>(b) < 0x80 || b == '\xC9') << page;
  // The name on disk stays UTF-8, while PageLink percent-encodes each of its non-ASCII bytes for
  // the HREF.
  EXPECT_EQ(PageFileName(book.store, c), "wałę0001.htm");  // file names on disk are UTF-8
  EXPECT_EQ(PageLink(PageFileName(book.store, c)), "wa%C5%82%C4%990001.htm");
}

class SiteTest : public HtmlTest {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test runs from sharing a folder. A leftover folder from a
    // crashed run is removed first.
    dir = fs::temp_directory_path() / ("vantry_site_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Smith is added first, but the lists show Adams first, and Adams's page is the one each
    // frameset opens. The deleted and hidden cards get neither a page nor a list row.
    Add({{kLastName, "Smith"}, {kFirstName, "John"}, {kEmail, "js@x.org"}, {kWorkPhone, "555-1"}, {kCardKey, "smit0001"}});
    Add({{kLastName, "Adams"}, {kFirstName, "Ann"}, {kCardKey, "adam0002"}});
    Add({{kLastName, "Gone"}, {kFirstName, "G"}, {kCardKey, "gone0003"}}, 1, kFlagDeleted);
    Add({{kLastName, "Hid"}, {kFirstName, "H"}, {kCardKey, "hid0004"}}, 1, kFlagHidden);
  }
  void TearDown() override { fs::remove_all(dir); }
  // A missing file reads as "(missing)", so a failed comparison shows a readable value.
  std::string Read(const std::string& name) { return ReadWholeFile((dir / name).string()).value_or("(missing)"); }
  // Full path of the style's main file inside the temporary folder.
  std::string Main(SiteStyle style) { return (dir / std::string(SiteMainFile(style))).string(); }
  fs::path dir;
};

TEST_F(SiteTest, FrameRowSite) {
  const SiteResult r = WriteSite(book, SiteStyle::kRow, Main(SiteStyle::kRow), "<body row>");
  // Only the two cards that are neither deleted nor hidden are counted.
  EXPECT_EQ(r.cards, 2);
  EXPECT_TRUE(r.failed.empty());
  EXPECT_EQ(Read("framerow.htm"),
            "<HTML>\n<HEAD>\n<TITLE>Row Name List</TITLE>\n</HEAD>\n<FRAMESET>\n</HEAD>\n<FRAMESET ROWS=\"35%,65%\">\n"
            "<FRAME SRC=\"namelist.htm\" NAME=\"MAIN\" NORESIZE>\n<FRAME SRC=\"adam0002.htm\" NAME=\"BOTTOM\" NORESIZE>\n"
            "</FRAMESET>\n<NOFRAMES>\n<BODY>\n</HTML>");
  EXPECT_EQ(Read("ttitle.htm"),
            "<body bgcolor=#33FFCC>\n<table border=0 width=100%>\n<TR VAILGN=TOP>\n<TH ALIGN=CENTER>Name</TH>\n"
            "<TH ALIGN=CENTER>E-Mail</TH>\n<TH ALIGN=CENTER>Work</TH>\n<TH ALIGN=CENTER>Cell/Pg</TH>\n</TR>\n</table>\n</HTML>\n");
  // A column with no value for a card shows "-", and the list ends with a dashed row holding one
  // cell per shown column.
  EXPECT_EQ(Read("namelist.htm"),
            "<body bgcolor=#FFCCFF>\n<table border width=100%>\n<TR VALIGN=\"TOP\">\n"
            "        <TD><a HREF=\"adam0002.htm\" \t\t\t\tTARGET=\"BOTTOM\">Adams, Ann</a></TD>"
            "      <TD ALIGN=CENTER>-</TD>\n      <TD ALIGN=CENTER>-</TD>\n      <TD ALIGN=CENTER>-</TD>\n</TR>\n"
            "<TR>\n        <TD><a HREF=\"smit0001.htm\" \t\t\t\tTARGET=\"BOTTOM\">Smith, John</a></TD>"
            " <TD><a HREF=\"mailto:js@x.org\">js@x.org</a></TD>  <TD ALIGN=LEFT>(w) 555-1</TD>\n"
            "      <TD ALIGN=CENTER>-</TD>\n</TR>\n"
            "<TR><TD ALIGN=CENTER> -------------- </TD>\n<TD ALIGN=CENTER> ------------- </TD>\n"
            "<TD ALIGN=CENTER> ------------- </TD>\n<TD ALIGN=CENTER> ------------- </TD>\n"
            "</table>\n<HR SIZE=4>\n</NOFRAMES>\n</HTML>\n");
  // The body tag handed to WriteSite is the one used on the card pages.
  EXPECT_NE(Read("adam0002.htm").find("<body row>\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "gone0003.htm"));
  EXPECT_FALSE(fs::exists(dir / "hid0004.htm"));
  // The book remembers the main file name the site was written to.
  EXPECT_EQ(book.settings.index_file_name, "framerow.htm");
}

// The title frame adds a 40-pixel first row. With every optional column off, only Name is left. A
// zero row_all_records writes no card pages, so adam0002.htm is never created.
TEST_F(SiteTest, RowSiteWithTitleFrameAndNoColumns) {
  BookSettings& s = book.settings;
  s.row_title_frame = 1;
  s.row_show_email = s.row_show_work = s.row_show_cell = 0;
  s.row_all_records = 0;
  WriteSite(book, SiteStyle::kRow, Main(SiteStyle::kRow), kInitialRecordBody);
  EXPECT_NE(Read("framerow.htm").find("<FRAMESET ROWS=\"40,35%,65%\">\n<FRAME SRC=\"ttitle.htm\" NAME=\"TITLE_LINE\" "
                                      "MARGINHEIGHT=0 MARGINWIDTH=0 SCROLLING = \"no\" NORSIZE>\n"),
            std::string::npos);
  EXPECT_EQ(Read("ttitle.htm"), "<body bgcolor=#33FFCC>\n<table border=0 width=100%>\n<TR VAILGN=TOP>\n"
                                "<TH ALIGN=CENTER>Name</TH>\n</TR>\n</table>\n</HTML>\n");
  const std::string names = Read("namelist.htm");
  EXPECT_NE(names.find("Adams, Ann</a></TD></TR>\n"), std::string::npos);
  EXPECT_NE(names.find("<TR><TD ALIGN=CENTER> -------------- </TD>\n</table>"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "adam0002.htm"));
}

// An empty header text gives an empty heading cell. Turning the title frame off then drops the
// outer ROWS frameset.
TEST_F(SiteTest, FrameColumnSite) {
  book.settings.col_header_text = "";
  WriteSite(book, SiteStyle::kColumn, Main(SiteStyle::kColumn), kInitialRecordBody);
  EXPECT_EQ(Read("framecol.htm"),
            "<HTML>\n<HEAD>\n<TITLE>Column Name List</TITLE>\n</HEAD>\n<FRAMESET>\n"
            "<FRAMESET ROWS=\"40,*\"><FRAME SRC=\"coltitle.htm\" NAME=\"TITLE_LINE\" MARGINHEIGHT=0 MARGINWIDTH=0 "
            "SCROLLING = \"no\" NORSIZE>\n<FRAMESET COLS=\"170,*\"><FRAME SRC=\"collist.htm\" NAME=\"MAIN\" "
            "MARGINHEIGHT=0 MARGINWIDTH=0 SCROLLING=\"auto\" NORESIZE>\n<FRAME SRC=\"adam0002.htm\" MARGINWIDTH=5 "
            "MARGINHEIGHT=0 NAME=\"FRAME2_TAR\" SCROLLING=\"auto\">\n</FRAMESET>\n</FRAMESET>\n<FRAMESET\n</HTML>");
  EXPECT_EQ(Read("coltitle.htm"), "<body bgcolor=#33FFCC>\n<table border=0 width=100%>\n<TR VAILGN=TOP>\n"
                                  "<TH ALIGHN=CENTER></TH>\n</TR>\n</table>\n</HTML>\n");
  EXPECT_EQ(Read("collist.htm"),
            "<body bgcolor=#FFCCFF>\n<table border width=100%>\n<TR VALIGN=\"TOP\">\n"
            "        <TD><a HREF=\"adam0002.htm\" \t\t\t\tTARGET=\"FRAME2_TAR\">Adams, Ann</a></TD></TR>\n"
            "<TR>\n        <TD><a HREF=\"smit0001.htm\" \t\t\t\tTARGET=\"FRAME2_TAR\">Smith, John</a></TD></TR>\n"
            "<TR><TD ALIGN=CENTER> -------------- </TD>\n</table>\n<HR SIZE=4>\n</NOFRAMES>\n</HTML>\n");
  book.settings.col_title_frame = 0;
  WriteSite(book, SiteStyle::kColumn, Main(SiteStyle::kColumn), kInitialRecordBody);
  EXPECT_EQ(Read("framecol.htm").find("ROWS"), std::string::npos);
  EXPECT_NE(Read("framecol.htm").find("</FRAMESET>\n</FRAMESET>\n<FRAMESET\n</HTML>"), std::string::npos);
}

// The simple style writes one page with no frames, so its links carry no TARGET. Card pages are
// still written.
TEST_F(SiteTest, SimpleSite) {
  book.settings.simple_show_work = 0;
  WriteSite(book, SiteStyle::kSimple, Main(SiteStyle::kSimple), kInitialRecordBody);
  EXPECT_EQ(Read("indxonly.htm"),
            "<HTML>\n<HEAD>\n<TITLE>Name List Only</TITLE>\n</HEAD>\n<body bgcolor=#FFCCFF>\n"
            "<table border width=100%>\n<TR VALIGN=\"TOP\">\n"
            "        <TD><a HREF=\"adam0002.htm\" \t\t\t\t>Adams, Ann</a></TD>      <TD ALIGN=CENTER>-</TD>\n</TR>\n"
            "<TR>\n        <TD><a HREF=\"smit0001.htm\" \t\t\t\t>Smith, John</a></TD> <TD><a HREF=\"mailto:js@x.org\">"
            "js@x.org</a></TD></TR>\n<TR><TD ALIGN=CENTER> -------------- </TD>\n<TD ALIGN=CENTER> ------------- </TD>\n"
            "</table>\n<HR SIZE=4>\n</BODY>\n</HTML>\n");
  EXPECT_TRUE(fs::exists(dir / "smit0001.htm"));
}

// With every card hidden nothing is written, not even the main file, yet index_file_name is still
// set.
TEST_F(SiteTest, NothingVisibleWritesNothingAndFailuresAreListed) {
  for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c)) book.store.Card(c).flags |= kFlagHidden;
  const SiteResult none = WriteSite(book, SiteStyle::kRow, Main(SiteStyle::kRow), kInitialRecordBody);
  EXPECT_EQ(none.cards, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
  EXPECT_EQ(book.settings.index_file_name, "framerow.htm");

  for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c))
    book.store.Card(c).flags = static_cast<std::uint16_t>(book.store.Card(c).flags & ~kFlagHidden);
  // The folder at smit0001.htm makes that page's write fail. The failure is listed by full path,
  // while the index and the now-visible hid0004 page are still written.
  fs::create_directories(dir / "smit0001.htm" / "blocker");  // a folder where a page should go
  const SiteResult some = WriteSite(book, SiteStyle::kSimple, Main(SiteStyle::kSimple), kInitialRecordBody);
  ASSERT_EQ(some.failed.size(), 1u);
  EXPECT_EQ(some.failed[0], (dir / "smit0001.htm").string());
  EXPECT_TRUE(fs::exists(dir / "indxonly.htm"));
  EXPECT_TRUE(fs::exists(dir / "hid0004.htm"));
}

// A book from someone else: nothing in it may run in the reader's browser.
TEST_F(HtmlTest, WebAddressesBecomeLinksOnlyWhenTheyCannotRunAnything) {
  const struct {
    std::string url;
    bool link;
  } cases[] = {
      {"http://x.org/a", true},         {"HTTPS://x.org", true},       {"ftp://f.org/file", true},
      {"mailto:a@b.c", true},           {"www.example.com", true},     {"page.htm", true},
      {"/abs/path?q=a:b", true},        {"javascript:alert(1)", false}, {"JavaScript:alert(1)", false},
      {"  javascript:alert(1)", false}, {"java\tscript:alert(1)", false}, {"java\nscript:x", false},
      {"\x01javascript:x", false},      {"vbscript:msgbox(1)", false},  {"data:text/html,<script>x</script>", false},
      {"livescript:x", false},          {"file:///etc/passwd", false},  {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSafeLink(c.url), c.link) << c.url;
    // The empty URL is checked only through IsSafeLink.
    if (c.url.empty()) continue;
    const std::string page = Page(Add({{kLastName, "U"}, {kFirstName, "R"}, {kUrl, c.url}}));
    // An anchor appears exactly when IsSafeLink accepts the URL. The "URL" label is written either
    // way.
    EXPECT_EQ(page.find("<A HREF=\"" + EscapeHtml(c.url) + "\">") != std::string::npos, c.link) << c.url;
    EXPECT_NE(page.find("<strong>URL</strong> "), std::string::npos);
    if (!c.link) {
      EXPECT_EQ(page.find("<A HREF"), std::string::npos) << c.url;
    }
  }
  const struct {
    const char* mail;
    bool link;
  } mails[] = {{"a@b.c", true}, {"a b@c.d", false}, {"<x>@y.z", false}, {"a@b@c", false}, {"@b.c", false},
               {"a@", false},   {"a'b@c.d", false}, {"javascript:x@y", true}};
  // Blanks, angle brackets, a second "@", an apostrophe, or an empty part on either side of "@"
  // are rejected. A domain without a dot, as in "javascript:x@y", is accepted.
  for (const auto& m : mails) EXPECT_EQ(LooksLikeEmailAddress(m.mail), m.link) << m.mail;
  // "javascript:x@y" as an e-mail address is only ever behind "mailto:".
  EXPECT_NE(Page(Add({{kLastName, "M"}, {kEmail, "javascript:x@y"}})).find("HREF=\"mailto:javascript:x@y\""),
            std::string::npos);
}

// BodyTagIsSafe accepts one body start tag whose attributes have plain names, carry no event
// handler or style, and whose values hold no script URL even when spaced or written with
// references. SafeBodyTag returns an accepted tag unchanged and "<body>" otherwise.
TEST(BodyTags, OnlyOnePlainBodyStartTagStaysMarkup) {
  const struct {
    const char* tag;
    bool safe;
  } cases[] = {
      {"<body bgcolor=#FFFFCC>", true},
      {"<BODY BGCOLOR=\"#ffffff\" TEXT=black LINK='#0000FF'>", true},
      {"<body background=\"paper.gif\">", true},
      {"<body>", true},
      {"<body row>", true},
      {"<body></body>", false},
      {"<body bgcolor=red></BODY><script>alert(1)</script>", false},
      {"<body><SCRIPT>alert(1)</SCRIPT>", false},
      {"<body onload=alert(1)>", false},
      {"<body bgcolor=red ONLOAD = 'x()'>", false},
      {"<body/onload=alert(1)>", false},
      {"<body background=\"javascript:alert(1)\">", false},
      {"<body background=\" JaVa Script:alert(1)\">", false},
      {"<body background='java&#115;cript:x'>", false},
      {"<body style=\"background:url(data:image/svg+xml,x)\">", false},
      {"<script>alert(1)</script>", false},
      {"<bodyx>", false},
      {"<body =\"x onload=document.title=1337//\">", false},
      {"<body a/=\"x onload=alert(1)//\">", false},
      {"<body bgcolor=\"red\"onload=alert(1)>", false},
      {"<body bgcolor=red/>", true},  // the value is "red/"
      {"<body\tbgcolor=red>", true},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BodyTagIsSafe(c.tag), c.safe) << c.tag;
    EXPECT_EQ(SafeBodyTag(c.tag), c.safe ? c.tag : "<body>") << c.tag;
  }
}

// Titles and header text from the settings are always written as escaped text.
TEST_F(SiteTest, SettingsFromTheBookAreTextAndBodiesAreChecked) {
  BookSettings& s = book.settings;
  s.row_title = "</title><script>alert(1)</script>";
  s.col_title = "A & B <i>";
  s.simple_title = "\"quoted\"";
  s.col_header_text = "<img src=x onerror=alert(1)>";
  s.row_index_body = "<body onload=alert(1)>";
  s.row_header_body = "<body bgcolor=#33FFCC>";
  SiteResult r = WriteSite(book, SiteStyle::kRow, Main(SiteStyle::kRow), "<body><script>alert(2)</script>");
  EXPECT_NE(Read("framerow.htm").find("<TITLE>&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;</TITLE>"),
            std::string::npos);
  // rfind with position 0 tests that the file starts with the given text. The rejected index body
  // became "<body>".
  EXPECT_EQ(Read("namelist.htm").rfind("<body>\n<table border width=100%>", 0), 0u);
  EXPECT_EQ(Read("ttitle.htm").rfind("<body bgcolor=#33FFCC>\n", 0), 0u);
  EXPECT_NE(Read("adam0002.htm").find("</head>\n<body>\n<H2>"), std::string::npos);
  // Only the rejected bodies are reported, named by the part of the site they were meant for. The
  // accepted header body is not listed.
  EXPECT_EQ(r.unsafe_bodies, (std::vector<std::string>{"name list", "card pages"}));
  r = WriteSite(book, SiteStyle::kColumn, Main(SiteStyle::kColumn), kInitialRecordBody);
  EXPECT_NE(Read("framecol.htm").find("<TITLE>A &amp; B &lt;i&gt;</TITLE>"), std::string::npos);
  EXPECT_NE(Read("coltitle.htm").find("<TH ALIGHN=CENTER>&lt;img src=x onerror=alert(1)&gt;</TH>"), std::string::npos);
  EXPECT_TRUE(r.unsafe_bodies.empty());
  WriteSite(book, SiteStyle::kSimple, Main(SiteStyle::kSimple), kInitialRecordBody);
  EXPECT_NE(Read("indxonly.htm").find("<TITLE>&quot;quoted&quot;</TITLE>"), std::string::npos);
  // No written file may contain an opening script tag in any form.
  for (const char* f : {"framerow.htm", "namelist.htm", "ttitle.htm", "framecol.htm", "coltitle.htm", "collist.htm",
                        "indxonly.htm", "adam0002.htm", "smit0001.htm"})
    EXPECT_EQ(Read(f).find("<script"), std::string::npos) << f;
}

// No card page is written over one of the site's own files or over another
// card's page, and every link names the page its card got.
TEST_F(SiteTest, PageNamesNeverCollide) {
  // Deleting the fixture's four cards leaves only the table's cards in the site.
  for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c)) book.store.Card(c).flags = kFlagDeleted;
  const struct {
    const char* key;
    const char* page;
  } cards[] = {
      {"framerow", "framerow~2.htm"}, {"NameList", "NameList~2.htm"}, {"ttitle", "ttitle~2.htm"},
      {"indxonly", "indxonly~2.htm"}, {"collist", "collist~2.htm"},   {"mysite", "mysite~2.htm"},
      {"a/b", "a_b.htm"},             {"a\\b", "a_b~2.htm"},          {"smit0001", "smit0001.htm"},
      {"SMIT0001", "SMIT0001~2.htm"}, {"smit0001~2", "smit0001~2~2.htm"}, {"m\xC3\xBCll0023", "m\xC3\xBCll0023.htm"},
      {"M\xC3\x9CLL0023", "M\xC3\x9CLL0023~2.htm"}, {"ΣΟΦΙ0024", "ΣΟΦΙ0024.htm"}, {"σοφι0024", "σοφι0024~2.htm"},
  };
  // Names N00 to N14 make the list order follow the table.
  int n = 0;
  for (const auto& c : cards) {
    char last[8];
    std::snprintf(last, sizeof last, "N%02d", n++);  // list order is table order
    Add({{kLastName, last}, {kFirstName, "X"}, {kCardKey, c.key}});
  }
  const std::string main = (dir / "mysite.htm").string();
  std::vector<std::string> expected;
  for (const auto& c : cards) expected.push_back(c.page);
  // Keys named like the site's own files, or like the main file "mysite", get "~2", ignoring
  // letter case, as for "NameList". So do keys that clash after "/" and "\\" become "_", or that
  // differ only in case, like the Greek pair. "SMIT0001~2" then takes "smit0001~2", so the key
  // "smit0001~2" gets "smit0001~2~2".
  EXPECT_EQ(SitePageNames(book, main), expected);

  // Every card gets a page, and the main file takes the name the caller gave.
  book.settings.row_all_records = 1;
  WriteSite(book, SiteStyle::kRow, main, kInitialRecordBody);
  EXPECT_NE(Read("mysite.htm").find("<FRAMESET"), std::string::npos);
  // The bottom frame opens the first card's page, which was renamed away from "framerow".
  EXPECT_NE(Read("mysite.htm").find("<FRAME SRC=\"framerow~2.htm\" NAME=\"BOTTOM\""), std::string::npos);
  EXPECT_EQ(Read("namelist.htm").rfind("<body", 0), 0u);
  const std::string names = Read("namelist.htm");
  n = 0;
  for (const auto& c : cards) {
    char last[8];
    std::snprintf(last, sizeof last, "N%02d", n++);
    EXPECT_NE(Read(c.page).find(std::string("<title>Address for: X ") + last + " </title>"), std::string::npos) << c.page;
    // Each list link is PageLink of the page its own card got.
    EXPECT_NE(names.find(PageLink(c.page) + "\" \t\t\t\tTARGET=\"BOTTOM\">" + last + ", X</a>"), std::string::npos)
        << c.page;
  }
  // Each non-ASCII byte is percent-encoded.
  EXPECT_EQ(PageLink("m\xC3\xBCll0023.htm"), "m%C3%BCll0023.htm");
  // "#", "%" and "?" are percent-encoded while an inner space stays.
  EXPECT_EQ(PageLink("a b#c%d?.htm"), "a b%23c%25d%3F.htm");
  // HTML specials are escaped as references.
  EXPECT_EQ(PageLink("a\"<b>.htm"), "a&quot;&lt;b&gt;.htm");
  // An apostrophe is kept as it is.
  EXPECT_EQ(PageLink("o'Br9999.htm"), "o'Br9999.htm");
  // Only a leading space becomes "%20"; the one before ".htm" stays.
  EXPECT_EQ(PageLink(" Smith .htm"), "%20Smith .htm");
  EXPECT_EQ(PageLink("de V0007.htm"), "de V0007.htm");
}

}  // namespace
}  // namespace vantry
