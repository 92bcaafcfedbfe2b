// A program started offscreen in a folder of its own, with scripted answers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/app.h"
#include "platform/files.h"

namespace vantry::testing {

namespace fs = std::filesystem;

// WriteBook stores an empty first as the placeholder " ", which is how a card listed by its last
// name alone is made.
struct CardSpec {
  std::string last, first;
  std::string phone = "";
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // The process id and test name keep concurrent runs and tests apart; removing the folder first
    // clears anything left by an earlier run.
    dir = fs::temp_directory_path() / ("vantry_app_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "data");
    // The working directory and XDG_DATA_HOME both point into the test folder, so relative paths
    // and lookups through that variable stay inside it.
    fs::current_path(dir);
    ::setenv("XDG_DATA_HOME", (dir / "xdg-data").c_str(), 1);
  }
  void TearDown() override {
    // The program is destroyed first, while its folder and working directory still exist.
    app.reset();
    fs::current_path(old_cwd_);
    fs::remove_all(dir);
  }

  // Writes a book with the given cards.
  std::string WriteBook(const std::string& name, const std::vector<CardSpec>& cards) {
    // A separate host with no answers, so writing a book adds nothing to the fixture host's
    // record.
    ScriptedHost quiet;
    Book book(quiet);
    for (const CardSpec& c : cards) {
      const CardRef card = book.store.NewCard();
      book.store.SetText(card, kLastName, c.last);
      book.store.SetText(card, kFirstName, c.first.empty() ? " " : c.first);
      book.store.SetText(card, kHomePhone, c.phone);
      book.store.Card(card).mode = 1;
      // Each card takes its key from the book's own counter before insertion into the tree.
      MakeCardKey(book.store, card, book.settings.card_key_counter);
      book.store.InsertPlain(card);
    }
    const std::string path = (dir / name).string();
    // EXPECT rather than ASSERT, so the path is still returned when the save fails and the test
    // goes on to report more.
    EXPECT_TRUE(SaveBook(book, path));
    return path;
  }

  void WriteSettings(const std::string& text) { std::ofstream(dir / "config" / "vantry.ini") << text; }
  std::string ReadSettings() {
    auto s = ReadWholeFile((dir / "config" / "vantry.ini").string());
    // A missing file reads as empty, so the find checks in a test fail instead of dereferencing
    // nothing.
    return s ? *s : std::string();
  }

  // A stored placement that passes the checks, naming `book`.
  void RememberBook(const std::string& book) {
    // An 800 by 600 placement at (10, 20).
    WriteSettings("[Book]\nFileName=" + book + "\nleft=10\ntop=20\nright=810\nbottom=620\n");
  }

  void Start(const std::string& command_line_book = "") {
    AppOptions options;
    options.command_line_book = command_line_book;
    options.settings_dir = (dir / "config").string();
    options.data_dirs = {(dir / "data").string()};
    // The window stays hidden. StartUp must succeed before any test goes on, then queued work is
    // run.
    options.show = false;
    app = std::make_unique<App>(host, options);
    ASSERT_TRUE(app->StartUp());
    Settle();
  }

  // Lets deferred work (list updates, paint requests) run.
  void Settle() {
    // Three passes, so work posted while an earlier pass runs is also done.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  std::string Title() { return app->window().windowTitle().toStdString(); }
  bool Enabled(int id) { return app->window().CommandEnabled(id); }
  std::vector<std::string> PanelEntries() {
    std::vector<std::string> out;
    Dialog* d = app->panel().dialog();
    // Reads the live list, so the panel dialog must exist.
    for (int i = 0; i < d->ItemCount(kPanelList); ++i) out.push_back(d->GetItemText(kPanelList, i));
    return out;
  }
  CardRef CardNamed(const std::string& last, const std::string& first) {
    const CardStore& s = app->book().store;
    // A walk in list order that returns the first exact match. A card without a first name is
    // found by its placeholder, as in CardNamed("Smith", " ").
    for (CardRef c = s.First(); c != kNoCard; c = s.Next(c))
      if (s.Text(c, kLastName) == last && s.Text(c, kFirstName) == first) return c;
    return kNoCard;
  }
  // Marks the book as changed, as an edit would.
  // A change the book keeps, as a command would make it.
  void Touch() {
    // Goes through the session, so the book becomes dirty just as it would after a real edit.
    app->session().Change("Touch", [&] { ++app->book().settings.carried7; });
  }

  fs::path dir;
  // Declared before app, so the program is destroyed before the host it was given.
  QtHost host{true};
  std::unique_ptr<App> app;

 private:
  fs::path old_cwd_;
};

}  // namespace vantry::testing
