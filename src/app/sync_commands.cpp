// Sync of the open book with a CardDAV address book: the account (server
// address and user name in vantry.ini, the password in the desktop's secret
// store) and Sync Now.
#include <qt6keychain/keychain.h>

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include "app/app.h"
#include "sync/carddav.h"
#include "sync/sync_dialogs.h"
#include "sync/sync_engine.h"
#include "sync/sync_state.h"

namespace vantry {
namespace {

constexpr std::string_view kSyncSection = "Sync";
// Service name under which every password is kept in the secret store.
const QString kKeychainService = QStringLiteral("vantry");

// The entry is keyed on both, so user ann at server U is looked up as ann@U; a changed user or URL
// reads another entry.
QString KeychainKey(const std::string& url, const std::string& user) {
  return QString::fromStdString(user + "@" + url);
}

// Runs a secret store job to its end; false when no secret store answered.
bool RunJob(QKeychain::Job& job) {
  // The job lives on the caller's stack, so it must not delete itself once finished.
  job.setAutoDelete(false);
  QEventLoop loop;
  // Connected before start so that a job finishing at once still ends the loop.
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a store that never answers is none
  job.start();
  loop.exec();
  return job.error() == QKeychain::NoError;
}

}  // namespace

// A password the server refused is not kept for the next try.
void App::ForgetRefusedPassword(const std::string& error) {
  // Only these two texts clear the remembered password: an HTTP 401 forgets it, while an HTTP 500
  // keeps it for the next try.
  if (error.find("user name and password") != std::string::npos || error.find("HTTP 401") != std::string::npos)
    sync_password_.clear();
}

bool App::SyncAccountDialog() {
  SyncAccount account;
  profile_.GetString(kSyncSection, "url", "", account.url, 4096);
  profile_.GetString(kSyncSection, "user", "", account.user, 1024);
  SyncAccountProc proc(account);
  // Any answer but 1 cancels, and nothing is stored.
  if (host_.RunModal("SYNC_ACCOUNT", proc) != 1) return false;
  std::string previous_url;
  profile_.GetString(kSyncSection, "url", "", previous_url, 4096);
  // An empty collection makes SyncNow discover the server's address books on its next run.
  if (previous_url != account.url) profile_.SetString(kSyncSection, "collection", "");  // found again
  profile_.SetString(kSyncSection, "url", account.url);
  profile_.SetString(kSyncSection, "user", account.user);
  // Leaving the password empty keeps whatever password is remembered in memory and in the store.
  if (!account.password.empty()) {
    sync_password_ = account.password;
    // A scripted host never touches the secret store; the password then lives in memory only.
    if (!host_.scripted()) {
      QKeychain::WritePasswordJob job(kKeychainService);
      job.setKey(KeychainKey(account.url, account.user));
      job.setTextData(QString::fromStdString(account.password));
      if (!RunJob(job))
        host_.MessageBox("The desktop's secret store could not keep the password (" + job.errorString().toStdString() +
                             "). Vantry keeps it until it is closed and asks for it after that.",
                         "Sync", MbIcon::Information, MbButtons::Ok);
    }
  }
  return true;
}

std::string App::SyncPassword(const std::string& url, const std::string& user) {
  // Order: the password remembered this session, then the secret store, then a prompt.
  if (!sync_password_.empty()) return sync_password_;
  if (!host_.scripted()) {
    QKeychain::ReadPasswordJob job(kKeychainService);
    job.setKey(KeychainKey(url, user));
    // An empty stored entry counts as none and falls through to the prompt.
    if (RunJob(job) && !job.textData().isEmpty()) return sync_password_ = job.textData().toStdString();
  }
  std::string password;
  SyncPasswordProc proc("Password of " + (user.empty() ? std::string("the account") : user) + " at " + url + ":",
                        password);
  // A cancelled prompt returns an empty password, which SyncNow takes as a reason to stop; a typed
  // one is remembered for the session but not written to the store.
  if (host_.RunModal("SYNC_PASSWORD", proc) != 1) return {};
  return sync_password_ = password;
}

void App::SyncNow() {
  if (!session_.has_cards()) return;
  std::string url, user, collection;
  profile_.GetString(kSyncSection, "url", "", url, 4096);
  // Without a server address the account dialog comes first; cancelling it ends the sync.
  if (url.empty()) {
    if (!SyncAccountDialog()) return;
    profile_.GetString(kSyncSection, "url", "", url, 4096);
  }
  profile_.GetString(kSyncSection, "user", "", user, 1024);
  profile_.GetString(kSyncSection, "collection", "", collection, 4096);
  // The sync works on the book as its file holds it.
  if ((session_.dirty() || session_.path().empty()) && !session_.Save()) return;
  // The sync record's file is named from the book's path, so a book still without one cannot sync.
  if (session_.path().empty()) return;
  if (!session_.book().complete) {
    host_.MessageBox("This book was not read completely: its missing cards would look deleted to the server. "
                     "Save it under a new name, open that, and sync then.",
                     "Sync", MbIcon::Exclamation, MbButtons::Ok);
    return;
  }
  sync::HttpOptions options;
  options.user = user;
  options.password = SyncPassword(url, user);
  if (options.password.empty()) return;
  profile_.GetString(kSyncSection, "ca_file", "", options.ca_file, 4096);

  // The window stays drawn and the bar moves while the server answers; the
  // dialog keeps the book's commands away until the sync is done (the sync
  // changes the book only at its end).
  QProgressDialog progress(QStringLiteral("Syncing with the server..."), QString(), 0, 0, window_.get());
  progress.setWindowTitle(QStringLiteral("Sync"));
  progress.setMinimumDuration(0);
  progress.setWindowModality(Qt::ApplicationModal);
  if (!host_.scripted()) {
    progress.show();
    // Each new request count updates the label and handles pending events other than user input,
    // so the window redraws while clicks and keys wait.
    options.on_progress = [&progress](int requests) {
      progress.setLabelText(QStringLiteral("Syncing with the server... (%1 requests)").arg(requests));
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  WaitCursor wait(host_);
  // Discovery runs only when no collection is stored yet.
  if (collection.empty()) {
    std::string error;
    const std::vector<sync::Collection> found = sync::Discover(url, options, &error);
    if (found.empty()) {
      progress.close();
      ForgetRefusedPassword(error);
      host_.MessageBox(error.empty() ? "No address book was found at " + url + "." : error, "Sync",
                       MbIcon::Exclamation, MbButtons::Ok);
      return;
    }
    // A single address book is used without asking; with several, the pick dialog answers 1-based,
    // so answer 2 picks found[1] and 0 or less cancels.
    std::size_t chosen = 0;
    if (found.size() > 1) {
      std::vector<std::string> names;
      for (const sync::Collection& c : found) names.push_back(c.name.empty() ? c.url : c.name + " (" + c.url + ")");
      SyncPickProc pick(names);
      const int answer = host_.RunModal("SYNC_PICK", pick);
      if (answer <= 0) return;
      chosen = static_cast<std::size_t>(answer - 1);
    }
    collection = found[chosen].url;
    // Stored so that later syncs skip discovery until the account's URL changes.
    profile_.SetString(kSyncSection, "collection", collection);
  }
  std::unique_ptr<sync::Server> server = sync::OpenServer(collection, options);
  sync::SyncState state;
  const std::string state_path = sync::SyncStatePath(session_.path());
  const sync::SyncState::LoadResult loaded = state.Load(state_path);
  // Set after loading, whatever Load returned, so the record stays tied to this book's path.
  state.path = state_path;
  if (loaded.status == sync::SyncState::LoadStatus::kDamaged)
    host_.MessageBox("The sync record of this book is damaged (" + loaded.error +
                         "); this sync compares every card with the server's.",
                     "Sync", MbIcon::Information, MbButtons::Ok);
  sync::SyncOptions sync_options;
  // The engine saves the book through this, always to its current path.
  sync_options.save_book = [this](std::string& error) {
    if (session_.SaveTo(session_.path())) return true;
    error = "the book could not be saved";
    return false;
  };
  const sync::SyncSummary summary = sync::Sync(session_, *server, state, sync_options);
  progress.close();
  // Refreshed before the result is checked: a sync that stopped may still have changed the book.
  if (summary.book_changed) session_.Notify(kRefreshCards | kRefreshLayout | kRefreshTitle);
  if (!summary.ok()) {
    ForgetRefusedPassword(summary.error);
    host_.MessageBox("The sync stopped: " + summary.error, "Sync", MbIcon::Exclamation, MbButtons::Ok);
    return;
  }
  // Conflicts turn the summary's icon into a warning.
  host_.MessageBox(summary.Text(), "Sync", summary.conflicts.empty() ? MbIcon::Information : MbIcon::Exclamation,
                   MbButtons::Ok);
}

}  // namespace vantry
