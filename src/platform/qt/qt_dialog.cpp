#include "platform/qt/qt_dialog.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "platform/qt/qt_text.h"

namespace vantry {
namespace {

// Shows each list entry in its own direction: a right-to-left name ("כהן,
// דוד") reads from the right, still aligned with the others on the left.
class OwnDirectionDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->direction = option->text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    option->displayAlignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
  }
};

// The dialog font: the template's face when the system has it, else the
// application font at the template's size.
QFont DialogFont(const DialogTemplate& t) {
  QFont font;
  if (t.font_size > 0) font.setPointSize(t.font_size);
  return font;
}

constexpr int kCaptionStrip = 18;

// The templates were laid out for a narrower system font: a text that does
// not fit its place gets a smaller font rather than being cut off.
void FitText(QWidget* w) {
  QFont font = w->font();
  auto fits = [w] {
    if (auto* label = qobject_cast<QLabel*>(w))
      return !label->wordWrap() || label->heightForWidth(label->width()) <= label->height() + 1;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->sizeHint().width() <= button->width() + 2;
    return true;
  };
  while (!fits() && font.pointSizeF() > 6.5) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
    w->setFont(font);
  }
}

}  // namespace

// A list's entries as Qt sees them, read from the dialog's own entries: a
// long list costs no copy, only the rows shown are turned into QStrings.
// The row count is the one of the last reset, so a view that draws between
// a change and its sync never reads past the end.
class QtDialog::EntryModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  void Show(const ListEntries* items) {
    beginResetModel();
    items_ = items;
    rows_ = items ? static_cast<int>(items->size()) : 0;
    endResetModel();
  }

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }

  // The list view lays out every row by its index: without the base
  // class's calls back to rowCount and columnCount for each one.
  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    if (parent.isValid() || column != 0 || row < 0 || row >= rows_) return {};
    return createIndex(row, column);
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const int row = index.row();
    if (row < 0 || row >= rows_ || static_cast<std::size_t>(row) >= items_->size()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return ToQt((*items_)[static_cast<std::size_t>(row)]);
  }

  // As a string list model's, so that nothing about the rows changes.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return QAbstractListModel::flags(index) | Qt::ItemIsDropEnabled;
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  }

 private:
  const ListEntries* items_ = nullptr;
  int rows_ = 0;
};

QtDialog::QtDialog(const DialogTemplate& tmpl, DialogProc& proc, QWidget* parent, bool child, double scale)
    : QDialog(parent, child ? Qt::Widget : Qt::Dialog), tmpl_(tmpl), proc_(proc), child_(child) {
  scale_ = scale;
  // QDialog makes itself a window unless told again that it is a child.
  if (child) setParent(parent, Qt::Widget);
  setWindowTitle(ToQt(tmpl.caption));
  QFont font = DialogFont(tmpl);
  if (scale != 1.0) font.setPointSizeF(font.pointSizeF() * scale);  // dialog units follow the font
  setFont(font);
  Build();
}

QtDialog::~QtDialog() {
  // The lists' views outlive the entries they read (Qt deletes child
  // widgets after this): they are told the entries are gone first.
  for (auto& [id, c] : controls_)
    if (c.entries) c.entries->Show(nullptr);
}

void QtDialog::Build() {
  // Dialog units: a quarter of the average character width across, an
  // eighth of the character height down.
  const QFontMetrics fm(font());
  const double base_x = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
  const double base_y = fm.height();
  const int top = child_ ? static_cast<int>(kCaptionStrip * scale_ + 0.5) : 0;
  auto px = [&](int dlu) { return static_cast<int>(dlu * base_x / 4 + 0.5); };
  auto py = [&](int dlu) { return static_cast<int>(dlu * base_y / 8 + 0.5); };
  setFixedSize(px(tmpl_.cx), py(tmpl_.cy) + top);

  if (child_) {
    auto* caption = new QLabel(ToQt(tmpl_.caption), this);
    caption->setGeometry(0, 0, width(), top);
    caption->setStyleSheet(QStringLiteral("background:#000080;color:white;padding-left:3px;font-weight:bold"));
    setAutoFillBackground(true);
  }

  QButtonGroup* group = nullptr;
  for (const ControlTemplate& t : tmpl_.controls) {
    Control c;
    c.kind = t.kind;
    c.style = t.style;
    const QString text = ToQt(t.text);
    const QRect geometry(px(t.x), py(t.y) + top, std::max(px(t.cx), 1), std::max(py(t.cy), 1));
    const int id = t.id;
    switch (t.kind) {
      case ControlKind::kStatic: {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setAlignment((t.style & kCenter ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        c.widget = label;
        break;
      }
      case ControlKind::kEdit: {
        if (t.style & kMultiline) {
          auto* edit = new QPlainTextEdit(this);
          edit->setReadOnly(t.style & kReadOnly);
          edit->setTabChangesFocus(true);  // Tab moves on to the next field, as everywhere else
          if (t.style & kReadOnly) edit->setFocusPolicy(Qt::ClickFocus);
          connect(edit, &QPlainTextEdit::textChanged, this, [this, id, edit] {
            if (!syncing_ && edit->hasFocus()) Command(id, Notify::kEditChange);
          });
          c.widget = edit;
        } else {
          auto* edit = new QLineEdit(this);
          edit->setReadOnly(t.style & kReadOnly);
          if (t.style & kPassword) edit->setEchoMode(QLineEdit::Password);
          if (t.style & kReadOnly) edit->setFocusPolicy(Qt::ClickFocus);  // shown, not a Tab stop
          connect(edit, &QLineEdit::textEdited, this, [this, id] { Command(id, Notify::kEditChange); });
          c.widget = edit;
        }
        break;
      }
      case ControlKind::kCheckBox: {
        auto* box = new QCheckBox(text, this);
        connect(box, &QCheckBox::clicked, this, [this, id] { proc_.OnCommand(*this, id, Notify::kClicked); });
        c.widget = box;
        break;
      }
      case ControlKind::kRadioButton: {
        auto* radio = new QRadioButton(text, this);
        if (!group || (t.style & kGroupStart)) {
          group = new QButtonGroup(this);
          groups_.push_back(group);
        }
        group->addButton(radio);
        connect(radio, &QRadioButton::clicked, this, [this, id] { proc_.OnCommand(*this, id, Notify::kClicked); });
        c.widget = radio;
        break;
      }
      case ControlKind::kPushButton: {
        auto* button = new QPushButton(text, this);
        button->setDefault(t.style & kDefaultButton);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] { proc_.OnCommand(*this, id, Notify::kClicked); });
        c.widget = button;
        break;
      }
      case ControlKind::kGroupBox: {
        auto* box = new QGroupBox(text, this);
        box->lower();
        c.widget = box;
        break;
      }
      case ControlKind::kComboBox:
      case ControlKind::kListBox: {
        const bool simple = t.kind == ControlKind::kListBox || (t.style & kSimpleCombo);
        if (simple) {
          c.entries = new EntryModel(this);  // given the entries once they have their place
          c.model = c.entries;
          auto* holder = new QWidget(this);
          int list_top = 0;
          if (t.kind == ControlKind::kComboBox) {
            c.edit = new QLineEdit(holder);
            c.edit->setGeometry(0, 0, geometry.width(), c.edit->sizeHint().height());
            list_top = c.edit->height();
            connect(c.edit, &QLineEdit::textEdited, this, [this, id] {
              Command(id, Notify::kEditChange);
              Command(id, Notify::kEditUpdate);
            });
          }
          c.list = new QListView(holder);
          c.list->setModel(c.model);
          c.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
          c.list->setUniformItemSizes(true);  // keeps long lists fast
          c.list->setItemDelegate(new OwnDirectionDelegate(c.list));
          c.list->setGeometry(0, list_top, geometry.width(), std::max(geometry.height() - list_top, 10));
          connect(c.list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                  [this, id](const QModelIndex& current) { UserSelected(id, current.isValid() ? current.row() : -1); });
          connect(c.list, &QListView::doubleClicked, this, [this, id] { proc_.OnCommand(*this, id, Notify::kDoubleClick); });
          c.widget = holder;
        } else {
          // A drop-down keeps a copy: an editable one adds what is typed to it.
          c.strings = new QStringListModel(this);
          c.model = c.strings;
          auto* combo = new QComboBox(this);
          combo->setModel(c.model);
          combo->setEditable(t.style & kDropDown);
          combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
          combo->setMinimumContentsLength(4);
          connect(combo, qOverload<int>(&QComboBox::activated), this, [this, id](int row) { UserSelected(id, row); });
          if (combo->lineEdit()) {
            c.edit = combo->lineEdit();
            connect(c.edit, &QLineEdit::textEdited, this, [this, id] {
              Command(id, Notify::kEditChange);
              Command(id, Notify::kEditUpdate);
            });
          }
          c.widget = combo;
        }
        break;
      }
    }
    QRect placed = geometry;
    // A drop-down's template height includes its open list.
    if (auto* combo = qobject_cast<QComboBox*>(c.widget)) placed.setHeight(combo->sizeHint().height());
    c.widget->setGeometry(placed);
    FitText(c.widget);
    if (t.style & kHidden) c.widget->hide();
    Control& kept = controls_.emplace(id, std::move(c)).first->second;
    if (kept.entries) kept.entries->Show(&kept.items);
  }
}

void QtDialog::Initialize() { proc_.OnInit(*this); }

QtDialog::Control* QtDialog::Find(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}
const QtDialog::Control* QtDialog::Find(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

QWidget* QtDialog::ControlWidget(int id) const {
  const Control* c = Find(id);
  return c ? c->widget : nullptr;
}

std::string QtDialog::GetText(int id) const {
  const Control* c = Find(id);
  if (!c) return {};
  if (c->edit) return FromQt(c->edit->text());
  if (auto* e = qobject_cast<QLineEdit*>(c->widget)) return FromQt(e->text());
  if (auto* e = qobject_cast<QPlainTextEdit*>(c->widget)) {
    std::string text = FromQt(e->toPlainText());
    std::string crlf;  // the edit control's own line ends
    for (char ch : text) {
      if (ch == '\n') crlf += '\r';
      crlf += ch;
    }
    return crlf;
  }
  if (auto* l = qobject_cast<QLabel*>(c->widget)) return FromQt(l->text());
  if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) return FromQt(b->text());
  if (qobject_cast<QComboBox*>(c->widget))
    return c->cursel >= 0 ? std::string(c->items[static_cast<std::size_t>(c->cursel)]) : std::string();
  return {};
}

std::vector<std::string> QtDialog::GetLines(int id) const {
  const Control* c = Find(id);
  auto* edit = c ? qobject_cast<QPlainTextEdit*>(c->widget) : nullptr;
  if (!edit) {
    std::vector<std::string> one;
    if (c) one.push_back(GetText(id));
    return one;
  }
  // Wrap each paragraph at the width the control shows text in, whether or
  // not it has been shown yet.
  const int frame = edit->frameWidth();
  const qreal margin = edit->document()->documentMargin();
  const qreal width = std::max<qreal>(10, edit->width() - 2 * frame - 2 * margin);
  std::vector<std::string> lines;
  const QStringList paragraphs = edit->toPlainText().split(QChar('\n'));
  for (const QString& paragraph : paragraphs) {
    QTextLayout layout(paragraph, edit->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    bool any = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      lines.push_back(FromQt(paragraph.mid(line.textStart(), line.textLength())));
      any = true;
    }
    layout.endLayout();
    if (!any) lines.emplace_back();
  }
  return lines;
}

void QtDialog::SetText(int id, std::string_view text) {
  Control* c = Find(id);
  if (!c) return;
  const QString q = ToQt(text);
  syncing_ = true;
  if (c->edit) c->edit->setText(q);
  else if (auto* e = qobject_cast<QLineEdit*>(c->widget)) e->setText(q);
  else if (auto* e = qobject_cast<QPlainTextEdit*>(c->widget)) {
    QString plain = q;
    plain.remove(QChar('\r'));
    e->setPlainText(plain);
  } else if (auto* l = qobject_cast<QLabel*>(c->widget)) l->setText(q);
  else if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) b->setText(q);
  else if (auto* g = qobject_cast<QGroupBox*>(c->widget)) g->setTitle(q);
  syncing_ = false;
}

bool QtDialog::IsChecked(int id) const {
  const Control* c = Find(id);
  auto* b = c ? qobject_cast<QAbstractButton*>(c->widget) : nullptr;
  return b && b->isChecked();
}

void QtDialog::SetChecked(int id, bool checked) {
  Control* c = Find(id);
  auto* b = c ? qobject_cast<QAbstractButton*>(c->widget) : nullptr;
  if (!b) return;
  // Radio groups may be left with nothing checked, as the program expects.
  QButtonGroup* g = b->group();
  const bool exclusive = g && g->exclusive();
  if (g && !checked) g->setExclusive(false);
  b->setChecked(checked);
  if (g && !checked) g->setExclusive(exclusive);
}

void QtDialog::EnableControl(int id, bool enabled) {
  if (Control* c = Find(id)) c->widget->setEnabled(enabled);
}

void QtDialog::FocusControl(int id) {
  Control* c = Find(id);
  if (!c) return;
  if (c->edit) c->edit->setFocus();
  else c->widget->setFocus();
}

int QtDialog::AddString(int id, std::string_view text) {
  Control* c = Find(id);
  if (!c) return -1;
  std::size_t at = c->items.size();
  if (c->style & kSorted) {
    // Entries arrive mostly in order: look at the end first.
    std::string key = ListEntryKey(text);
    if (!c->items.empty()) {
      if (!c->last_key_valid) c->last_key = ListEntryKey(c->items.back());
      if (CompareListKeys(key, c->last_key) < 0) {
        // After every entry that does not sort after it.
        std::size_t low = 0, high = c->items.size();
        while (low < high) {
          const std::size_t mid = low + (high - low) / 2;
          if (CompareListEntries(text, c->items[mid]) < 0) high = mid;
          else low = mid + 1;
        }
        at = low;
      }
    }
    if (at == c->items.size()) c->last_key = std::move(key);
    c->last_key_valid = true;
  }
  c->items.Insert(at, text);
  if (c->cursel >= static_cast<int>(at)) ++c->cursel;
  ScheduleSync(*c);
  return static_cast<int>(at);
}

// Adding entries one by one puts each after every entry that does not sort
// after it: the whole comes out sorted by key, equal keys in the order they
// came. Done here in one pass for a list filled in order (a book's names):
// each key is compared with the one before only, and the entries are taken
// over as they are.
void QtDialog::AddStrings(int id, ListEntries entries) {
  Control* c = Find(id);
  if (!c || entries.empty()) return;
  // New entries go after the old ones (an unsorted list's place for them),
  // which the selection stays in front of.
  const auto append = [c](ListEntries&& more) {
    if (c->items.empty()) c->items = std::move(more);
    else
      for (std::size_t i = 0; i < more.size(); ++i) c->items.Append(more[i]);
  };
  if (!(c->style & kSorted)) {
    append(std::move(entries));
    ScheduleSync(*c);
    return;
  }
  std::string last, key;  // the keys of the last entry so far and of the next
  bool any = !c->items.empty();
  if (any) last = c->last_key_valid ? c->last_key : ListEntryKey(c->items.back());
  std::size_t in_order = 0;
  for (; in_order < entries.size(); ++in_order) {
    ListEntryKey(entries[in_order], key);
    if (any && CompareListKeys(key, last) < 0) break;
    std::swap(last, key);
    any = true;
  }
  if (in_order == entries.size()) {
    append(std::move(entries));
    c->last_key = std::move(last);
    c->last_key_valid = true;
    ScheduleSync(*c);
    return;
  }
  if (!c->items.empty()) {
    // Sorted in among entries the list holds already: one by one.
    for (std::size_t i = 0; i < entries.size(); ++i) AddString(id, entries[i]);
    return;
  }
  // An empty list and entries that are not all in order ("Smith Hardware"
  // sorts before "Smith, John", whose card comes first): the entries in
  // order of key and, among equal keys, of arrival. The run of entries that
  // keep their order is merged with the others, sorted.
  std::vector<std::string> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) keys[i] = ListEntryKey(entries[i]);
  std::vector<std::uint32_t> run, others;
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    if (run.empty() || CompareListKeys(keys[i], keys[run.back()]) >= 0) run.push_back(i);
    else others.push_back(i);
  }
  const auto before = [&keys](std::uint32_t a, std::uint32_t b) {
    const int order = CompareListKeys(keys[a], keys[b]);
    return order < 0 || (order == 0 && a < b);
  };
  std::stable_sort(others.begin(), others.end(), before);
  std::vector<std::uint32_t> order(entries.size());
  std::merge(run.begin(), run.end(), others.begin(), others.end(), order.begin(), before);
  for (std::uint32_t i : order) c->items.Append(entries[i]);
  c->last_key = std::move(keys[order.back()]);
  c->last_key_valid = true;
  ScheduleSync(*c);
}

int QtDialog::InsertString(int id, int index, std::string_view text) {
  Control* c = Find(id);
  if (!c) return -1;
  if (index < 0 || index > static_cast<int>(c->items.size())) index = static_cast<int>(c->items.size());
  c->items.Insert(static_cast<std::size_t>(index), text);
  c->last_key_valid = false;
  if (c->cursel >= index) ++c->cursel;
  ScheduleSync(*c);
  return index;
}

int QtDialog::FindString(int id, std::string_view prefix) const {
  const Control* c = Find(id);
  if (!c) return -1;
  for (std::size_t i = 0; i < c->items.size(); ++i)
    if (EntryBeginsWith(c->items[i], prefix)) return static_cast<int>(i);
  return -1;
}

int QtDialog::FindStringExact(int id, std::string_view text) const {
  const Control* c = Find(id);
  if (!c) return -1;
  for (std::size_t i = 0; i < c->items.size(); ++i)
    if (c->items[i] == text) return static_cast<int>(i);
  return -1;
}

void QtDialog::SetCurSel(int id, int index) {
  Control* c = Find(id);
  if (!c) return;
  c->cursel = index >= 0 && index < static_cast<int>(c->items.size()) ? index : -1;
  ScheduleSync(*c, false);
}

int QtDialog::GetCurSel(int id) const {
  const Control* c = Find(id);
  return c ? c->cursel : -1;
}

std::string QtDialog::GetItemText(int id, int index) const {
  const Control* c = Find(id);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
  return std::string(c->items[static_cast<std::size_t>(index)]);
}

void QtDialog::DeleteString(int id, int index) {
  Control* c = Find(id);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return;
  c->items.Erase(static_cast<std::size_t>(index));
  c->last_key_valid = false;
  if (c->cursel == index) c->cursel = -1;
  else if (c->cursel > index) --c->cursel;
  ScheduleSync(*c);
}

void QtDialog::ResetContent(int id) {
  Control* c = Find(id);
  if (!c) return;
  c->items.Clear();
  c->last_key_valid = false;
  c->cursel = -1;
  ScheduleSync(*c);
}

int QtDialog::ItemCount(int id) const {
  const Control* c = Find(id);
  return c ? static_cast<int>(c->items.size()) : 0;
}

void QtDialog::ScheduleSync(Control& c, bool items_changed) {
  c.dirty = true;
  c.items_changed = c.items_changed || items_changed;
  if (sync_scheduled_) return;
  sync_scheduled_ = true;
  QTimer::singleShot(0, this, [this] { SyncLists(); });
}

void QtDialog::SyncLists() {
  sync_scheduled_ = false;
  syncing_ = true;
  for (auto& [id, c] : controls_) {
    if (!c.model || !c.dirty) continue;
    c.dirty = false;
    if (c.items_changed) {
      c.items_changed = false;
      if (c.entries) {
        c.entries->Show(&c.items);
      } else {
        QStringList list;
        list.reserve(static_cast<qsizetype>(c.items.size()));
        for (std::size_t i = 0; i < c.items.size(); ++i) list.push_back(ToQt(c.items[i]));
        c.strings->setStringList(list);
      }
    }
    if (c.list) {
      if (c.cursel >= 0) {
        const QModelIndex index = c.model->index(c.cursel, 0);
        c.list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        c.list->scrollTo(index);
      } else {
        c.list->selectionModel()->clear();
      }
    } else if (auto* combo = qobject_cast<QComboBox*>(c.widget)) {
      const QString edit = c.edit ? c.edit->text() : QString();
      combo->setCurrentIndex(c.cursel);
      if (c.edit && c.cursel < 0) c.edit->setText(edit);
    }
  }
  syncing_ = false;
}

void QtDialog::UserSelected(int id, int row) {
  if (syncing_) return;
  Control* c = Find(id);
  // A row the view still shows until the next sync may be gone already.
  if (!c || row >= static_cast<int>(c->items.size())) return;
  c->cursel = row;
  if (c->edit && row >= 0) {
    syncing_ = true;
    c->edit->setText(ToQt(c->items[static_cast<std::size_t>(row)]));
    syncing_ = false;
  }
  proc_.OnCommand(*this, id, Notify::kSelChange);
}

void QtDialog::Command(int id, Notify code) {
  if (Control* c = Find(id); c && code == Notify::kClicked) {
    if (c->kind == ControlKind::kCheckBox) SetChecked(id, !IsChecked(id));
    else if (c->kind == ControlKind::kRadioButton) SetChecked(id, true);
  }
  proc_.OnCommand(*this, id, code);
}

void QtDialog::End(int result) {
  ended_ = true;
  result_ = result;
  if (child_) hide();
  else if (isVisible()) done(result);
}

void QtDialog::reject() { proc_.OnCommand(*this, kIdCancel, Notify::kClicked); }
void QtDialog::accept() { proc_.OnCommand(*this, kIdOk, Notify::kClicked); }

}  // namespace vantry
