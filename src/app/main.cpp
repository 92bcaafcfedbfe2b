// vantry: the desktop address book.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/profile.h"

#ifndef VANTRY_VERSION
// Used by --version and as the application version; a build that does not define it reports 0.0.0.
#define VANTRY_VERSION "0.0.0"
#endif

namespace {

// Printed as is to standard output by -h and --help, which then exit with status 0.
constexpr const char* kUsage = R"(Usage: vantry [BOOK]

Vantry, a personal address book. Opens BOOK (a .VNT book, or an older .LRB
book); without one it opens the book used last, or the demo book.

Options:
  --screenshot FILE  start as usual, write the main window to FILE (PNG) and quit
  --pdf FILE [--style binder|list|labels]
                     open the book as usual, write the cards it shows to FILE
                     as a PDF (binder pages, a phone list or address labels;
                     without --style the style last chosen, and always the
                     label sheet and paper last chosen) and quit; exit status
                     1 when no book with shown cards could be opened or FILE
                     could not be written
  -h, --help         show this help
  --version          show the version

Settings are kept in $XDG_CONFIG_HOME/vantry/vantry.ini (~/.config/vantry by
default); VANTRY_CONFIG_DIR names another folder.
)";

}  // namespace

int main(int argc, char** argv) {
  // Each stays empty until its option or the book name is seen; empty means not given.
  std::string book, screenshot, pdf, style_name;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("vantry %s\n", VANTRY_VERSION);
      return 0;
    }
    if (arg == "--screenshot") {
      if (i + 1 >= argc) {
        std::fputs("vantry: --screenshot needs a file name\n", stderr);
        return 2;
      }
      screenshot = argv[++i];
      continue;
    }
    if (arg == "--pdf" || arg == "--style") {
      std::string& value = arg == "--pdf" ? pdf : style_name;
      // Fails with status 2 when the value is missing, is an empty string, or the option was
      // already given: --pdf a.pdf --pdf b.pdf stops at the second --pdf.
      if (i + 1 >= argc || !*argv[i + 1] || !value.empty()) {
        std::fprintf(stderr, "vantry: %s takes one %s\n", arg.c_str(), arg == "--pdf" ? "file name" : "style");
        return 2;
      }
      value = argv[++i];
      continue;
    }
    // A lone "-" is not an option and is taken as the book name.
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "vantry: unknown option %s; see vantry --help\n", arg.c_str());
      return 2;
    }
    if (!book.empty()) {
      std::fputs("vantry: name one book only\n", stderr);
      return 2;
    }
    book = arg;
  }

  // Left empty when --style is absent, so the PDF uses the style last chosen, as the help text
  // tells.
  std::optional<vantry::PrintStyle> style;
  if (!style_name.empty()) {
    vantry::PrintStyle named;
    if (!vantry::PrintStyleByName(style_name, named)) {
      std::fprintf(stderr, "vantry: --style takes binder, list or labels\n");
      return 2;
    }
    style = named;
  }
  // Checked after the name, so --style foo without --pdf reports the bad style first.
  if (!style_name.empty() && pdf.empty()) {
    std::fputs("vantry: --style goes with --pdf FILE\n", stderr);
    return 2;
  }
  if (!pdf.empty() && !screenshot.empty()) {
    std::fputs("vantry: --pdf and --screenshot do not go together\n", stderr);
    return 2;
  }

  // Qt reads some options of its own ("--style" names a widget style): it is
  // given the arguments that are not the program's.
  std::vector<char*> qt_args = {argv[0]};
  // Program options and their values are skipped and the book name is left out, so vantry book.vnt
  // --pdf out.pdf -reverse gives Qt only -reverse.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pdf" || arg == "--style" || arg == "--screenshot") ++i;
    else if (arg.size() > 1 && arg[0] == '-') qt_args.push_back(argv[i]);
  }
  int qt_argc = static_cast<int>(qt_args.size());
  // The count leaves out the null pointer pushed after it; both must outlive the QApplication,
  // which they do as locals of main.
  qt_args.push_back(nullptr);
  QApplication app(qt_argc, qt_args.data());
  QApplication::setApplicationName(QStringLiteral("Vantry"));
  QApplication::setApplicationVersion(QStringLiteral(VANTRY_VERSION));
  // The desktop entry's name, by which Wayland finds the window's entry and icon.
  QApplication::setDesktopFileName(QStringLiteral("io.github.vantry.Vantry"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/vantry/icon.png")));

  vantry::QtHost host;
  // Batch mode is on exactly when a PDF is asked for.
  host.set_batch(!pdf.empty());
  vantry::AppOptions options;
  options.command_line_book = book;
  options.settings_dir = vantry::SettingsDirectory();
  options.data_dirs = vantry::DefaultDataDirs(QCoreApplication::applicationDirPath().toStdString());
  vantry::App program(host, options);
  // A failed start ends quietly with status 0 in the windowed modes but with 1 for --pdf, as the
  // help text promises.
  if (!program.StartUp()) return pdf.empty() ? 0 : 1;

  if (!pdf.empty()) return program.WritePdfFile(pdf, style) ? 0 : 1;
  if (!screenshot.empty()) {
    // Runs 200 ms after the event loop starts; the by-reference captures stay valid because main
    // does not return before exec does.
    QTimer::singleShot(200, [&] {
      // The window is painted first so the grab holds its current contents; the exit status is 1
      // when the PNG cannot be saved.
      program.PaintNow();
      const bool ok = program.window().grab().save(QString::fromStdString(screenshot), "PNG");
      if (!ok) std::fprintf(stderr, "vantry: cannot write %s\n", screenshot.c_str());
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return QApplication::exec();
}
