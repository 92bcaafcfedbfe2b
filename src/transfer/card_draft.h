// What one contact read from another program's file fills in, before it
// becomes a card: shared by the vCard and the CSV import, so that both put
// a value where the other would and keep what has no slot of its own as a
// labelled line of the note.
#pragma once

#include <array>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/book.h"

namespace vantry {

// The parts of one postal address, as vCard's ADR orders them.
struct AddressParts {
  std::string po_box, extended, street, city, region, postal_code, country;
  bool Empty() const;
};

enum class AddressKind { kHome, kWork, kOther };

// Note labels that the vCard export turns back into their own properties.
inline constexpr std::string_view kOrganizationLabel = "Organization";
inline constexpr std::string_view kDepartmentLabel = "Department";
inline constexpr std::string_view kCategoriesLabel = "Categories";

// A draft's card fields: which were given (even empty), and their texts.
// A fixed array: a draft is made for every row of a file.
class DraftSlots {
 public:
  std::string& operator[](int slot) {
    given_[static_cast<std::size_t>(slot)] = true;
    return texts_[static_cast<std::size_t>(slot)];
  }
  int count(int slot) const { return given_[static_cast<std::size_t>(slot)] ? 1 : 0; }
  // No field given, the texts' room kept for the next draft.
  void Clear() {
    for (std::string& t : texts_) t.clear();
    given_.fill(false);
  }
  // Calls `each(slot, text)` for every field given, in slot order.
  template <class Each>
  void ForEach(Each each) const {
    for (std::size_t i = 0; i < texts_.size(); ++i)
      if (given_[i]) each(static_cast<int>(i), texts_[i]);
  }

 private:
  std::array<std::string, kSlotCount> texts_;
  std::array<bool, kSlotCount> given_{};
};

class CardDraft {
 public:
  DraftSlots slots;
  std::vector<std::string> note_lines;  // "Label: value", after the note itself
  std::string full_name;                // a name given whole ("Jane Doe", "Doe, Jane")
  std::string other_name_parts;         // prefixes, suffixes: words a full name may hold besides the name
  std::string organisation, department;
  std::vector<std::string> emails;      // every address, in file order
  int mode = -1;                        // 1 USA, 0 International; -1 not said (USA)
  // A card named after its organisation keeps no department line (the
  // vCard import has always read company cards so).
  bool drop_department_of_named_organisation = false;

  // Makes this an empty draft again, keeping the room its texts took: a
  // draft reused from contact to contact allocates little.
  void Clear();

  // Fills `slot`, or adds "label: text" to the note when it is taken.
  void Put(int slot, std::string_view text, std::string_view label);
  // Adds "label: text" to the note (nothing for an empty text).
  void NoteLine(std::string_view label, std::string_view text);
  // Adds a text of the note itself (line breaks become CR LF).
  void AppendNote(std::string_view text);
  void AddEmail(std::string_view address);
  // Puts an address into the home or work lines (the first of its kind), or
  // as one note line.
  void PutAddress(AddressKind kind, const AddressParts& parts);

  // Note lines left out because the note was full long before them.
  std::size_t lines_beyond_note() const { return lines_beyond_note_; }

 private:
  std::size_t note_bytes_ = 0;
  std::size_t lines_beyond_note_ = 0;
  std::set<std::string, std::less<>> email_set_;  // the addresses of `emails`, to pass over one given twice
  std::vector<std::string_view> line_views_;      // PutAddress's lines, kept for its room
};

// `s` without blanks or tabs at either end.
std::string_view TrimBlanks(std::string_view s);

// How a card's Last_Name was found.
enum class NameSource { kName, kOrganisation, kEmail, kNone };

struct CommitResult {
  bool stored = false;   // false: no name at all, or out of memory
  bool out_of_memory = false;
  bool merged = false;   // it updated a card of the same name
  NameSource source = NameSource::kNone;
  CardRef card = kNoCard;
};

// Makes the draft a card of the book: a contact with no name is named from
// its first name alone, its full name, then its organisation (first when
// the full name only begins the organisation's: a company's card), then its
// e-mail address; one with none of them is not stored. A full name with
// words the card's name lacks is kept as a note line. `merge` uses the
// merging insertion. Without it, `later` (when given) takes the new card
// instead of the book: the caller inserts all such cards at once
// (CardStore::InsertPlainAll), which is far faster than one by one.
CommitResult CommitDraft(Book& book, CardDraft& draft, bool merge, std::vector<CardRef>* later = nullptr);
// Inserts an import's new cards together (sorting them once costs far less
// than a descent each), then tells `added` (when given) of each.
void InsertNewCards(Book& book, const std::vector<CardRef>& made, const std::function<void(CardRef)>& added);

// Splits a name given whole into Last_Name and First_Name: "Doe, Jane" and
// "Jane Doe" both give {"Doe", "Jane"}; one word is a Last_Name.
std::pair<std::string, std::string> SplitFullName(std::string_view name);

// The note lines the vCard export turns into properties of their own, taken
// out of `note`: the organisation with its department, and the categories.
struct NoteProperties {
  std::string organisation, department;
  std::vector<std::string> categories;
};
NoteProperties TakeNoteProperties(std::string& note);

}  // namespace vantry
