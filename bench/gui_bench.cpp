// Painting a full sheet and refilling the name panel of a 50,000-card book,
// offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/app.h"
#include "platform/qt/qt_dialog.h"

namespace vantry {
namespace {

namespace fs = std::filesystem;

struct Fixture {
  explicit Fixture(int cards) {
    dir = fs::temp_directory_path() / ("vantry_gui_bench_" + std::to_string(cards));
    fs::create_directories(dir);
    // This host serves only to build the book that is saved; the App runs on the QtHost member.
    ScriptedHost quiet;
    Book book(quiet);
    std::mt19937 rng(3);
    for (int i = 0; i < cards; ++i) {
      const CardRef c = book.store.NewCard();
      // Last names run from Name0 to Name99999; first names cycle through 50 values by index.
      book.store.SetText(c, kLastName, "Name" + std::to_string(rng() % 100000));
      book.store.SetText(c, kFirstName, "First" + std::to_string(i % 50));
      book.store.SetText(c, kHomePhone, "555-0100");
      book.store.SetText(c, kAddress1, "1 Main St");
      book.store.SetText(c, kCity, "Springfield");
      book.store.SetText(c, kState, "IL");
      book.store.Card(c).mode = 1;
      MakeCardKey(book.store, c, book.settings.card_key_counter);
      book.store.InsertPlain(c);
    }
    const std::string path = (dir / "book.vnt").string();
    SaveBook(book, path);
    // Writes settings into the directory the App is given, naming the saved book and a window
    // rectangle from 0,0 to 800,600.
    std::ofstream(dir / "vantry.ini") << "[Book]\nFileName=" << path << "\nleft=0\ntop=0\nright=800\nbottom=600\n";
    AppOptions options;
    options.settings_dir = dir.string();
    options.show = false;
    app = std::make_unique<App>(host, options);
    app->StartUp();
  }
  ~Fixture() {
    // The App is destroyed before its directory is removed, so it is gone before its files are
    // deleted.
    app.reset();
    fs::remove_all(dir);
  }
  fs::path dir;
  QtHost host{true};
  std::unique_ptr<App> app;
};

// Each iteration paints the binder frame, shows the first card's sheet and flushes the drawing
// context, so the drawing ends inside the timed loop.
void BM_PaintFullSheet(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    f.app->view().PaintBinderFrame();
    f.app->view().ShowSheet(f.app->book().store.First());
    f.app->window().canvas().dc().Flush();
  }
}

void BM_RefillNamePanel(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    f.app->panel().Refill();
    f.app->panel_dialog()->SyncLists();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A PDF of every card in one style (0 binder pages, 1 phone list, 2 labels).
void BM_WritePdf(benchmark::State& state) {
  Fixture f(static_cast<int>(state.range(0)));
  // The second Args value picks the style, as listed above.
  const PrintStyle style = static_cast<PrintStyle>(state.range(1));
  const std::string path = (f.dir / "cards.pdf").string();
  for (auto _ : state) benchmark::DoNotOptimize(f.app->WritePdfFile(path, style));
  // The size is read from the file the last iteration wrote.
  state.counters["bytes"] = static_cast<double>(fs::file_size(path));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_PaintFullSheet)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePdf)->Args({10000, 0})->Args({10000, 1})->Args({10000, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefillNamePanel)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantry

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // One QApplication lives for the whole run, so each Fixture's App is built while Qt is already
  // running.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
