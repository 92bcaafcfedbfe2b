// Printed pages as PDF files, read back with poppler's tools: page count and
// size, the names in list order, ink where the first card goes, and labels
// where the label sheet has them.
#include <QImage>
#include <QPrinter>
#include <QString>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "app_fixture.h"
#include "print/print_dialog.h"
#include "print/print_layout.h"
#include "platform/qt/print_pages.h"
#include "resources/resources.h"

namespace vantry::testing {
namespace {

bool HavePoppler() { return std::system("pdfinfo -v > /dev/null 2>&1") == 0; }

class PrintTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed (scripts/setup installs it)";
    StartWithCards();
  }
  void StartWithCards() {
    std::vector<CardSpec> cards;
    for (const char* last : {"Adams", "Baker", "Carter", "Dvořák", "Evans", "Łukasz", "Mason", "Nguyen", "Olsen",
                             "Parker", "Quinn", "Hidden", "山田"})
      cards.push_back({last, "Ann", "555-0100"});
    book = WriteBook("book.vnt", cards);
    RememberBook(book);
    Start();
    // What a find left shown is what is printed.
    app->book().store.Card(CardNamed("Hidden", "Ann")).flags = kFlagHidden;
  }
  std::string Pdf(PrintStyle style, const std::string& paper = "A4") {
    app->print_options.paper = paper;
    const std::string path = (dir / (std::string(PrintStyleName(style)) + ".pdf")).string();
    EXPECT_TRUE(app->WritePdfFile(path, style));
    return path;
  }
  static std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
  }
  // A PDF's text in compatibility-normalised form: the CJK font's glyph of
  // 山 also serves the Kangxi radical ⼭, which a text layer may name instead.
  static std::string Text(const std::string& pdf, const char* mode) {
    const std::string raw = Run(std::string("pdftotext ") + mode + " '" + pdf + "' -");
    const QString nfkc = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()))
                             .normalized(QString::NormalizationForm_KC);
    return nfkc.toStdString();
  }
  static std::string Info(const std::string& pdf, const std::string& field) {
    std::smatch m;
    const std::string info = Run("pdfinfo '" + pdf + "'");
    return std::regex_search(info, m, std::regex(field + ":\\s+([^\\n]+)")) ? m[1].str() : "";
  }
  // Every name of `names` appears in the text, in this order.
  static void ExpectInOrder(const std::string& text, const std::vector<std::string>& names) {
    std::size_t at = 0;
    for (const std::string& name : names) {
      const std::size_t found = text.find(name, at);
      EXPECT_NE(found, std::string::npos) << name << " (in order) in:\n" << text.substr(0, 600);
      if (found != std::string::npos) at = found + name.size();
    }
  }
  std::string book;
};

const std::vector<std::string> kShownInOrder = {"Adams", "Baker", "Carter", "Dvořák", "Evans", "Łukasz",
                                                "Mason", "Nguyen", "Olsen", "Parker", "Quinn", "山田"};

TEST_F(PrintTest, EveryStyleHoldsTheShownCardsInListOrder) {
  for (const PrintStyle style : {PrintStyle::kBinder, PrintStyle::kPhoneList, PrintStyle::kLabels}) {
    SCOPED_TRACE(std::string(PrintStyleName(style)));
    const std::string pdf = Pdf(style);
    const std::string text = Text(pdf, "-layout");
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
    if (style == PrintStyle::kBinder) {
      // A sheet shows its cards column by column: each sheet's first card comes first.
      ExpectInOrder(Text(pdf, "-raw"), {"Adams", "Evans", "Olsen"});
      for (const std::string& name : kShownInOrder) EXPECT_NE(text.find(name), std::string::npos) << name;
      EXPECT_EQ(Info(pdf, "Pages"), "2");  // 12 cards, 3 sheets, 2 sheets a page
    } else {
      ExpectInOrder(Text(pdf, "-raw"), kShownInOrder);
    }
  }
}

TEST_F(PrintTest, PaperFollowsTheChoice) {
  EXPECT_EQ(Info(Pdf(PrintStyle::kPhoneList, "A4"), "Page size").substr(0, 14), "595 x 842 pts ");
  EXPECT_EQ(Info(Pdf(PrintStyle::kPhoneList, "Letter"), "Page size").substr(0, 9), "612 x 792");
  EXPECT_EQ(Info(Pdf(PrintStyle::kBinder, "Letter"), "Page size").substr(0, 9), "612 x 792");
  // A label sheet brings its own paper.
  app->print_options.label_sheet = 0;  // Avery 5160, Letter
  EXPECT_EQ(Info(Pdf(PrintStyle::kLabels, "A4"), "Page size").substr(0, 9), "612 x 792");
}

// The first card of a binder page is drawn where the binder's first box is.
TEST_F(PrintTest, TheBinderPageShowsTheFirstCard) {
  const std::string pdf = Pdf(PrintStyle::kBinder);
  ASSERT_EQ(std::system(("pdftoppm -r 72 -f 1 -l 1 -png '" + pdf + "' '" + (dir / "page").string() + "'").c_str()), 0);
  const QImage page(QString::fromStdString((dir / "page-1.png").string()));
  ASSERT_FALSE(page.isNull());
  // The first box's top rows, from the page's frame: margins of 12 mm and a
  // header of 9 mm, the binder scaled into the width.
  long dark = 0;
  for (int y = 75; y < 115; ++y)
    for (int x = 60; x < 300; ++x) dark += qGray(page.pixel(x, y)) < 100;
  EXPECT_GT(dark, 100);
  long blank_dark = 0;  // and nothing drawn in the bottom margin but the footer's line of text
  for (int y = page.height() - 20; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) blank_dark += qGray(page.pixel(x, y)) < 100;
  EXPECT_EQ(blank_dark, 0);
}

// Labels land on the sheet's grid: each label's first word starts at its
// label's left edge plus the sheet's inset, within half a millimetre.
TEST_F(PrintTest, LabelsLandOnTheSheetsGrid) {
  for (int sheet_index = 0; sheet_index < static_cast<int>(LabelSheets().size()); ++sheet_index) {
    const LabelSheet& sheet = LabelSheets()[static_cast<std::size_t>(sheet_index)];
    SCOPED_TRACE(std::string(sheet.name));
    app->print_options.label_sheet = sheet_index;
    app->print_options.label_start = 4;  // a sheet used before, up to its fifth label
    const std::string bbox = Run("pdftotext -bbox '" + Pdf(PrintStyle::kLabels) + "' -");
    const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">Ann</word>");
    std::vector<std::pair<double, double>> firsts;  // the first names, one per label, in mm
    for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), word); it != std::sregex_iterator(); ++it)
      firsts.push_back({std::stod((*it)[1]) * 25.4 / 72, std::stod((*it)[2]) * 25.4 / 72});
    ASSERT_EQ(firsts.size(), kShownInOrder.size());
    for (std::size_t i = 0; i < firsts.size(); ++i) {
      const int position = 4 + static_cast<int>(i);
      const Rect label = LabelRect(sheet, position % sheet.PerSheet());
      EXPECT_NEAR(firsts[i].first, label.x + sheet.inset_mm, 0.5) << "label " << position;
      EXPECT_GT(firsts[i].second, label.y) << "label " << position;
      EXPECT_LT(firsts[i].second, label.y + label.height) << "label " << position;
    }
  }
}

// A PDF is never written over the open book, and a book that shows no card
// gives none.
TEST_F(PrintTest, ThePdfNeverReplacesABookAndNeedsShownCards) {
  const std::string before = ReadWholeFile(book).value_or("");
  EXPECT_FALSE(app->WritePdfFile(book, PrintStyle::kPhoneList));
  EXPECT_EQ(ReadWholeFile(book).value_or(""), before);
  for (CardRef c = app->book().store.First(); c != kNoCard; c = app->book().store.Next(c))
    app->book().store.Card(c).flags = kFlagHidden;
  EXPECT_FALSE(app->WritePdfFile((dir / "none.pdf").string(), PrintStyle::kPhoneList));
  EXPECT_FALSE(fs::exists(dir / "none.pdf"));
  app->OnCommand(kCmdExportPdf);
  EXPECT_EQ(host.messages.back().text, "No card is shown, so there is nothing to print. Find All shows every card.");
}

// On a printer the pages start at the paper's corner as in a PDF, whatever
// margins the printer has.
TEST_F(PrintTest, APrinterPlacesLabelsAsThePdfDoes) {
  const LabelSheet& sheet = LabelSheets()[0];
  app->print_options.style = PrintStyle::kLabels;
  app->print_options.label_sheet = 0;
  app->print_options.label_start = 0;
  const std::string path = (dir / "printer.pdf").string();
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setPageMargins(QMarginsF(6, 6, 6, 6), QPageLayout::Millimeter);
    printer.setFullPage(true);  // as Print sets it
    printer.setPageSize(QPageSize(QSizeF(sheet.paper.width_mm, sheet.paper.height_mm), QPageSize::Millimeter));
    PaintPages(PrintJob{app->book(), app->print_options, app->window().canvas().dc().card_font(), "t", kLetter},
               printer);
  }
  const std::string bbox = Run("pdftotext -bbox '" + path + "' -");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(bbox, m, std::regex("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\"[^>]*>Ann</word>")));
  EXPECT_NEAR(std::stod(m[1]) * 25.4 / 72, sheet.left_mm + sheet.inset_mm, 0.5);
}

TEST_F(PrintTest, TheDialogChoosesAndTheChoiceIsKept) {
  host.dialog_scripts.push_back({"PRINT_STYLE", [](Dialog& d) {
                                   d.SetChecked(kPrintBinder, false);
                                   d.SetChecked(kPrintLabels, true);
                                   d.Command(kPrintLabels, Notify::kClicked);
                                   d.SetCurSel(kPrintSheet, 1);
                                   d.SetText(kPrintStart, "3");
                                   d.SetCurSel(kPrintPaper, 2);
                                   d.Command(kIdOk, Notify::kClicked);
                                 }});
  host.file_answers = {(dir / "labels").string()};
  app->OnCommand(kCmdExportPdf);
  EXPECT_TRUE(host.problems.empty());
  ASSERT_TRUE(fs::exists(dir / "labels.pdf"));
  EXPECT_EQ(app->print_options.style, PrintStyle::kLabels);
  EXPECT_EQ(app->print_options.label_sheet, 1);
  EXPECT_EQ(app->print_options.label_start, 2);
  EXPECT_EQ(Info((dir / "labels.pdf").string(), "Page size").substr(0, 14), "595 x 842 pts ");  // L7160 is A4

  host.dialog_scripts.push_back({"PRINT_STYLE", [](Dialog& d) {
                                   EXPECT_TRUE(d.IsChecked(kPrintLabels));
                                   EXPECT_EQ(d.GetText(kPrintStart), "3");
                                   d.Command(kIdOk, Notify::kClicked);
                                 }});
  app->OnCommand(kCmdPrint);
  EXPECT_EQ(host.print_previews, 1);
  EXPECT_TRUE(app->OnClose());
  const std::string ini = ReadSettings();
  EXPECT_NE(ini.find("print_style=labels"), std::string::npos) << ini;
  EXPECT_NE(ini.find("label_start=3"), std::string::npos) << ini;
}

}  // namespace
}  // namespace vantry::testing
