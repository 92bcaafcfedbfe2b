// A dialog built from a template, driven by its dialog procedure.
#pragma once

#include <QDialog>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dialog.h"

class QAbstractItemModel;
class QButtonGroup;
class QStringListModel;
class QLineEdit;
class QListView;

namespace vantry {

class QtDialog : public QDialog, public Dialog {
 public:
  // A modeless dialog (`child` true) becomes a child widget of `parent` with
  // a caption strip of its own, as a panel inside the main window.
  // `scale` enlarges a child dialog (the name panel) with the binder's zoom.
  QtDialog(const DialogTemplate& tmpl, DialogProc& proc, QWidget* parent, bool child, double scale = 1.0);
  ~QtDialog() override;

  // Calls the procedure's initialisation; done once, before showing.
  void Initialize();
  int result_code() const { return result_; }

  std::string_view TemplateName() const override { return tmpl_.name; }
  std::string GetText(int id) const override;
  std::vector<std::string> GetLines(int id) const override;
  void SetText(int id, std::string_view text) override;
  bool IsChecked(int id) const override;
  void SetChecked(int id, bool checked) override;
  void EnableControl(int id, bool enabled) override;
  void FocusControl(int id) override;
  bool HasControl(int id) const override { return controls_.count(id) != 0; }
  int AddString(int id, std::string_view text) override;
  void AddStrings(int id, ListEntries entries) override;
  int InsertString(int id, int index, std::string_view text) override;
  int FindString(int id, std::string_view prefix) const override;
  int FindStringExact(int id, std::string_view text) const override;
  void SetCurSel(int id, int index) override;
  int GetCurSel(int id) const override;
  std::string GetItemText(int id, int index) const override;
  void DeleteString(int id, int index) override;
  void ResetContent(int id) override;
  int ItemCount(int id) const override;
  void End(int result) override;
  bool Ended() const override { return ended_; }
  void Command(int id, Notify code) override;

  QWidget* ControlWidget(int id) const;
  // Brings the Qt lists up to date with their entries (done lazily).
  void SyncLists();

 protected:
  void reject() override;  // Escape and the close box send Cancel to the procedure
  void accept() override;

 private:
  class EntryModel;
  struct Control {
    ControlKind kind;
    unsigned style;
    QWidget* widget = nullptr;
    QLineEdit* edit = nullptr;  // edit field of a combo box
    QListView* list = nullptr;  // list of a simple combo or list box
    QAbstractItemModel* model = nullptr;  // what the Qt side shows, one of:
    QStringListModel* strings = nullptr;  // a drop-down's copy of the entries
    EntryModel* entries = nullptr;        // a list's view of `items` itself
    ListEntries items;
    // The sort key of the last entry: a sorted control filled in order
    // compares each new entry with the last one only. Valid until an entry
    // is put at the end or taken away other than by AddString.
    std::string last_key;
    bool last_key_valid = false;
    int cursel = -1;
    bool dirty = false;          // the Qt side needs an update
    bool items_changed = false;  // ... of its entries, not only of the selection
  };
  Control* Find(int id);
  const Control* Find(int id) const;
  void Build();
  double scale_ = 1.0;
  void ScheduleSync(Control& c, bool items_changed = true);
  void UserSelected(int id, int row);

  const DialogTemplate& tmpl_;
  DialogProc& proc_;
  std::map<int, Control> controls_;
  std::vector<QButtonGroup*> groups_;
  bool ended_ = false;
  int result_ = 0;
  bool syncing_ = false;
  bool sync_scheduled_ = false;
  bool child_ = false;
};

}  // namespace vantry
