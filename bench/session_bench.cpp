// What one undoable step costs in books of growing size: an edit as the card
// form makes it (a new record in, the old one deleted), and its undo and redo.
// Neither should grow with the book.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/host.h"
#include "session/book_session.h"

namespace vantry {
namespace {

CardRef NewCard(CardStore& store, const std::string& last, const std::string& first) {
  const CardRef c = store.NewCard();
  store.SetText(c, kLastName, last);
  store.SetText(c, kFirstName, first);
  store.SetText(c, kHomePhone, "555-0100");
  return c;
}

void BM_EditStep(benchmark::State& state) {
  ScriptedHost host;
  BookSession session(host);
  CardStore& store = session.store();
  std::mt19937 rng(7);
  for (int i = 0; i < state.range(0); ++i)
    store.InsertPlain(NewCard(store, "Name" + std::to_string(rng() % 100000), "First" + std::to_string(i)));
  CardRef card = store.First();
  int n = 0;
  for (auto _ : state) {
    const std::string last(store.Text(card, kLastName));
    session.Change("Edit", [&] {
      const CardRef edited = NewCard(store, last, "Edited" + std::to_string(n++));
      store.Delete(card);
      store.InsertPlain(edited);
      card = edited;
    });
    session.Undo();
    session.Redo();
  }
  state.SetItemsProcessed(state.iterations());
}
// The arena grows with every edit: keep the runs short.
BENCHMARK(BM_EditStep)->Arg(1000)->Arg(50000)->Iterations(20000);

}  // namespace
}  // namespace vantry
