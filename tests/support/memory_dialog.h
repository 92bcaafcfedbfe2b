// A dialog kept in memory: the controls of a template with their texts,
// check marks and list entries, driven by its dialog procedure with no
// toolkit. It behaves as the desktop program's dialogs do towards the
// procedure, so the procedures can be tested on their own.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"

namespace vantry::testing {

class MemoryDialog : public Dialog {
 public:
  MemoryDialog(const DialogTemplate& tmpl, DialogProc& proc);

  // Calls the procedure's initialisation, as a dialog does before it shows.
  void Initialize() { proc_.OnInit(*this); }
  int result() const { return result_; }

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

  // What a test looks at.
  bool IsEnabled(int id) const;
  int focus() const { return focus_; }  // id of the control with the focus, 0 for none
  std::vector<std::string> Items(int id) const;
  std::string SelectedItem(int id) const { return GetItemText(id, GetCurSel(id)); }

  // The user's own actions. Each fails the test when the control is missing
  // or disabled, since nobody can act on those.
  void Click(int id);
  // Types `text` over the field's text: an edit field, or the edit field of
  // a combo box (which reports the change twice, as the desktop's does).
  void Type(int id, std::string_view text);
  // Picks an entry of a list or combo box; a combo's edit field shows it.
  void Choose(int id, int index);
  void Choose(int id, std::string_view entry);
  void DoubleClick(int id, int index);
  // Escape and the close box: Cancel reaches the procedure.
  void Escape() { proc_.OnCommand(*this, kIdCancel, Notify::kClicked); }

 private:
  struct Control {
    ControlKind kind = ControlKind::kStatic;
    unsigned style = kStyleNone;
    int group = 0;  // radio buttons of one group share it
    std::string text;
    bool checked = false;
    bool enabled = true;
    std::vector<std::string> items;
    int cursel = -1;
  };
  Control* Find(int id);
  const Control* Find(int id) const;
  // Whether the control has an edit field of its own (edit or editable combo).
  static bool HasEditField(const Control& c);
  bool UserCanReach(int id, const char* action) const;

  const DialogTemplate& tmpl_;
  DialogProc& proc_;
  std::map<int, Control> controls_;
  int focus_ = 0;
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace vantry::testing
