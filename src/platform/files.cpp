#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <xxhash.h>

namespace vantry {
namespace {

namespace fs = std::filesystem;

std::string Reason(const std::string& what, int err = errno) { return what + ": " + std::strerror(err); }

void SetError(std::string* error, const std::string& what) {
  if (error) *error = Reason(what);
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string DirOf(const std::string& path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

void SyncFolder(const std::string& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Removes what a killed write of `target` left: files named with its
// temporary prefix in its folder.
void RemoveLeftovers(const std::string& dir, const std::string& prefix) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name(e->d_name);
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) stale.emplace_back(name);
  }
  ::closedir(d);
  for (const std::string& name : stale) ::unlink((fs::path(dir) / name).c_str());
}

// An unnamed file in `dir` (O_TMPFILE), or a named one when the file system
// cannot make unnamed files. An unnamed file gets a name only for the instant
// before the rename, so a killed write almost never leaves anything behind.
struct TempFile {
  int fd = -1;
  std::string name;  // set once the file has a name
  bool unnamed = false;
};

TempFile CreateTemp(const std::string& dir, const std::string& prefix, mode_t mode) {
  TempFile t;
#ifdef O_TMPFILE
  static const bool can_name = ::access("/proc/self/fd", F_OK) == 0;
  if (can_name) t.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (t.fd >= 0) {
    t.unnamed = true;
    return t;
  }
  if (can_name && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return t;
#endif
  std::string tmpl = (fs::path(dir) / (prefix + "XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  t.fd = ::mkstemp(name.data());
  if (t.fd >= 0) {
    t.name = name.data();
    ::fchmod(t.fd, mode);
  }
  return t;
}

// Gives an unnamed temporary file a name beside its target.
bool NameTemp(TempFile& t, const std::string& dir, const std::string& prefix) {
  if (!t.unnamed) return true;
  const std::string proc = "/proc/self/fd/" + std::to_string(t.fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate =
        (fs::path(dir) / (prefix + std::to_string(::getpid()) + "-" + std::to_string(attempt))).string();
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      t.name = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// A file name short enough that a prefix and a suffix still fit the file
// system's limit: a long one keeps its start and a hash of the whole.
std::string ShortName(const std::string& name) {
  if (name.size() <= 180) return name;
  char hash[20];
  std::snprintf(hash, sizeof hash, "~%016zx", std::hash<std::string>{}(name));
  return name.substr(0, 160) + hash;
}

std::int64_t MtimeNs(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

std::optional<ReadingFile> ReadingFile::Open(const std::string& path, FileStamp* stamp, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, path);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) errno = EISDIR;
    SetError(error, path);
    ::close(fd);
    return std::nullopt;
  }
  if (stamp) {
    // The time is taken before reading: a write while we read shows as a change.
    *stamp = {};
    stamp->exists = true;
    stamp->mtime_ns = MtimeNs(st);
  }
  return ReadingFile(fd, static_cast<std::uint64_t>(st.st_size));
}

ReadingFile::~ReadingFile() {
  if (fd_ >= 0) ::close(fd_);
}

long ReadingFile::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

bool ReadingFile::HashRest(ContentHash& hash) {
  char buf[65536];
  long got = 0;
  while ((got = Read(buf, sizeof buf)) > 0) hash.Add(std::string_view(buf, static_cast<std::size_t>(got)));
  return got == 0;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error, std::size_t limit) {
  std::optional<ReadingFile> file = ReadingFile::Open(path, nullptr, error);
  if (!file) return std::nullopt;
  std::string data;
  data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(file->size(), limit)));
  char buf[65536];
  while (data.size() < limit) {
    const long n = file->Read(buf, std::min(sizeof buf, limit - data.size()));
    if (n < 0) {
      SetError(error, path);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

// XXH3 streams: the same bytes give the same value however they are cut,
// at the speed of memory, so a large book's stamp costs little to take.
ContentHash::ContentHash() : state_(XXH3_createState()) {
  if (!state_) throw std::bad_alloc();
  Reset();
}

void ContentHash::Reset() {
  size_ = 0;
  XXH3_64bits_reset(state_.get());
}

ContentHash::~ContentHash() = default;

void ContentHash::StateDeleter::operator()(XXH3_state_s* state) const { XXH3_freeState(state); }

void ContentHash::Add(std::string_view bytes) {
  size_ += bytes.size();
  XXH3_64bits_update(state_.get(), bytes.data(), bytes.size());
}

std::uint64_t ContentHash::Value() const { return XXH3_64bits_digest(state_.get()); }

std::optional<FileId> IdentifyFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto ia = IdentifyFile(a);
  return ia && ia == IdentifyFile(b);
}

std::string FollowLinks(const std::string& path) {
  fs::path p(path);
  for (int depth = 0; depth < 40; ++depth) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p.string();
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) return path;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return path;  // a loop of links: writing through it fails with a clear reason
}

FileStamp StampOf(const std::string& path, std::string_view bytes) {
  ContentHash hash;
  hash.Add(bytes);
  return StampOf(path, hash);
}

FileStamp StampOf(const std::string& path, const ContentHash& written) {
  FileStamp s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.size = written.size();
  s.mtime_ns = MtimeNs(st);
  s.hash = written.Value();
  return s;
}

bool ChangedSince(const std::string& path, const FileStamp& stamp) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists != stamp.exists) return true;
  if (!exists) return false;
  if (static_cast<std::uint64_t>(st.st_size) != stamp.size) return true;
  // The same size: the bytes decide, whatever the time says (a program may
  // set the time back, or write twice within its resolution).
  std::optional<ReadingFile> file = ReadingFile::Open(path);
  ContentHash hash;
  return !file || !file->HashRest(hash) || hash.Value() != stamp.hash;
}

namespace {

WriteFailure Writability(const std::string& target, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return WriteFailure::kNotRegular;
  if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) return WriteFailure::kReadOnly;
  return WriteFailure::kNone;
}

}  // namespace

WriteFailure CheckWritable(const std::string& path) {
  const std::string target = FollowLinks(path);
  struct stat st {};
  return ::stat(target.c_str(), &st) == 0 ? Writability(target, st) : WriteFailure::kNone;
}

namespace {

// The name prefix of the temporary files SafeWriteFile makes for `path`.
std::string TemporaryPrefix(const std::string& path) { return "." + ShortName(NameOf(path)) + ".vantry-tmp-"; }

// The pid a lock file holds, or 0 while it holds none yet.
long LockHolder(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  return n > 0 && buf[n - 1] == '\n' ? std::strtol(buf, nullptr, 10) : 0;
}

}  // namespace

namespace {

// Writes what a producer makes into the temporary file in large pieces,
// keeping the first failure, and hashes it on the way.
class FileSink : public ByteSink {
 public:
  FileSink(int fd, ContentHash* hash) : fd_(fd), hash_(hash) { buffer_.reserve(kBuffer); }
  void Write(std::string_view bytes) override {
    if (hash_) hash_->Add(bytes);
    if (buffer_.size() + bytes.size() > kBuffer) Flush();
    if (bytes.size() >= kBuffer) Put(bytes);
    else buffer_.append(bytes);
  }
  void Restart() override {
    buffer_.clear();
    if (hash_) hash_->Reset();
    if (error_ == 0 && (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)) error_ = errno;
  }
  // Writes what is buffered; the errno of the first failure, or 0.
  int Finish() {
    Flush();
    return error_;
  }

 private:
  // Reserved whole: grown by doubling, it would reach twice this.
  static constexpr std::size_t kBuffer = 256 << 10;
  void Flush() {
    Put(buffer_);
    buffer_.clear();
  }
  void Put(std::string_view bytes) {
    if (error_ == 0 && !WriteAll(fd_, bytes)) error_ = errno != 0 ? errno : EIO;
  }
  int fd_;
  ContentHash* hash_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace

WriteResult SafeWriteFile(const std::string& path, std::string_view bytes, const WriteOptions& options) {
  return SafeWriteFile(
      path,
      [bytes](ByteSink& sink) {
        sink.Write(bytes);
        return true;
      },
      options);
}

WriteResult SafeWriteFile(const std::string& path, const std::function<bool(ByteSink&)>& produce,
                          const WriteOptions& options, ContentHash* written) {
  WriteResult result;
  auto fail = [&](WriteFailure kind, std::string error) {
    result.failure = kind;
    result.error = std::move(error);
    return result;
  };
  const std::string target = FollowLinks(path);
  const std::string dir = DirOf(target);
  const std::string prefix = TemporaryPrefix(target);

  // Still a link after following: a loop, or one that cannot be read. Writing
  // would replace the link itself.
  struct stat link {};
  if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    return fail(WriteFailure::kNotRegular, Reason(path, ELOOP));

  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  switch (exists ? Writability(target, st) : WriteFailure::kNone) {
    case WriteFailure::kNotRegular:
      return fail(WriteFailure::kNotRegular, path + ": not a regular file; only a plain file can be written there");
    case WriteFailure::kReadOnly:
      return fail(WriteFailure::kReadOnly, path + ": the file is read-only");
    default:
      break;
  }
  result.had_links = exists && st.st_nlink > 1;

  if (options.remove_leftovers) RemoveLeftovers(dir, prefix);
  TempFile temp = CreateTemp(dir, prefix, exists ? (st.st_mode & 07777) : NewFileMode());
  if (temp.fd < 0) return fail(WriteFailure::kIo, Reason(path));
  auto discard = [&] {
    ::close(temp.fd);
    if (!temp.name.empty()) ::unlink(temp.name.c_str());
  };

  if (exists) {
    struct stat made {};
    ::fstat(temp.fd, &made);
    if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) && ::fchown(temp.fd, st.st_uid, st.st_gid) != 0) {
      // A file that would change hands, or lose its group (and with it the
      // access of the group's members), is not replaced.
      const int err = errno;
      discard();
      return fail(WriteFailure::kOwner,
                  Reason(path + ": the new file could not keep the owner and group of the old one", err));
    }
    // fchown clears set-id bits; the mode is set after it.
    ::fchmod(temp.fd, st.st_mode & 07777);
  }

  FileSink sink(temp.fd, written);
  if (!produce(sink)) {
    discard();
    return fail(WriteFailure::kIo, "");
  }
  if (const int err = sink.Finish(); err != 0) {
    discard();
    return fail(WriteFailure::kIo, Reason(path, err));
  }
  if ((options.durable && ::fsync(temp.fd) != 0) || !NameTemp(temp, dir, prefix) ||
      ::rename(temp.name.c_str(), target.c_str()) != 0) {
    const int err = errno;
    discard();
    return fail(WriteFailure::kIo, Reason(path, err));
  }
  ::close(temp.fd);  // the bytes are written (and synced when durable) and renamed
  if (options.durable) SyncFolder(dir);
  return result;
}

// ---- the book lock ----

BookLock::BookLock(BookLock&& other) noexcept
    : fd_(other.fd_), lock_path_(std::move(other.lock_path_)), book_(std::move(other.book_)) {
  other.fd_ = -1;
}

BookLock& BookLock::operator=(BookLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    lock_path_ = std::move(other.lock_path_);
    book_ = std::move(other.book_);
    other.fd_ = -1;
  }
  return *this;
}

std::string BookLock::LockPath(const std::string& book_path) {
  const std::string target = FollowLinks(book_path);
  return (fs::path(DirOf(target)) / ("." + ShortName(NameOf(target)) + ".lock")).string();
}

std::string BookLock::InUseText(const std::string& path, long holder) {
  return path + " is in use by another Vantry" + (holder > 0 ? " (pid " + std::to_string(holder) + ")" : "");
}

BookLock::Status BookLock::Acquire(const std::string& path, long* holder, std::string* error) {
  Release();
  if (holder) *holder = 0;
  const std::string lock_path = LockPath(path);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      const int err = errno;
      if (error) *error = Reason(lock_path, err);
      // A folder nobody may write in, or none at all, is no reason to stop: no Vantry
      // can save a book there either. Anything else (a link or a folder in
      // the lock file's place) might hide another writer.
      return err == EACCES || err == EROFS || err == EPERM || err == ENOENT || err == ENOTDIR ? Status::kUnavailable
                                                                                            : Status::kFailed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err == EWOULDBLOCK && holder) {
        // The holder writes its pid just after it took the lock; give it a moment.
        for (int wait = 0; wait < 100 && (*holder = LockHolder(fd)) <= 0; ++wait) ::usleep(1000);
      }
      ::close(fd);
      if (err == EWOULDBLOCK) return Status::kBusy;
      if (error) *error = Reason(lock_path, err);
      return Status::kUnavailable;
    }
    // The holder before us may have removed the file between our open and our
    // lock; then we hold a lock nobody else can see, and must try again.
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || ::stat(lock_path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
      ::close(fd);
      continue;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    fd_ = fd;
    lock_path_ = lock_path;
    book_ = path;
    return Status::kHeld;
  }
  if (error) *error = lock_path + ": the lock file keeps changing";
  return Status::kBusy;
}

bool BookLock::HeldByAnother(const std::string& path, long* holder) {
  const int fd = ::open(LockPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;  // no lock file: nobody holds the book
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (held && holder) *holder = LockHolder(fd);
  ::close(fd);
  return held;
}

void BookLock::Release() {
  if (fd_ < 0) return;
  // Removed while still held, so that nobody can lock the name we leave.
  ::unlink(lock_path_.c_str());
  ::close(fd_);
  fd_ = -1;
  lock_path_.clear();
  book_.clear();
}

}  // namespace vantry
