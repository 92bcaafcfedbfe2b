// The dialogs of sync: the account (server address, user name, password),
// the password asked when the desktop keeps none, and the choice among
// several address books.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog.h"

namespace vantry {

inline constexpr int kSyncUrl = 2201;
inline constexpr int kSyncUser = 2202;
inline constexpr int kSyncPassword = 2203;
inline constexpr int kSyncPrompt = 2204;  // the password dialog's question
inline constexpr int kSyncList = 2205;    // the address books to choose from

const DialogTemplate& SyncAccountTemplate();   // SYNC_ACCOUNT
const DialogTemplate& SyncPasswordTemplate();  // SYNC_PASSWORD
const DialogTemplate& SyncPickTemplate();      // SYNC_PICK

struct SyncAccount {
  std::string url;
  std::string user;
  std::string password;  // empty in the dialog: the one kept stays
};

// Whether `url` is an address sync can use: http or https, with a host.
bool SyncAddressIsUsable(const std::string& url);

class SyncAccountProc : public DialogProc {
 public:
  explicit SyncAccountProc(SyncAccount& account) : account_(account) {}
  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  SyncAccount& account_;
};

class SyncPasswordProc : public DialogProc {
 public:
  SyncPasswordProc(std::string question, std::string& password) : question_(std::move(question)), password_(password) {}
  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  std::string question_;
  std::string& password_;
};

// Ends with the chosen entry's index + 1 (0: cancelled).
class SyncPickProc : public DialogProc {
 public:
  explicit SyncPickProc(std::vector<std::string> entries) : entries_(std::move(entries)) {}
  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  std::vector<std::string> entries_;
};

}  // namespace vantry
