// Dialogs described as data (templates) and driven by dialog procedures that
// address their controls by numeric id. Free of any toolkit: the desktop
// program builds real dialogs from these templates, tests can drive them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantry {

enum class ControlKind { kStatic, kEdit, kCheckBox, kRadioButton, kPushButton, kGroupBox, kComboBox, kListBox };

// Style bits of a control.
enum ControlStyle : unsigned {
  kStyleNone = 0,
  kDefaultButton = 1u << 0,  // push button pressed by Enter
  kGroupStart = 1u << 1,     // first radio button of a group
  kSorted = 1u << 2,         // combo/list box keeps its entries sorted (case-insensitive)
  kReadOnly = 1u << 3,
  kMultiline = 1u << 4,
  kAutoVScroll = 1u << 5,
  kAutoHScroll = 1u << 6,
  kSimpleCombo = 1u << 7,    // edit field above an always open list
  kDropDown = 1u << 8,       // editable field with a drop-down list
  kDropDownList = 1u << 9,   // drop-down list without an edit field
  kNotify = 1u << 10,        // list box reports selection changes and double clicks
  kVScroll = 1u << 11,
  kHidden = 1u << 12,        // present (keeps its text) but never shown
  kWantReturn = 1u << 13,
  kCenter = 1u << 14,        // static text centred
  kPassword = 1u << 15,      // edit field that shows dots for what is typed
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  std::string_view text;  // UTF-8
  int x, y, cx, cy;       // dialog units
  unsigned style = kStyleNone;
};

struct DialogTemplate {
  std::string_view name;
  std::string_view caption;
  std::string_view font_name;
  int font_size;
  int x, y, cx, cy;  // dialog units
  std::vector<ControlTemplate> controls;
};

// Registry of the program's templates, filled by the resources.
const DialogTemplate* FindDialogTemplate(std::string_view name);
void RegisterDialogTemplate(const DialogTemplate* tmpl);

// A list's entries, their texts kept end to end in one buffer: a list of
// many thousand names costs a few allocations, not one per name.
class ListEntries {
 public:
  std::size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  std::string_view operator[](std::size_t i) const { return {chars_.data() + spans_[i].first, spans_[i].second}; }
  std::string_view back() const { return (*this)[size() - 1]; }
  void Append(std::string_view text) { Insert(size(), text); }
  void Insert(std::size_t at, std::string_view text);
  void Erase(std::size_t at);
  void Clear();

 private:
  std::string chars_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;  // each entry's offset and length in chars_
  std::size_t unused_ = 0;                                  // bytes of erased entries still in chars_
};

// Notification codes that reach a dialog procedure with a command.
enum class Notify { kClicked, kSelChange, kDoubleClick, kEditChange, kEditUpdate };

// Standard command ids.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// The controls of one open dialog, by id. Texts are UTF-8.
class Dialog {
 public:
  virtual ~Dialog() = default;
  virtual std::string_view TemplateName() const = 0;

  virtual std::string GetText(int id) const = 0;
  // The lines of a multi-line edit control as it shows them: a line that the
  // control wraps counts as a line of its own.
  virtual std::vector<std::string> GetLines(int id) const = 0;
  virtual void SetText(int id, std::string_view text) = 0;
  virtual bool IsChecked(int id) const = 0;
  virtual void SetChecked(int id, bool checked) = 0;
  virtual void EnableControl(int id, bool enabled) = 0;
  virtual void FocusControl(int id) = 0;
  virtual bool HasControl(int id) const = 0;

  // Combo and list boxes. Indexes are 0-based; -1 means none.
  virtual int AddString(int id, std::string_view text) = 0;     // sorted boxes sort it in
  // Adds every entry as AddString would one after another, in one step.
  virtual void AddStrings(int id, ListEntries entries);
  virtual int InsertString(int id, int index, std::string_view text) = 0;
  virtual int FindString(int id, std::string_view prefix) const = 0;  // first entry beginning with it, any case
  virtual int FindStringExact(int id, std::string_view text) const = 0;
  virtual void SetCurSel(int id, int index) = 0;
  virtual int GetCurSel(int id) const = 0;
  virtual std::string GetItemText(int id, int index) const = 0;
  virtual void DeleteString(int id, int index) = 0;
  virtual void ResetContent(int id) = 0;
  virtual int ItemCount(int id) const = 0;

  // Ends a modal dialog with `result` (a modeless one is hidden).
  virtual void End(int result) = 0;
  virtual bool Ended() const = 0;

  // Sends a command to the dialog procedure as if the user had acted on the
  // control: pressing a button (which also checks a radio or toggles a check
  // box first), choosing a list entry, typing into an edit field.
  virtual void Command(int id, Notify code) = 0;
};

class DialogProc {
 public:
  virtual ~DialogProc() = default;
  virtual void OnInit(Dialog&) {}
  virtual void OnCommand(Dialog&, int /*id*/, Notify /*code*/) {}
};

// Case-insensitive order of sorted list controls.
int CompareListEntries(std::string_view a, std::string_view b);
// The same in two steps, for a control that compares one entry many times:
// CompareListEntries(a, b) == CompareListKeys(ListEntryKey(a), ListEntryKey(b)).
std::string ListEntryKey(std::string_view entry);
// The same into `key`, whose memory a loop over many entries reuses.
void ListEntryKey(std::string_view entry, std::string& key);
int CompareListKeys(std::string_view a, std::string_view b);
// Whether `entry` begins with `prefix`, ignoring case.
bool EntryBeginsWith(std::string_view entry, std::string_view prefix);

}  // namespace vantry
