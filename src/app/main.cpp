// vantry: the desktop address book.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "platform/profile.h"

#ifndef VANTRY_VERSION
#define VANTRY_VERSION "0.0.0"
#endif

namespace {

constexpr const char* kUsage = R"(Usage: vantry [BOOK]

Vantry, a personal address book. Opens BOOK (a .VNT book, or an older .LRB
book); without one it opens the book used last, or the demo book.

Options:
  --screenshot FILE  start as usual, write the main window to FILE (PNG) and quit
  -h, --help         show this help
  --version          show the version

Settings are kept in $XDG_CONFIG_HOME/vantry/vantry.ini (~/.config/vantry by
default); VANTRY_CONFIG_DIR names another folder.
)";

}  // namespace

int main(int argc, char** argv) {
  std::string book, screenshot;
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

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantry"));
  QApplication::setApplicationVersion(QStringLiteral(VANTRY_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("vantry"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/vantry/icon.png")));

  vantry::QtHost host;
  vantry::AppOptions options;
  options.command_line_book = book;
  options.settings_dir = vantry::SettingsDirectory();
  options.data_dirs = vantry::DefaultDataDirs(QCoreApplication::applicationDirPath().toStdString());
  vantry::App program(host, options);
  if (!program.StartUp()) return 0;

  if (!screenshot.empty()) {
    QTimer::singleShot(200, [&] {
      program.PaintNow();
      const bool ok = program.window().grab().save(QString::fromStdString(screenshot), "PNG");
      if (!ok) std::fprintf(stderr, "vantry: cannot write %s\n", screenshot.c_str());
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return QApplication::exec();
}
