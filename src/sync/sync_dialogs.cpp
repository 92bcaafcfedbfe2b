/*
 * Defines the three sync dialogs, for the account, a password prompt and the choice of address
 * book, and their handlers. Each template is a function-local static built on first use and
 * returned by reference, and each handler ends its dialog with a result where 0 means cancel.
 * SyncAddressIsUsable is the check that keeps the account dialog open until the address starts
 * with an http or https scheme and something after it.
 */
#include "sync/sync_dialogs.h"

namespace vantry {

const DialogTemplate& SyncAccountTemplate() {
  // Controls with id -1 are labels that are never read back.
  static const DialogTemplate t = {
      "SYNC_ACCOUNT", "Sync Account", "MS Sans Serif", 8, 30, 30, 250, 118,
      {
          {-1, ControlKind::kStatic, "Server address (the CardDAV server or the address book):", 8, 6, 234, 9},
          {kSyncUrl, ControlKind::kEdit, "", 8, 16, 234, 12, kAutoHScroll},
          {-1, ControlKind::kStatic, "User name:", 8, 34, 100, 9},
          {kSyncUser, ControlKind::kEdit, "", 8, 44, 112, 12, kAutoHScroll},
          {-1, ControlKind::kStatic, "Password:", 130, 34, 100, 9},
          {kSyncPassword, ControlKind::kEdit, "", 130, 44, 112, 12, kAutoHScroll | kPassword},
          {-1, ControlKind::kStatic,
           "The password is kept in the desktop's secret store; left empty, the one kept stays.", 8, 62, 234, 18},
          {kIdOk, ControlKind::kPushButton, "OK", 136, 96, 50, 14, kDefaultButton},
          {kIdCancel, ControlKind::kPushButton, "Cancel", 192, 96, 50, 14},
      }};
  return t;
}

const DialogTemplate& SyncPasswordTemplate() {
  static const DialogTemplate t = {
      "SYNC_PASSWORD", "Sync", "MS Sans Serif", 8, 40, 40, 220, 74,
      {
          {kSyncPrompt, ControlKind::kStatic, "", 8, 6, 204, 18},
          {kSyncPassword, ControlKind::kEdit, "", 8, 28, 204, 12, kAutoHScroll | kPassword},
          {kIdOk, ControlKind::kPushButton, "OK", 106, 52, 50, 14, kDefaultButton},
          {kIdCancel, ControlKind::kPushButton, "Cancel", 162, 52, 50, 14},
      }};
  return t;
}

const DialogTemplate& SyncPickTemplate() {
  static const DialogTemplate t = {
      "SYNC_PICK", "Choose the Address Book", "MS Sans Serif", 8, 40, 40, 220, 120,
      {
          {-1, ControlKind::kStatic, "The server holds several address books. Sync with:", 8, 6, 204, 9},
          {kSyncList, ControlKind::kListBox, "", 8, 18, 204, 74, kNotify | kVScroll},
          {kIdOk, ControlKind::kPushButton, "OK", 106, 98, 50, 14, kDefaultButton},
          {kIdCancel, ControlKind::kPushButton, "Cancel", 162, 98, 50, 14},
      }};
  return t;
}

bool SyncAddressIsUsable(const std::string& url) {
  for (const std::string scheme : {"https://", "http://"})
    if (url.size() > scheme.size() && url.compare(0, scheme.size(), scheme) == 0 && url[scheme.size()] != '/') return true;
  return false;
}

void SyncAccountProc::OnInit(Dialog& d) {
  d.SetText(kSyncUrl, account_.url);
  d.SetText(kSyncUser, account_.user);
  // With an address already stored, focus goes straight to the password field.
  d.FocusControl(account_.url.empty() ? kSyncUrl : kSyncPassword);
}

void SyncAccountProc::OnCommand(Dialog& d, int id, Notify) {
  if (id == kIdCancel) return d.End(0);
  if (id != kIdOk) return;
  // Only spaces are trimmed from both ends, not tabs.
  std::string url = d.GetText(kSyncUrl);
  while (!url.empty() && url.back() == ' ') url.pop_back();
  while (!url.empty() && url.front() == ' ') url.erase(0, 1);
  if (!SyncAddressIsUsable(url)) return d.FocusControl(kSyncUrl);  // stays open until it is one
  account_.url = url;
  account_.user = d.GetText(kSyncUser);
  // An empty password is passed on as is; the dialog's own text says the stored one then stays.
  account_.password = d.GetText(kSyncPassword);
  d.End(1);
}

void SyncPasswordProc::OnInit(Dialog& d) {
  d.SetText(kSyncPrompt, question_);
  d.FocusControl(kSyncPassword);
}

void SyncPasswordProc::OnCommand(Dialog& d, int id, Notify) {
  if (id == kIdCancel) return d.End(0);
  if (id != kIdOk) return;
  password_ = d.GetText(kSyncPassword);
  // An empty password ends the dialog like Cancel, with 0.
  d.End(password_.empty() ? 0 : 1);
}

void SyncPickProc::OnInit(Dialog& d) {
  for (const std::string& e : entries_) d.AddString(kSyncList, e);  // not sorted: in the order found
  // The first entry is preselected, so OK works without a click.
  d.SetCurSel(kSyncList, 0);
}

void SyncPickProc::OnCommand(Dialog& d, int id, Notify code) {
  if (id == kIdCancel) return d.End(0);
  // A double-click in the list acts as OK.
  if (id == kIdOk || (id == kSyncList && code == Notify::kDoubleClick)) {
    const int chosen = d.GetCurSel(kSyncList);
    // Returns the index plus one so that 0 stays free for Cancel; with no selection the dialog
    // stays open.
    if (chosen >= 0) d.End(chosen + 1);
  }
}

}  // namespace vantry
