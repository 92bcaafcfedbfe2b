// Whole-file reading, crash-safe writing, file identity and the lock that
// keeps a book to one writer at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct XXH3_state_s;  // xxHash's streaming state

namespace vantry {

struct FileStamp;

// Reads a whole file, or its first `limit` bytes. Returns nothing when it
// cannot be opened or read; `error` then says why.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr,
                                         std::size_t limit = static_cast<std::size_t>(-1));

class ContentHash;

// A file open for reading from its start, a piece at a time.
class ReadingFile {
 public:
  // Nothing when `path` cannot be opened or is a folder (`error` says why).
  // `stamp`, when given, gets the file's existence and time, taken before
  // a byte is read; its size and hash are the reader's to fill in.
  static std::optional<ReadingFile> Open(const std::string& path, FileStamp* stamp = nullptr,
                                         std::string* error = nullptr);
  ReadingFile(ReadingFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
  ReadingFile& operator=(ReadingFile&&) = delete;
  ~ReadingFile();
  // The bytes read into `buffer`: 0 at the end, -1 on a failure (errno set).
  long Read(char* buffer, std::size_t size);
  // Reads what is left, adding it to `hash`; false on a failure.
  bool HashRest(ContentHash& hash);
  // The file's size when it was opened.
  std::uint64_t size() const { return size_; }

 private:
  ReadingFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// A file as the system knows it, whatever name reaches it: the device and
// inode after following links.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};
// The identity of the file `path` names, or nothing when there is none.
std::optional<FileId> IdentifyFile(const std::string& path);
// True when both names reach the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// `path` with every symbolic link along it followed (the target need not
// exist yet). A loop or an unreadable link leaves the path as it stands.
std::string FollowLinks(const std::string& path);

// What a file held when it was read, to tell later whether someone else has
// written it since.
struct FileStamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t hash = 0;
};
// The hash a stamp keeps, taken over bytes that may come in pieces: the
// same bytes give the same value however they were cut.
class ContentHash {
 public:
  ContentHash();
  ~ContentHash();
  ContentHash(const ContentHash&) = delete;
  ContentHash& operator=(const ContentHash&) = delete;
  void Add(std::string_view bytes);
  // Starts over, as if nothing had been added.
  void Reset();
  std::uint64_t Value() const;
  std::uint64_t size() const { return size_; }

 private:
  struct StateDeleter {
    void operator()(::XXH3_state_s* state) const;
  };
  std::unique_ptr<::XXH3_state_s, StateDeleter> state_;
  std::uint64_t size_ = 0;
};

// The stamp of a file that holds `bytes` (after writing it).
FileStamp StampOf(const std::string& path, std::string_view bytes);
// The same for bytes that were hashed as they were written.
FileStamp StampOf(const std::string& path, const ContentHash& written);
// True when the file at `path` no longer holds what `stamp` describes.
bool ChangedSince(const std::string& path, const FileStamp& stamp);

enum class WriteFailure {
  kNone,
  kNotRegular,  // the target is a device, a folder, a pipe ...
  kReadOnly,    // the target exists and may not be written
  kOwner,       // the new file could not be given the old one's owner
  kIo,          // creating, writing, syncing or renaming failed
};

struct WriteResult {
  WriteFailure failure = WriteFailure::kNone;
  std::string error;     // the path and the reason, when it failed
  bool had_links = false;  // the old file had other names; they keep the old bytes
  bool ok() const { return failure == WriteFailure::kNone; }
};

struct WriteOptions {
  // Flush the file and its folder to the disk before returning (books);
  // pages of a site skip it, as a crash can only cost a page to write again.
  bool durable = true;
  // Look for temporary files a killed write of this target left. A site's
  // thousands of pages skip it: each look reads the whole folder.
  bool remove_leftovers = true;
};

// What SafeWriteFile would refuse before writing a byte: a target that is
// not a regular file, or a read-only one (kNone when it may be written or
// does not exist yet).
WriteFailure CheckWritable(const std::string& path);

// The one path by which every file the program writes reaches the disk: the
// bytes go to a temporary file beside the target and only a complete file is
// renamed over it, so a failure or a killed process never leaves a partial
// file under the target's name. A link is followed and the file it names is
// replaced; the new file keeps the old one's owner, group and mode; a target
// that is not a regular file, or is read-only, is refused. Temporary files
// that a killed write of the same target left behind are removed.
WriteResult SafeWriteFile(const std::string& path, std::string_view bytes, const WriteOptions& options = {});

// Where a writer puts bytes that go to a file piece by piece, so that a
// large file never has to be whole in memory.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Forgets everything written so far: the writer starts over.
  virtual void Restart() = 0;
};

// A sink that keeps the bytes.
class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  void Restart() override { bytes_.clear(); }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// SafeWriteFile with the bytes made while they are written: `produce` writes
// them into the sink and returns false to give up (nothing is then
// replaced; the result is kIo with an empty error). `written`, when given,
// receives the hash of what the file holds.
WriteResult SafeWriteFile(const std::string& path, const std::function<bool(ByteSink&)>& produce,
                          const WriteOptions& options = {}, ContentHash* written = nullptr);

// Kept for the callers that only need yes or no.
inline bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr) {
  WriteResult r = SafeWriteFile(path, bytes);
  if (!r.ok() && error) *error = r.error;
  return r.ok();
}

// An advisory lock on a book, held by one process at a time: a lock file
// beside the book (".NAME.lock") with flock on it. The lock file and not the
// book is locked because a save replaces the book's inode; a lock on the old
// inode would not stop a second writer that opened the new one. The kernel
// drops the lock when its holder dies, so a killed process never blocks the
// next one; the file holds the holder's pid for the message.
class BookLock {
 public:
  enum class Status { kHeld, kBusy, kUnavailable, kFailed };

  BookLock() = default;
  ~BookLock() { Release(); }
  BookLock(BookLock&& other) noexcept;
  BookLock& operator=(BookLock&& other) noexcept;
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;

  // Takes the lock of the book at `path` without waiting. kBusy: another
  // process holds it (`holder` is its pid, or 0 when unknown). kUnavailable:
  // no lock file can be made there (a read-only folder), so no Vantry can
  // write the book there either; `error` says why. kFailed: the lock file
  // cannot be used (a link or a folder in its place).
  Status Acquire(const std::string& path, long* holder = nullptr, std::string* error = nullptr);
  void Release();
  bool held() const { return fd_ >= 0; }
  const std::string& book() const { return book_; }

  static std::string LockPath(const std::string& book_path);
  // True when another process holds the lock of the book at `path` (an
  // output file that is a book open elsewhere); `holder` is its pid.
  static bool HeldByAnother(const std::string& path, long* holder = nullptr);
  // "BOOK is in use by another Vantry (pid N)", as every caller words it.
  static std::string InUseText(const std::string& path, long holder);

 private:
  int fd_ = -1;
  std::string lock_path_;
  std::string book_;
};

}  // namespace vantry
