// The transfers on books and files whose texts are not all ASCII: the text
// export in Windows-1252 (what the command line writes by default), and the
// vCard import of files as phones write them (2.1 with quoted-printable and
// charsets) and as mail programs do (4.0 with groups, folded notes).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

#include "model/book.h"
#include "transfer/text_transfer.h"
#include "transfer/vcard.h"

namespace vantry {
namespace {

const char* const kLasts[] = {"Smith", "Müller", "García", "Østergaard", "Nguyễn", "O'Brien", "Иванов", "Dubois"};
const char* const kFirsts[] = {"Anna", "Jürgen", "María", "Søren", "Linh", "Siobhán", "Ольга", "Émile"};

// `n` vCards of `version` ("2.1" or "4.0").
std::string GenerateVCards(int n, const std::string& version) {
  std::mt19937 rng(7);
  std::string out;
  for (int i = 0; i < n; ++i) {
    const std::string last = std::string(kLasts[rng() % 8]) + std::to_string(rng() % 100000);
    const std::string first = kFirsts[rng() % 8];
    out += "BEGIN:VCARD\r\nVERSION:" + version + "\r\n";
    if (version == "2.1") {
      out += "N;CHARSET=UTF-8:" + last + ";" + first + ";;;\r\n";
      out += "TEL;HOME;VOICE:+49 30 " + std::to_string(i) + "\r\nTEL;CELL:+49 170 " + std::to_string(i * 7) + "\r\n";
      out += "EMAIL;INTERNET;PREF:x" + std::to_string(i) + "@example.de\r\n";
      out += "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Stra=C3=9Fe " + std::to_string(i) +
             ", B=C3=BCro =E2=80=93 notiert=\r\n am Tag " + std::to_string(i) + "\r\n";
      out += "ADR;WORK;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=DFe 1;Berlin;;10115;Deutschland\r\n";
    } else {
      out += "N:" + last + ";" + first + ";;;\r\nFN:" + first + " " + last + "\r\n";
      out += "item1.EMAIL;TYPE=INTERNET:x" + std::to_string(i) + "@example.org\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n";
      out += "TEL;VALUE=uri;TYPE=\"voice,cell\":tel:+1-555-" + std::to_string(i) + "\r\n";
      out += "ORG:Acme Corp;Research\\, Dev\r\nCATEGORIES:friends,work\r\n";
      out += "NOTE:A note long enough to be folded by the program that wrote it\\, with ünïcödé in \r\n it " +
             std::to_string(i) + "\r\n";
      out += "ADR;TYPE=work:;;1 Infinite Loop\\nBuilding 2;Cupertino;CA;95014;USA\r\n";
    }
    out += "END:VCARD\r\n";
  }
  return out;
}

void Report(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * state.range(0)); }

void BM_TransferImportVCard21(benchmark::State& state) {
  const std::string text = GenerateVCards(static_cast<int>(state.range(0)), "2.1");
  ScriptedHost host;
  for (auto _ : state) {
    Book book(host);
    benchmark::DoNotOptimize(ImportVCards(book, text, false).cards);
  }
  Report(state);
}

void BM_TransferImportVCard40(benchmark::State& state) {
  const std::string text = GenerateVCards(static_cast<int>(state.range(0)), "4.0");
  ScriptedHost host;
  for (auto _ : state) {
    Book book(host);
    benchmark::DoNotOptimize(ImportVCards(book, text, false).cards);
  }
  Report(state);
}

// The text export of every field, tab-separated and quoted, in Windows-1252.
void BM_TransferExportCp1252(benchmark::State& state) {
  ScriptedHost host;
  Book book(host);
  if (ImportVCards(book, GenerateVCards(static_cast<int>(state.range(0)), "4.0"), false).cards != state.range(0))
    std::abort();  // the generated book must fit the arena
  SetAllFields(book.settings.export_config);
  book.settings.export_config.quoted = static_cast<int>(state.range(1));
  std::size_t replaced = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ExportBytes(book, TextEncoding::kCp1252, &replaced).size());
  Report(state);
}

BENCHMARK(BM_TransferImportVCard21)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferImportVCard40)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferExportCp1252)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantry
