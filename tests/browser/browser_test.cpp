// Opens the generated sites in headless Chromium from the file system and
// checks what it draws: the frames with their own body colours, the first
// card's page, and a page that a name link leads to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/ansi.h"
#include "platform/files.h"

#ifndef VANTRY_CLI
#error "VANTRY_CLI must name the vantry-cli program"
#endif
#ifndef VANTRY_DEMO_BOOK
#error "VANTRY_DEMO_BOOK must name the demo book"
#endif

namespace {

namespace fs = std::filesystem;

// Returns the first of the two fixed Chromium paths that exists, checked in order, or an empty
// string when neither does; SetUp reads the empty string as "skip this test".
std::string Chromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (fs::exists(path)) return path;
  return {};
}

// Each test gets a scratch folder named after the process id, with a Chromium profile inside it.
// Site asks vantry-cli to generate a site there, Shot and Dom run headless Chromium on files in
// it, and Share measures colours in Shot's screenshots. SetUp must have set browser and dir before
// any of these runs.
class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    browser = Chromium();
    // GTEST_SKIP here ends SetUp and the test body never runs; dir then stays empty, which
    // TearDown checks.
    if (browser.empty()) GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    // The process id keeps two test processes from sharing a folder; remove_all clears anything
    // left by an earlier run that had the same id.
    dir = fs::temp_directory_path() / ("vantry_browser_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // create_directories also makes dir itself, so this one call prepares both folders.
    fs::create_directories(dir / "profile");
  }
  void TearDown() override {
    // Without the guard, a skipped test would have dir / "profile" equal to the relative path
    // "profile" and would remove that folder from the working directory. Only the profile is
    // removed; sites, screenshots and logs are left in place.
    if (!dir.empty()) fs::remove_all(dir / "profile");
  }

  std::string Site(const char* style) {
    const std::string out = (dir / style).string();
    const std::string command = std::string(VANTRY_CLI) + " html " + VANTRY_DEMO_BOOK + " --style " + style +
                                " --out " + out + " > " + (dir / "main.txt").string();
    // EXPECT rather than ASSERT: a failed command is recorded, but the method still returns, and
    // the caller's later checks on the page fail instead.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string main = vantry::ReadWholeFile((dir / "main.txt").string()).value_or("");
    while (!main.empty() && main.back() == '\n') main.pop_back();
    return main;
  }

  // Takes a screenshot of the local file `page` in a 1000×700 window and loads it as a QImage,
  // which is null when no PNG was written. Scrollbars are hidden so they add no pixels to Share's
  // counts, and the virtual time budget lets frame pages load before the capture. Chromium's
  // combined output goes to chromium.log and is printed only when the command fails.
  QImage Shot(const std::string& page, const std::string& name) {
    const std::string png = (dir / (name + ".png")).string();
    // The disabled network, update and sync services keep the headless run from starting
    // background work; every call shares the one profile folder under dir.
    const std::string command =
        browser + " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                  " --disable-background-networking --disable-component-update --disable-sync"
                  " --hide-scrollbars --virtual-time-budget=3000 --window-size=1000,700"
                  " --user-data-dir=" + (dir / "profile").string() + " --screenshot=" + png + " file://" + page +
        " > " + (dir / "chromium.log").string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << vantry::ReadWholeFile((dir / "chromium.log").string()).value_or("");
    QImage image(QString::fromStdString(png));
    EXPECT_FALSE(image.isNull()) << png;
    // When VANTRY_SCREENSHOT_DIR is set, a copy of each non-null shot is saved there under the
    // same name; the folder is not created here, and a failed save is ignored.
    const char* keep = std::getenv("VANTRY_SCREENSHOT_DIR");
    if (keep && !image.isNull()) image.save(QString::fromStdString(std::string(keep) + "/" + name + ".png"));
    return image;
  }

  // The share of the rows y0..y1 painted in `rgb`.
  static double Share(const QImage& image, int y0, int y1, QRgb rgb) {
    long hits = 0, all = 0;
    for (int y = y0; y < std::min(y1, image.height()); ++y)
      for (int x = 0; x < image.width(); x += 2, ++all) hits += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    return all ? static_cast<double>(hits) / all : 0;
  }

  // The document Chromium ends up with at `url`; what the page printed to
  // the console goes to `console`.
  std::string Dom(const std::string& url, std::string& console) {
    const std::string log = (dir / "console.log").string();
    const std::string dom = (dir / "dom.html").string();
    const std::string command =
        browser + " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                  " --disable-background-networking --disable-component-update --disable-sync"
                  " --enable-logging=stderr --v=0 --virtual-time-budget=3000"
                  " --user-data-dir=" + (dir / "profile").string() + " --dump-dom '" + url + "' > " + dom + " 2> " + log;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    console += vantry::ReadWholeFile(log).value_or("");
    return vantry::ReadWholeFile(dom).value_or("");
  }

  // Path from Chromium(); SetUp skips the test when it is empty.
  std::string browser;
  // Stays empty until SetUp gets past the skip; every file a test makes goes under it.
  fs::path dir;
};

TEST_F(BrowserTest, FrameRowSiteShowsItsFrames) {
  const std::string main = Site("row");
  // main is the path Site returned, here the row style's frameset page.
  const QImage shot = Shot(main, "framerow");
  ASSERT_FALSE(shot.isNull());
  // Name list (index body) in the upper part, the first card (record body) below.
  EXPECT_GT(Share(shot, 0, shot.height() / 3, qRgb(0xFF, 0xCC, 0xFF)), 0.3);
  // Each third needs only 30% of its samples in the body colour, which leaves room for text, links
  // and frame borders.
  EXPECT_GT(Share(shot, shot.height() * 2 / 3, shot.height(), qRgb(0xFF, 0xFF, 0xCC)), 0.3);

  // A name link leads to a page that exists and renders.
  const std::string names = vantry::ReadWholeFile((fs::path(main).parent_path() / "namelist.htm").string()).value_or("");
  std::smatch m;
  // The pattern is case-sensitive and needs the uppercase HREF spelling of the raw namelist.htm;
  // m[1] is the first link target ending in .htm.
  ASSERT_TRUE(std::regex_search(names, m, std::regex("HREF=\"([^\"]+\\.htm)\"")));
  // The target is relative, so it is resolved against the folder of the main page.
  const fs::path target = fs::path(main).parent_path() / m[1].str();
  ASSERT_TRUE(fs::exists(target)) << target;
  const QImage page = Shot(target.string(), "card");
  // Over half of the samples in the record colour means the card page painted its own body. The
  // next check wants at least 0.5% in other colours, about 1750 of the 350000 samples taken from a
  // 1000×700 shot.
  EXPECT_GT(Share(page, 0, page.height(), qRgb(0xFF, 0xFF, 0xCC)), 0.5);
  EXPECT_GT(1.0 - Share(page, 0, page.height(), qRgb(0xFF, 0xFF, 0xCC)), 0.005);  // there is text on it
}

TEST_F(BrowserTest, FrameColumnAndSimpleSites) {
  const QImage col = Shot(Site("col"), "framecol");
  ASSERT_FALSE(col.isNull());
  // Rows 0 to 29 are sampled for the header frame's colour.
  EXPECT_GT(Share(col, 0, 30, qRgb(0x33, 0xFF, 0xCC)), 0.3);  // the header strip
  long list = 0, page = 0;
  // Samples two columns, x=60 in the name list and x=600 in the card frame, on every fourth row
  // from 60 down. A 700-high shot gives 160 samples in each, and more than 20 hits per column
  // shows that both frames painted their bodies. The masks drop alpha as Share does.
  for (int y = 60; y < col.height(); y += 4) {
    list += (col.pixel(60, y) & 0xFFFFFF) == 0xFFCCFF;
    page += (col.pixel(600, y) & 0xFFFFFF) == 0xFFFFCC;
  }
  EXPECT_GT(list, 20);
  EXPECT_GT(page, 20);
  // The simple style has only the name list, so the index colour over the whole page is enough.
  const QImage simple = Shot(Site("simple"), "indxonly");
  ASSERT_FALSE(simple.isNull());
  EXPECT_GT(Share(simple, 0, simple.height(), qRgb(0xFF, 0xCC, 0xFF)), 0.3);
}

// A book from someone else, written to make the site run its script, leave
// the site, or write pages over each other: nothing of it works, and every
// name still leads to its own card, accented keys included.
TEST_F(BrowserTest, AHostileBookRunsNothingAndEveryLinkFindsItsCard) {
  // Title and body settings and card fields carry markup and scripts whose only effect would be to
  // log a VANTRY-PWNED marker. Cards take the keys framerow and namelist that other site pages
  // use, two keys differ only in letter case, and one key holds URL-special characters.
  const std::string json = R"json({
    "settings": {"RowTitle": "</title><script>console.log('VANTRY-PWNED-TITLE')</script>",
                 "RowIndexBody": "<body onload=\"console.log('VANTRY-PWNED-BODY')\">",
                 "RowHeaderBody": "<body><meta http-equiv=refresh content='0;url=http://example.com/'>",
                 "RowRecordBody": "<body><script>console.log('VANTRY-PWNED-RECORD')</script>",
                 "RowTitleFrame": 1, "RowAllRecords": 1},
    "cards": [
      {"fields": {"Last_Name": "Evil", "First_Name": "Eve", "Dummy2": "framerow",
                  "URL": "javascript:console.log('VANTRY-PWNED-URL')",
                  "E_Mail": "<script>console.log('VANTRY-PWNED-MAIL')</script>@x.org",
                  "Note": "<script>console.log('VANTRY-PWNED-NOTE')</script> http://x.org/\"onmouseover=\"x"}},
      {"fields": {"Last_Name": "Müller", "First_Name": "Max", "Dummy2": "müll0023"}},
      {"fields": {"Last_Name": "Mueller", "First_Name": "Moritz", "Dummy2": "MÜLL0023"}},
      {"fields": {"Last_Name": "Name", "First_Name": "List", "Dummy2": "namelist"}},
      {"fields": {"Last_Name": "Zed", "First_Name": "Zoe", "Dummy2": "z#1?%"}}
    ]})json";
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the shell reads it.
  std::ofstream(dir / "hostile.json") << json;
  const fs::path site = dir / "hostile";
  // && runs html only if build succeeded. The redirections apply to the html command alone: its
  // warnings go to warnings.txt and its stdout is discarded, while build's messages reach the
  // test's own stderr.
  const std::string build = std::string(VANTRY_CLI) + " build " + (dir / "hostile.json").string() + " " +
                            (dir / "hostile.vnt").string() + " && " + VANTRY_CLI + " html " +
                            (dir / "hostile.vnt").string() + " --style row --out " + site.string() + " 2> " +
                            (dir / "warnings.txt").string() + " > /dev/null";
  ASSERT_EQ(std::system(build.c_str()), 0) << build;
  // The html run must have warned at least once that a body setting was written with <body>
  // instead.
  EXPECT_NE(vantry::ReadWholeFile((dir / "warnings.txt").string()).value_or("").find("written with <body> instead"),
            std::string::npos);

  std::string console;
  // A frameset after the time budget means the refresh meta in the header setting did not take the
  // browser away.
  const std::string top = Dom("file://" + (site / "framerow.htm").string(), console);
  EXPECT_NE(top.find("<frameset"), std::string::npos) << top;  // still the site, not somewhere else
  const std::string names = vantry::ReadWholeFile((site / "namelist.htm").string()).value_or("");
  // Matches the raw bytes of namelist.htm, not its DOM, in its exact link layout: uppercase HREF,
  // one space, one or more tabs, TARGET="BOTTOM", and "Last, First" as the text.
  const std::regex link("<a HREF=\"([^\"]+)\" \t+TARGET=\"BOTTOM\">([^<]+), ([^<]+)</a>");
  int cards = 0;
  for (auto it = std::sregex_iterator(names.begin(), names.end(), link); it != std::sregex_iterator(); ++it) {
    const std::string href = (*it)[1].str();
    // The raw page is Windows-1252, so the names are converted to UTF-8 before they are compared
    // with Chromium's DOM text; without this, "Müller" would not match.
    const std::string last = vantry::Cp1252ToUtf8((*it)[2].str()), first = vantry::Cp1252ToUtf8((*it)[3].str());
    const std::string page = Dom("file://" + site.string() + "/" + href, console);
    // Each link must open the card of the person it names, so two links reaching one page, such as
    // the keys that differ only in case, fail here. The space before </title> is part of the
    // page's title format.
    EXPECT_NE(page.find("<title>Address for: " + first + " " + last + " </title>"), std::string::npos)
        << href << " should show " << first << " " << last << ":\n" << page.substr(0, 300);
    ++cards;
  }
  // All five cards need a link, including those whose keys collide with framerow and namelist.
  EXPECT_EQ(cards, 5);
  // console holds the logs of every Dom call above, so one search covers all the pages.
  EXPECT_EQ(console.find("VANTRY-PWNED"), std::string::npos) << console;
  EXPECT_EQ(console.find("example.com"), std::string::npos) << console;
}

// Pages are Windows-1252 with character references for what it lacks: a
// browser shows Polish and Japanese names whole, in the list, on the card
// pages and in the page names the links lead to.
TEST_F(BrowserTest, PolishAndJapaneseNamesShowWhole) {
  const std::string json = R"json({
    "settings": {"RowTitle": "Książka adresowa — 住所録", "RowAllRecords": 1},
    "cards": [
      {"fields": {"Last_Name": "Wałęsa", "First_Name": "Łucja", "Note": "Zażółć gęślą jaźń", "E_Mail": "łucja@example.pl"}},
      {"fields": {"Last_Name": "山田", "First_Name": "太郎", "City": "東京都"}},
      {"fields": {"Last_Name": "Müller", "First_Name": "Jürgen"}}
    ]})json";
  // As above, the temporary stream is closed before the build command runs.
  std::ofstream(dir / "scripts.json") << json;
  const fs::path site = dir / "scripts";
  const std::string build = std::string(VANTRY_CLI) + " build " + (dir / "scripts.json").string() + " " +
                            (dir / "scripts.vnt").string() + " && " + VANTRY_CLI + " html " +
                            (dir / "scripts.vnt").string() + " --style row --out " + site.string() + " > /dev/null";
  ASSERT_EQ(std::system(build.c_str()), 0) << build;

  std::string console;
  // Here the list comes from Chromium's DOM, where character references are already decoded, so
  // link texts arrive as UTF-8 text.
  const std::string list = Dom("file://" + (site / "namelist.htm").string(), console);
  // icase and single spaces, because the dump writes tags back in lowercase with single spaces,
  // unlike the raw layout matched in the test above.
  const std::regex link("<a href=\"([^\"]+)\" target=\"BOTTOM\">([^<]+)</a>", std::regex::icase);
  std::vector<std::string> shown;
  for (auto it = std::sregex_iterator(list.begin(), list.end(), link); it != std::sregex_iterator(); ++it) {
    shown.push_back((*it)[2].str());
    const std::string page = Dom("file://" + site.string() + "/" + (*it)[1].str(), console);
    const std::string entry = (*it)[2].str();
    // Splits at the first ", "; for example "山田, 太郎" gives last "山田" and first "太郎".
    const std::string last = entry.substr(0, entry.find(", ")), first = entry.substr(entry.find(", ") + 2);
    EXPECT_NE(page.find("<title>Address for: " + first + " " + last + " </title>"), std::string::npos)
        << (*it)[1].str() << ":\n" << page.substr(0, 400);
    if (last == "Wałęsa") {
      EXPECT_NE(page.find("Zażółć gęślą jaźń"), std::string::npos) << page;
      // The mailto target must keep its Polish letters whole.
      EXPECT_NE(page.find("href=\"mailto:łucja@example.pl\""), std::string::npos) << page;
    }
    if (last == "山田") {
      EXPECT_NE(page.find("東京都"), std::string::npos) << page;
    }
  }
  // Checks both the order of the list and that it has exactly three links.
  EXPECT_EQ(shown, (std::vector<std::string>{"Müller, Jürgen", "Wałęsa, Łucja", "山田, 太郎"}));
  const std::string top = Dom("file://" + (site / "framerow.htm").string(), console);
  // The frameset's title must keep both its Polish and Japanese characters.
  EXPECT_NE(top.find("<title>Książka adresowa — 住所録</title>"), std::string::npos) << top;
}

}  // namespace

// QGuiApplication is built before InitGoogleTest, so Qt takes its own options out of argv before
// gtest reads the rest.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
