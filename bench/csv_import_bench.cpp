// The CSV import against the layout-driven text import, on the same rows of
// a Google Contacts export. The text import knows no quoting, so the two
// are compared on rows whose fields hold no comma, quote or line break; the
// CSV import is also timed on rows that need quoting, as real exports have.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "model/book.h"
#include "transfer/csv_import.h"
#include "transfer/text_transfer.h"

namespace vantry {
namespace {

constexpr const char* kGoogleHeader =
    "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,Name Prefix,"
    "Name Suffix,Nickname,File As,Organization Name,Organization Title,Organization Department,Birthday,Notes,"
    "Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,E-mail 2 - Label,E-mail 2 - Value,Phone 1 - Label,"
    "Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Address 1 - Label,Address 1 - Formatted,Address 1 - Street,"
    "Address 1 - City,Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,Address 1 - Country,"
    "Address 1 - Extended Address,Website 1 - Label,Website 1 - Value";

// The old layout for the same columns, by position: what the text import can
// hold of a Google row (the other columns are skipped).
ColumnConfig GoogleLayout() {
  ColumnConfig c;
  c.tab = 0;
  c.comma = 1;
  c.quoted = 0;
  SetFixedText(c.separator, ",");
  ClearAllFields(c);
  const std::pair<int, const char*> placed[] = {
      {0, "First_Name"}, {2, "Last_Name"}, {11, "Title"},     {13, "Birth_Day"}, {14, "Note"},
      {18, "E_Mail"},    {22, "Home_Phone"}, {24, "Work_Phone"}, {27, "Address1"}, {28, "City"},
      {30, "State"},     {31, "Zip"},      {35, "URL"}};
  for (const auto& [column, label] : placed) c.columns[static_cast<std::size_t>(column)] = LabelByText(label);
  return c;
}

// One field of a row: quoted when it must be, as Google writes it.
void AddField(std::string& out, std::string_view text, bool first) {
  if (!first) out += ',';
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// `rows` contacts after the header. `plain`: no field holds a comma, a
// quote or a line break (addresses and notes are written on one line).
std::string GenerateGoogleCsv(int rows, bool plain) {
  static const char* kFirsts[] = {"Anna", "Ben", "Carla", "Dmitri", "Émile", "Fatima", "Gustav", "Hana",
                                  "Ivan", "Júlia", "Kenji", "Lena", "Marek", "Nora", "Oscar", "Priya",
                                  "Quinn", "Rosa", "Sven", "Tomás", "Ursula", "Viktor", "Wen", "Yusuf"};
  static const char* kMiddles[] = {"Marie", "J.", "Luis", "Ann", "Peter"};
  // Family names from a stem and an ending: 900 of them, so that a book of
  // 50,000 holds few people of the very same name, as a real one does.
  static const char* kStems[] = {"Ander", "Berg", "Carl", "Dahl", "Eck", "Fisch", "Gold", "Hart", "Iver", "Jan",
                                 "Kowal", "Lind", "Mar", "Nord", "Olo", "Peter", "Quist", "Ros", "Stein", "Tor",
                                 "Ull", "Vik", "Wester", "Zimmer", "Mül", "Gar", "Nowa", "Tana", "Ok", "Duv"};
  static const char* kEndings[] = {"son", "sen", "man", "mann", "ström", "berg", "ski", "cía", "er", "ke",
                                   "afor", "ka", "ois", "ssi", "lva", "inen", "ez", "ov", "ová", "dóttir",
                                   "ard", "ley", "ton", "well", "wood", "ham", "ford", "by", "stad", "vall"};
  static const char* kOrgs[] = {"Northwind Traders", "Contoso Ltd", "Fabrikam", "Tailspin Toys", "Globex"};
  static const char* kTitles[] = {"Buyer", "Engineer", "Manager", "Accountant", "Designer"};
  static const char* kCities[] = {"Springfield", "Oakland", "Berlin", "Lyon", "Kraków", "Utrecht", "Osaka"};
  static const char* kRegions[] = {"IL", "CA", "BE", "ARA", "MA", "UT", "OS"};
  static const char* kCountries[] = {"USA", "USA", "Germany", "France", "Poland", "Netherlands", "Japan"};
  static const char* kStreets[] = {"Main St", "Harbor Way", "Hauptstraße", "Rue de la Paix", "Długa", "Oudegracht"};
  static const char* kPhoneLabels[] = {"Mobile", "Home", "Work", "* Mobile", "Work Fax"};
  static const char* kGroups[] = {"* myContacts", "* myContacts ::: Friends", "* myContacts ::: Work ::: Clients",
                                  "Family ::: * myContacts"};
  std::mt19937 rng(11);
  auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
  auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
  auto phone = [&] { return "+1 415 555 " + std::to_string(1000 + rng() % 9000); };
  std::string out = kGoogleHeader;
  out += "\r\n";
  for (int i = 0; i < rows; ++i) {
    const std::string first = pick(kFirsts), last = std::string(pick(kStems)) + pick(kEndings), id = std::to_string(i);
    const int place = static_cast<int>(rng() % std::size(kCities));
    const std::string street = std::to_string(1 + rng() % 400) + " " + kStreets[rng() % std::size(kStreets)];
    const std::string postal = std::to_string(10000 + rng() % 89999);
    // Most contacts come from a phone: a name, a number and an e-mail
    // address; a third have a postal address, fewer an employer. (With an
    // address and more on every row, 50,000 cards outgrow a book's arena
    // at about 43,000.)
    const bool work = chance(30);
    const bool address = chance(35);
    std::string note;
    if (chance(20)) {
      note = plain ? "Met at the fair stand " + std::to_string(rng() % 50) + ". Prefers e-mail."
                   : "Met at the fair, stand " + std::to_string(rng() % 50) + ".\nLikes \"green\" tea.";
    }
    const std::string formatted = plain ? street + " " + kCities[place] + " " + kRegions[place] + " " + postal
                                        : street + "\n" + kCities[place] + ", " + kRegions[place] + " " + postal +
                                              "\n" + kCountries[place];
    const std::string fields[] = {
        first,
        chance(15) ? pick(kMiddles) : "",
        last,
        "", "", "",
        chance(5) ? "Dr." : "",
        "",
        chance(5) ? first.substr(0, 3) : "",
        "",
        work ? pick(kOrgs) : "",
        work ? pick(kTitles) : "",
        work && chance(50) ? "Purchasing" : "",
        chance(25) ? std::to_string(1950 + rng() % 55) + "-0" + std::to_string(1 + rng() % 9) + "-1" +
                         std::to_string(rng() % 10)
                   : "",
        note,
        "",
        chance(70) ? kGroups[0] : pick(kGroups),
        "* Home",
        first + "." + id + "@mail.example",
        work ? "Work" : "",
        work ? last + id + "@work.example" : "",
        pick(kPhoneLabels),
        chance(10) ? phone() + " ::: " + phone() : phone(),
        chance(40) ? "Work" : "",
        "",
        address ? (work ? "Work" : "Home") : "",
        address ? formatted : "",
        address ? street : "",
        address ? kCities[place] : "",
        "",
        address ? kRegions[place] : "",
        address ? postal : "",
        address ? kCountries[place] : "",
        "",
        chance(5) ? "Blog" : "",
        "",
    };
    std::vector<std::string> row(std::begin(fields), std::end(fields));
    if (!row[23].empty()) row[24] = phone();
    if (!row[34].empty()) row[35] = "https://" + id + ".blog.example/";
    for (std::size_t f = 0; f < row.size(); ++f) AddField(out, row[f], f == 0);
    out += "\r\n";
  }
  return out;
}

constexpr int kRows = 50000;

const std::string& Rows(bool plain) {
  static const std::string quoted = GenerateGoogleCsv(kRows, false);
  static const std::string one_line = GenerateGoogleCsv(kRows, true);
  return plain ? one_line : quoted;
}

void Report(benchmark::State& state, std::size_t bytes) {
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// range(0): 1 for the one-line rows, 0 for rows with quoted fields.
void BM_ImportCsvGoogle(benchmark::State& state) {
  const std::string& bytes = Rows(state.range(0) != 0);
  ScriptedHost host;
  for (auto _ : state) {
    Book book(host);
    const CsvResult r = ImportCsv(book, bytes, CsvOptions{});
    if (r.cards != kRows || !r.error.empty()) {  // every row must be a card of the book
      state.SkipWithError(("only " + std::to_string(r.cards) + " cards: " + r.error).c_str());
      break;
    }
  }
  Report(state, bytes.size());
}

// The old import on the one-line rows; the header row becomes a card too.
void BM_ImportTextGoogle(benchmark::State& state) {
  const std::string& bytes = Rows(true);
  const ColumnConfig layout = GoogleLayout();
  ScriptedHost host;
  for (auto _ : state) {
    Book book(host);
    book.settings.import_config = layout;
    const ImportResult r = ImportText(book, bytes);
    if (r.cards != kRows + 1 || r.stop != ImportStop::kEnd) {
      state.SkipWithError(("only " + std::to_string(r.cards) + " cards").c_str());
      break;
    }
  }
  Report(state, bytes.size());
}

BENCHMARK(BM_ImportCsvGoogle)->ArgName("plain")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportTextGoogle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantry
