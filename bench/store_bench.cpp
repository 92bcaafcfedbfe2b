// Insertion cost per card for books inserted in random and in sorted order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/host.h"
#include "store/card_store.h"

namespace vantry {
namespace {

struct Name {
  std::string last, first;
};

// Names in random order, sorted, or sorted by code point as a spreadsheet
// sorts them (nearly the name order: "de Vries" and "Müller" stand apart).
enum class Order { kRandom, kSorted, kCodePoint };

// A fixed seed gives the same names on each run; last names are one of eight families plus 0 to
// 4999, and first names cycle through 97 values.
std::vector<Name> GenerateNames(int n, Order order) {
  static const char* kLasts[] = {"Smith", "Jones", "Miller", "Brown", "Garcia", "Müller", "de Vries", "Li"};
  std::vector<Name> names;
  names.reserve(static_cast<std::size_t>(n));
  std::mt19937 rng(42);
  for (int i = 0; i < n; ++i)
    names.push_back({std::string(kLasts[rng() % 8]) + std::to_string(rng() % 5000), "First" + std::to_string(i % 97)});
  if (order == Order::kSorted)
    std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) {
      // Last names decide the order; first names break ties.
      const int c = lstrcmp(a.last, b.last);
      return c != 0 ? c < 0 : lstrcmp(a.first, b.first) < 0;
    });
  if (order == Order::kCodePoint)
    std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) { return a.last + a.first < b.last + b.first; });
  return names;
}

// Names are made outside timing; each iteration builds a new CardStore from empty, so every run
// times a full insertion of all the names.
void Insert(benchmark::State& state, Order order) {
  const auto names = GenerateNames(static_cast<int>(state.range(0)), order);
  ScriptedHost host;
  for (auto _ : state) {
    CardStore store(host);
    for (const auto& n : names) {
      const CardRef c = store.NewCard();
      store.SetText(c, kLastName, n.last);
      store.SetText(c, kFirstName, n.first);
      store.InsertPlain(c);
    }
    benchmark::DoNotOptimize(store.root());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // kIsRate divides the total card count by the elapsed time, and kInvert turns that rate into
  // time per card: 50,000 cards in 25 ms shows 0.5 µs.
  state.counters["per_card"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_InsertRandomOrder(benchmark::State& state) { Insert(state, Order::kRandom); }
void BM_InsertSortedOrder(benchmark::State& state) { Insert(state, Order::kSorted); }
void BM_InsertCodePointOrder(benchmark::State& state) { Insert(state, Order::kCodePoint); }
BENCHMARK(BM_InsertRandomOrder)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertSortedOrder)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertCodePointOrder)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantry
