// Loading, saving and dumping generated books of 1,000 to 50,000 cards.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bookfile/book.h"
#include "cli/book_json.h"
#include "find/find.h"
#include "html/html.h"
#include "transfer/text_transfer.h"
#include "transfer/vcard.h"
#include "platform/files.h"

namespace vantry {
namespace {

// A book of `n` cards with the slots a typical card fills, as file bytes:
// Western names (a "V001" book), or names of many scripts (a "V002" book).
std::string GenerateBook(int n, bool every_script = false) {
  // Static, so the one host serves every call and the abort check after the loop reads whatever
  // messages it holds by then.
  static ScriptedHost host;
  Book book(host);
  // A fixed seed makes the same n and script choice give the same book bytes on every run, so
  // timings of one size can be compared across runs.
  std::mt19937 rng(7);
  // Each table holds exactly eight names because every pick below takes rng() % 8.
  static const char* kLasts[] = {"Smith", "Jones", "Miller", "Brown", "Garcia", "Müller", "de Vries", "Li"};
  static const char* kFirsts[] = {"Ann", "Bob", "Carla", "Dmitri", "Émile", "Fatima", "Gus", "Hana"};
  static const char* kScriptLasts[] = {"Smith", "Wałęsa", "Παπαδόπουλος", "Иванов", "Müller", "山田", "כהן", "Öztürk"};
  static const char* kScriptFirsts[] = {"Ann", "Łucja", "Σοφία", "Пётр", "Émile", "太郎", "דוד", "Çağrı"};
  const char** lasts = every_script ? kScriptLasts : kLasts;
  const char** firsts = every_script ? kScriptFirsts : kFirsts;
  for (int i = 0; i < n; ++i) {
    const CardRef c = book.store.NewCard();
    // A family name plus a number from 0 to 9999, e.g. "Garcia4821", so that few cards share a
    // last name.
    book.store.SetText(c, kLastName, std::string(lasts[rng() % 8]) + std::to_string(rng() % 10000));
    book.store.SetText(c, kFirstName, firsts[rng() % 8]);
    // 1000 + rng() % 9000 gives a four-digit number from 1000 to 9999.
    book.store.SetText(c, kHomePhone, "(555) 555-" + std::to_string(1000 + rng() % 9000));
    book.store.SetText(c, kAddress1, std::to_string(rng() % 999) + " Main St");
    book.store.SetText(c, kCity, "Springfield");
    // Built from the loop index rather than the generator, so every card's e-mail differs.
    book.store.SetText(c, kEmail, "person" + std::to_string(i) + "@example.com");
    book.store.Card(c).mode = 1;
    // The key is made after all texts are set and before the card goes into the store.
    MakeCardKey(book.store, c, book.settings.card_key_counter);
    book.store.InsertPlain(c);
  }
  if (!host.messages.empty()) std::abort();  // the generated book must fit the arena
  // These bytes are what the load benchmarks parse on every iteration and what LoadedBook opens.
  return SerializeBook(book);
}

// A generated book, opened as File Open would open it.
struct LoadedBook {
  // The book is generated and loaded here, outside any timed loop, so the benchmarks that use it
  // time only their own step.
  explicit LoadedBook(int cards) { LoadBookFromBytes(book, GenerateBook(cards), false, false); }
  // Declared before book: members are built in declaration order, so book is constructed on a host
  // that already exists and is destroyed before it.
  ScriptedHost host;
  Book book{host};
};

// Items are cards, so the reported rate reads as cards per second; 10 iterations at Arg(1000)
// count 10,000 items.
void Report(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The bytes are made once; each iteration loads them into a fresh Book, so no cards carry over
// from the previous load, and the result's root goes to DoNotOptimize so the load is not dropped.
void BM_LoadBook(benchmark::State& state) {
  const std::string bytes = GenerateBook(static_cast<int>(state.range(0)));
  ScriptedHost host;
  for (auto _ : state) {
    Book book(host);
    benchmark::DoNotOptimize(LoadBookFromBytes(book, bytes, false, false).root);
  }
  Report(state);
}

// The same load on a book whose names come from many scripts, timed at 50,000 cards to set beside
// the Western-name run.
void BM_LoadBookEveryScript(benchmark::State& state) {
  const std::string bytes = GenerateBook(static_cast<int>(state.range(0)), true);
  ScriptedHost host;
  for (auto _ : state) {
    Book book(host);
    benchmark::DoNotOptimize(LoadBookFromBytes(book, bytes, false, false).root);
  }
  Report(state);
}

// The file is written once before timing, so each iteration times reading it from disk as well as
// parsing; it is removed after the loop.
void BM_LoadBookFromDisk(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "vantry_bench_load.vnt").string();
  WriteFileAtomically(path, GenerateBook(static_cast<int>(state.range(0))));
  ScriptedHost host;
  for (auto _ : state) {
    Book book(host);
    benchmark::DoNotOptimize(LoadBook(book, path, false, false).root);
  }
  std::filesystem::remove(path);
  Report(state);
}

// What loading is measured against: reading the same file once, a piece at
// a time, touching every byte (a load should take at most about twice this).
void BM_ReadBookFileOnce(benchmark::State& state) {
  // With no Report call this benchmark shows only time, to set beside the disk load at the same
  // 50,000 cards.
  const std::string path = (std::filesystem::temp_directory_path() / "vantry_bench_read.vnt").string();
  WriteFileAtomically(path, GenerateBook(static_cast<int>(state.range(0))));
  // 1 << 18 is 262,144 bytes per read.
  std::vector<char> buffer(1 << 18);
  for (auto _ : state) {
    auto file = ReadingFile::Open(path);
    ContentHash hash;
    // The loop stops at the first read that returns 0 or less; only a positive count is cast to
    // size_t.
    for (long got; (got = file->Read(buffer.data(), buffer.size())) > 0;)
      hash.Add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    // Passing the hash value on makes every byte read count toward a result.
    benchmark::DoNotOptimize(hash.Value());
  }
  std::filesystem::remove(path);
}

// One loaded book is saved again and again to the same path, each save overwriting the last; the
// file is removed after timing.
void BM_SaveBook(benchmark::State& state) {
  LoadedBook loaded(static_cast<int>(state.range(0)));
  Book& book = loaded.book;
  const std::string path = (std::filesystem::temp_directory_path() / "vantry_bench_save.vnt").string();
  for (auto _ : state) benchmark::DoNotOptimize(SaveBook(book, path));
  std::filesystem::remove(path);
  Report(state);
}

// Serializing to memory only, so the gap to the save benchmark is the cost of writing the file.
void BM_SerializeBook(benchmark::State& state) {
  LoadedBook loaded(static_cast<int>(state.range(0)));
  Book& book = loaded.book;
  for (auto _ : state) benchmark::DoNotOptimize(SerializeBook(book).size());
  Report(state);
}

// dump(2) writes the JSON indented, so each iteration times both building the JSON value and
// turning it into text.
void BM_DumpJson(benchmark::State& state) {
  LoadedBook loaded(static_cast<int>(state.range(0)));
  Book& book = loaded.book;
  for (auto _ : state) benchmark::DoNotOptimize(BookToJson(book, "V001").dump(2).size());
  Report(state);
}

// Each Arg becomes state.range(0), the number of cards generated.
BENCHMARK(BM_LoadBook)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBookEveryScript)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBookFromDisk)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBookFileOnce)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveBook)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeBook)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpJson)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantry

namespace vantry {
namespace {

// A text search over every field that matches nothing (the worst case), and
// a flags selection, on a loaded book.
void BM_FindTextAllFields(benchmark::State& state) {
  LoadedBook loaded(static_cast<int>(state.range(0)));
  Book& book = loaded.book;
  FindQuery query;
  query.text = "NOWHERE";
  // Every field in kFindFields is searched, so each card has all its listed fields examined.
  for (const FindFieldInfo& f : kFindFields) query.fields.insert(f.field);
  for (auto _ : state) benchmark::DoNotOptimize(RunFind(book.store, query));
  Report(state);
}

void BM_FindFlags(benchmark::State& state) {
  LoadedBook loaded(static_cast<int>(state.range(0)));
  Book& book = loaded.book;
  // CardRef parity splits the cards between two flag texts; they are set before timing, so only
  // the selection is measured.
  for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c))
    book.store.SetText(c, kFlags, (c & 1) ? "ABX" : "BQ");
  for (auto _ : state) SelectFlagsAll(book.store, "AB", false);
  Report(state);
}

// Writing the frame-row site with a page per card.
void BM_WriteRowSite(benchmark::State& state) {
  LoadedBook loaded(static_cast<int>(state.range(0)));
  Book& book = loaded.book;
  // The directory is made once and reused; each iteration writes the site into it again, and it is
  // removed with all its pages afterwards.
  const auto dir = std::filesystem::temp_directory_path() / "vantry_bench_site";
  std::filesystem::create_directories(dir);
  for (auto _ : state)
    benchmark::DoNotOptimize(WriteSite(book, SiteStyle::kRow, (dir / "framerow.htm").string(), kInitialRecordBody).cards);
  std::filesystem::remove_all(dir);
  Report(state);
}

// Exporting every card as comma-separated text, and importing such a file.
void BM_ExportText(benchmark::State& state) {
  LoadedBook loaded(static_cast<int>(state.range(0)));
  Book& book = loaded.book;
  // The layout is set before timing: a comma separator and every field.
  SetFixedText(book.settings.export_config.separator, ",");
  SetAllFields(book.settings.export_config);
  for (auto _ : state) benchmark::DoNotOptimize(ExportText(book).size());
  Report(state);
}

void BM_ImportText(benchmark::State& state) {
  LoadedBook loaded(static_cast<int>(state.range(0)));
  Book& source = loaded.book;
  ScriptedHost& host = loaded.host;
  SetFixedText(source.settings.export_config.separator, ",");
  SetAllFields(source.settings.export_config);
  // The text is exported once; each iteration imports it into a fresh Book whose import layout is
  // copied from the export layout, so the import reads the columns as they were written.
  const std::string text = ExportText(source);
  for (auto _ : state) {
    Book book(host);
    book.settings.import_config = source.settings.export_config;
    benchmark::DoNotOptimize(ImportText(book, text).cards);
  }
  Report(state);
}

void BM_ExportVCard(benchmark::State& state) {
  LoadedBook loaded(static_cast<int>(state.range(0)));
  Book& book = loaded.book;
  for (auto _ : state) benchmark::DoNotOptimize(ExportVCards(book).size());
  Report(state);
}

void BM_ImportVCard(benchmark::State& state) {
  LoadedBook loaded(static_cast<int>(state.range(0)));
  Book& source = loaded.book;
  ScriptedHost& host = loaded.host;
  // The vCards are exported once from the loaded book and imported fresh on each iteration.
  const std::string text = ExportVCards(source);
  for (auto _ : state) {
    Book book(host);
    benchmark::DoNotOptimize(ImportVCards(book, text, false).cards);
  }
  Report(state);
}

BENCHMARK(BM_ExportVCard)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportVCard)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportText)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportText)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRowSite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTextAllFields)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFlags)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantry
