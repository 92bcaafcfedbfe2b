// No command may destroy, truncate or silently overwrite a book: each rule
// is tried through vantry-cli itself, as a separate process, against real
// files in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <nlohmann/json.hpp>

#include "json_check.h"
#include "platform/files.h"

#ifndef VANTRY_CLI
#error "VANTRY_CLI must name the vantry-cli program"
#endif

extern char** environ;

namespace vantry {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string out, err;
};

// Starts vantry-cli with `args`; standard output goes to `stdout_path` (a
// file of its own when empty). Returns the process id.
pid_t Start(const std::vector<std::string>& args, const std::string& out_path, const std::string& err_path) {
  std::vector<std::string> all = {VANTRY_CLI};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The same with files limited to `max_bytes`: every write past it fails, as
// on a full disk.
pid_t StartLimited(const std::vector<std::string>& args, const std::string& err_path, rlim_t max_bytes) {
  std::vector<std::string> all = {VANTRY_CLI};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    const rlimit limit{max_bytes, max_bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vantry_safety_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const { return ReadWholeFile(Path(name)).value_or("<missing>"); }

  Outcome Cli(std::vector<std::string> args, const std::string& out_path = "") {
    for (std::string& a : args)
      if (a.rfind("@", 0) == 0) a = Path(a.substr(1));  // "@name" is a file in the test folder
    Outcome o;
    const std::string out_file = out_path.empty() ? Path(".out") : out_path;
    o.code = Wait(Start(args, out_file, Path(".err")));
    if (out_path.empty()) o.out = Read(".out");
    o.err = Read(".err");
    return o;
  }

  // A book of `n` cards "Card 00000" ... built through vantry-cli build.
  void MakeBook(const std::string& name, int n, const std::string& extra_fields = "") {
    std::string json = R"({"cards": [)";
    for (int i = 0; i < n; ++i) {
      char last[32];
      std::snprintf(last, sizeof last, "Card %05d", i);
      json += std::string(i ? "," : "") + R"({"fields": {"Last_Name": ")" + last + R"(", "E_Mail": "c)" +
              std::to_string(i) + R"(@example.com")" + extra_fields + "}}";
    }
    json += "]}";
    Write(name + ".json", json);
    Outcome o = Cli({"build", "@" + name + ".json", "@" + name});
    ASSERT_EQ(o.code, 0) << o.err;
    o = Cli({"mapping", "@" + name, "--set", "Last_Name,First_Name", "--tab"});
    ASSERT_EQ(o.code, 0) << o.err;
  }

  int CardsIn(const std::string& name) {
    ScriptedHost host;
    Book book(host);
    const LoadResult r = LoadBook(book, Path(name), false, false);
    EXPECT_TRUE(r.Complete()) << name;
    return book.store.CountAll();
  }

  bool TempFilesLeft() const {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".vantry-tmp-") != std::string::npos) return true;
    return false;
  }

  fs::path dir;
};

// Every command whose output would be one of its inputs is refused, and
// the input keeps every byte.
TEST_F(SafetyTest, OutputNeverOverwritesInput) {
  MakeBook("b.vnt", 3);
  Write("data.txt", "New\tCard\n");
  fs::create_symlink(Path("b.vnt"), Path("link.vnt"));
  fs::create_hard_link(Path("b.vnt"), Path("hard.vnt"));
  Write("b.vnt.json", Read("b.vnt.json"));
  // Books named as files of the site they would write, in the site's folder.
  fs::create_directories(dir / "site");
  fs::copy_file(Path("b.vnt"), Path("site/indxonly.htm"));
  fs::copy_file(Path("b.vnt"), Path("site/card0000.htm"));  // the first card's page

  const struct {
    std::vector<std::string> args;
    const char* kept;  // the input that must stay as it was
  } cases[] = {
      {{"export", "@b.vnt", "@b.vnt"}, "b.vnt"},
      {{"vcard-export", "@b.vnt", "@b.vnt"}, "b.vnt"},
      {{"export", "@b.vnt", "@link.vnt"}, "b.vnt"},
      {{"vcard-export", "@b.vnt", "@hard.vnt"}, "b.vnt"},
      {{"convert", "@b.vnt", "@b.vnt"}, "b.vnt"},
      {{"convert", "@link.vnt", "@b.vnt"}, "b.vnt"},
      {{"import", "@b.vnt", "@data.txt", "--out", "@data.txt"}, "data.txt"},
      {{"import", "@b.vnt", "@b.vnt"}, "b.vnt"},
      {{"merge", "@b.vnt", "@link.vnt"}, "b.vnt"},
      {{"vcard-import", "@b.vnt", "@data.txt", "--out", "@data.txt"}, "data.txt"},
      {{"build", "@b.vnt.json", "@b.vnt.json"}, "b.vnt.json"},
      {{"html", "@site/indxonly.htm", "--style", "simple", "--out", "@site"}, "site/indxonly.htm"},
      {{"html", "@site/card0000.htm", "--style", "card", "--out", "@site"}, "site/card0000.htm"},
      {{"html", "@site/card0000.htm", "--style", "row", "--out", "@site"}, "site/card0000.htm"},
  };
  for (const auto& c : cases) {
    const std::string before = Read(c.kept);
    const Outcome o = Cli(c.args);
    EXPECT_NE(o.code, 0) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(Read(c.kept), before) << c.args[0] << " " << c.args.back();
    EXPECT_TRUE(fs::is_symlink(Path("link.vnt")));
  }
  const Outcome o = Cli({"export", "@b.vnt", "@link.vnt"});
  EXPECT_NE(o.err.find("is the book"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("nothing was written"), std::string::npos) << o.err;
}

// Two imports of 3,000 lines each at once: afterwards the book holds both,
// or the second failed with the lock message and the book holds the first.
TEST_F(SafetyTest, ConcurrentImportsLoseNothing) {
  MakeBook("b.vnt", 10);
  for (const char* who : {"a", "b"}) {
    std::string lines;
    for (int i = 0; i < 3000; ++i) lines += std::string(who) + "-" + std::to_string(i) + "\tx\n";
    Write(std::string(who) + ".txt", lines);
  }
  for (int round = 0; round < 3; ++round) {
    const int before = CardsIn("b.vnt");
    const pid_t a = Start({"import", Path("b.vnt"), Path("a.txt")}, Path("a.out"), Path("a.err"));
    const pid_t b = Start({"import", Path("b.vnt"), Path("b.txt")}, Path("b.out"), Path("b.err"));
    const int code_a = Wait(a), code_b = Wait(b);
    const int after = CardsIn("b.vnt");
    int succeeded = 0;
    for (const auto& [code, err] : {std::pair{code_a, Read("a.err")}, std::pair{code_b, Read("b.err")}}) {
      if (code == 0) {
        ++succeeded;
      } else {
        EXPECT_EQ(code, 1);
        EXPECT_NE(err.find("is in use by another Vantry (pid "), std::string::npos) << err;
      }
    }
    EXPECT_GE(succeeded, 1);
    EXPECT_EQ(after, before + 3000 * succeeded);
  }
  EXPECT_FALSE(fs::exists(BookLock::LockPath(Path("b.vnt"))));  // no lock left behind
  EXPECT_FALSE(TempFilesLeft());
}

TEST_F(SafetyTest, AStaleLockNeverBlocks) {
  MakeBook("b.vnt", 2);
  // A lock file left by a killed process holds a pid but no lock.
  Write(fs::path(BookLock::LockPath(Path("b.vnt"))).filename().string(), "999999\n");
  Write("data.txt", "Later\tL\n");
  const Outcome o = Cli({"import", "@b.vnt", "@data.txt"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(CardsIn("b.vnt"), 3);
  // A lock really held is honoured, and its holder named.
  BookLock held;
  ASSERT_EQ(held.Acquire(Path("b.vnt")), BookLock::Status::kHeld);
  const Outcome busy = Cli({"import", "@b.vnt", "@data.txt"});
  EXPECT_EQ(busy.code, 1);
  EXPECT_NE(busy.err.find("is in use by another Vantry (pid " + std::to_string(::getpid()) + ")"), std::string::npos)
      << busy.err;
  EXPECT_EQ(CardsIn("b.vnt"), 3);
  // Nor is a book open elsewhere the target of an export or a conversion.
  MakeBook("other.vnt", 1);
  const std::string before = Read("b.vnt");
  for (const char* command : {"export", "vcard-export", "convert"}) {
    const Outcome o = Cli({command, "@other.vnt", "@b.vnt"});
    EXPECT_EQ(o.code, 1) << command;
    EXPECT_NE(o.err.find("is in use by another Vantry"), std::string::npos) << o.err;
    EXPECT_EQ(Read("b.vnt"), before) << command;
  }
}

// A save keeps what the file was: owner, group and mode, the link it was
// reached through; what is not a regular file is refused.
TEST_F(SafetyTest, SavingKeepsWhatTheFileWas) {
  MakeBook("b.vnt", 2);
  Write("data.txt", "Later\tL\n");
  ::chmod(Path("b.vnt").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(Path("b.vnt").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(Cli({"import", "@b.vnt", "@data.txt"}).code, 0);
  struct stat st {};
  ::stat(Path("b.vnt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  EXPECT_EQ(CardsIn("b.vnt"), 3);

  // Through a symbolic link: the link stays, the book it names is replaced.
  fs::create_directories(dir / "real");
  fs::rename(Path("b.vnt"), Path("real/b.vnt"));
  fs::create_symlink("real/b.vnt", Path("b.vnt"));
  ASSERT_EQ(Cli({"import", "@b.vnt", "@data.txt"}).code, 0);
  EXPECT_TRUE(fs::is_symlink(Path("b.vnt")));
  EXPECT_EQ(CardsIn("real/b.vnt"), 4);

  // Not a regular file: a pipe, and as root a device node.
  ASSERT_EQ(::mkfifo(Path("pipe.vnt").c_str(), 0644), 0);
  std::vector<std::string> specials = {"pipe.vnt"};
  if (root && ::mknod(Path("null.vnt").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) specials.push_back("null.vnt");
  for (const std::string& name : specials) {
    const Outcome o = Cli({"convert", "@b.vnt", "@" + name});
    EXPECT_EQ(o.code, 1) << name;
    EXPECT_NE(o.err.find("not a regular file"), std::string::npos) << o.err;
    struct stat sp {};
    ::lstat(Path(name).c_str(), &sp);
    EXPECT_FALSE(S_ISREG(sp.st_mode)) << name;
  }

  // A read-only book is not replaced, even by root.
  ::chmod(Path("real/b.vnt").c_str(), 0444);
  const std::string before = Read("real/b.vnt");
  const Outcome ro = Cli({"import", "@b.vnt", "@data.txt"});
  EXPECT_EQ(ro.code, 1);
  EXPECT_NE(ro.err.find("read-only"), std::string::npos) << ro.err;
  EXPECT_EQ(Read("real/b.vnt"), before);

  // Hard links: the save replaces the file, and says the other name keeps the old book.
  ::chmod(Path("real/b.vnt").c_str(), 0644);
  fs::create_hard_link(Path("real/b.vnt"), Path("other.vnt"));
  const Outcome linked = Cli({"import", "@b.vnt", "@data.txt"});
  EXPECT_EQ(linked.code, 0) << linked.err;
  EXPECT_NE(linked.err.find("hard links"), std::string::npos) << linked.err;
  EXPECT_EQ(CardsIn("real/b.vnt"), 5);
  EXPECT_EQ(CardsIn("other.vnt"), 4);

  // A loop of links is not replaced by a file; a long name still saves.
  fs::create_symlink("loop2", Path("loop1"));
  fs::create_symlink("loop1", Path("loop2"));
  EXPECT_EQ(Cli({"export", "@b.vnt", "@loop1"}).code, 1);
  EXPECT_TRUE(fs::is_symlink(Path("loop1")));
  const std::string long_name(240, 'x');
  EXPECT_EQ(Cli({"convert", "@b.vnt", "@" + long_name}).code, 0);
  EXPECT_EQ(Cli({"import", "@" + long_name, "@data.txt"}).code, 0);
  EXPECT_EQ(CardsIn(long_name), 6);

  // A temporary file a killed save left is removed by the next save.
  Write("real/.b.vnt.vantry-tmp-12345-0", "half a book");
  ASSERT_EQ(Cli({"import", "@b.vnt", "@data.txt"}).code, 0);
  EXPECT_FALSE(fs::exists(Path("real/.b.vnt.vantry-tmp-12345-0")));
}

// A write that fails part way (a full disk) leaves every file as it was and
// no partial or temporary file behind.
TEST_F(SafetyTest, AFailedWriteLeavesNoPartialFile) {
  MakeBook("b.vnt", 300);
  ASSERT_EQ(Cli({"mapping", "@b.vnt", "--export", "--set", "Last_Name,E_Mail"}).code, 0);
  ASSERT_EQ(Cli({"export", "@b.vnt", "@out.dmp"}).code, 0);
  ASSERT_EQ(Cli({"vcard-export", "@b.vnt", "@out.vcf"}).code, 0);
  Write("data.txt", "Later\tL\n");
  const std::string book = Read("b.vnt"), dmp = Read("out.dmp"), vcf = Read("out.vcf");
  const struct {
    std::vector<std::string> args;
    const char* kept;
    const std::string& bytes;
  } cases[] = {
      {{"import", Path("b.vnt"), Path("data.txt")}, "b.vnt", book},
      {{"export", Path("b.vnt"), Path("out.dmp")}, "out.dmp", dmp},
      {{"vcard-export", Path("b.vnt"), Path("out.vcf")}, "out.vcf", vcf},
  };
  for (const auto& c : cases) {
    const int code = Wait(StartLimited(c.args, Path(".err"), 4096));
    EXPECT_EQ(code, 1) << c.args[0] << ": " << Read(".err");
    EXPECT_NE(Read(".err").find(Path(c.kept)), std::string::npos) << Read(".err");
    EXPECT_EQ(Read(c.kept), c.bytes) << c.args[0];
    EXPECT_FALSE(TempFilesLeft()) << c.args[0];
  }
}

// A book read only in part is never written over; what was read can be
// saved elsewhere, and every status says it was not complete.
TEST_F(SafetyTest, APartlyReadBookIsNotWrittenOver) {
  MakeBook("b.vnt", 20);
  const std::string whole = Read("b.vnt");
  Write("cut.vnt", whole.substr(0, whole.size() - 30));
  Write("data.txt", "Later\tL\n");
  const std::string before = Read("cut.vnt");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"import", "@cut.vnt", "@data.txt"},
           {"mapping", "@cut.vnt", "--comma"},
           {"vcard-import", "@cut.vnt", "@data.txt"},
           {"merge", "@cut.vnt", "@b.vnt"}}) {
    const Outcome o = Cli(args);
    EXPECT_EQ(o.code, 1) << args[0];
    EXPECT_EQ(Read("cut.vnt"), before) << args[0];
  }
  const Outcome o = Cli({"import", "@cut.vnt", "@data.txt"});
  EXPECT_NE(o.err.find("was not read completely: 19 cards were read"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("--out NEWBOOK"), std::string::npos) << o.err;
  // A damaged settings length runs past the end: no card read, not complete.
  std::string damaged = whole;
  damaged[4] = '\xFF';
  damaged[5] = '\xFF';
  Write("damaged.vnt", damaged);
  EXPECT_EQ(Cli({"mapping", "@damaged.vnt", "--usa"}).code, 1);
  EXPECT_EQ(Read("damaged.vnt"), damaged);
  // A book read in part and added by an import stops it early.
  const Outcome added = Cli({"import", "@b.vnt", "@cut.vnt"});
  EXPECT_EQ(added.code, 1) << added.err;
  EXPECT_EQ(CardsIn("b.vnt"), 39);
  const Outcome saved = Cli({"import", "@cut.vnt", "@data.txt", "--out", "@rescued.vnt"});
  EXPECT_EQ(saved.code, 1);  // written, but the book was not read whole
  EXPECT_EQ(CardsIn("rescued.vnt"), 20);
  EXPECT_EQ(Cli({"dump", "@cut.vnt"}).code, 1);
}

// Refusing to write over a partly read book, each command names a way to
// keep what was read that it, or vantry-cli, really takes.
TEST_F(SafetyTest, APartlyReadBookCanBeSavedAsTheRefusalSays) {
  MakeBook("b.vnt", 20);
  const std::string whole = Read("b.vnt");
  Write("cut.vnt", whole.substr(0, whole.size() - 30));
  Write("data.txt", "Later\tL\n");
  const struct {
    std::vector<std::string> args;
    std::string way;                  // what the refusal says to do
    std::vector<std::string> rescue;  // that, done
  } cases[] = {
      {{"import", "@cut.vnt", "@data.txt"}, "give --out NEWBOOK", {"import", "@cut.vnt", "@data.txt", "--out", "@new.vnt"}},
      {{"merge", "@cut.vnt", "@b.vnt"}, "give --out NEWBOOK", {"merge", "@cut.vnt", "@b.vnt", "--out", "@new.vnt"}},
      {{"mapping", "@cut.vnt", "--comma"}, "vantry-cli convert " + Path("cut.vnt") + " NEWBOOK",
       {"convert", "@cut.vnt", "@new.vnt"}},
  };
  for (const auto& c : cases) {
    fs::remove(Path("new.vnt"));
    const Outcome refused = Cli(c.args);
    EXPECT_EQ(refused.code, 1) << c.args[0];
    EXPECT_NE(refused.err.find(c.way), std::string::npos) << refused.err;
    const Outcome rescued = Cli(c.rescue);
    EXPECT_EQ(rescued.code, 1) << rescued.err;  // written, but the book was not read whole
    EXPECT_GE(CardsIn("new.vnt"), 19) << c.args[0] << ": " << rescued.err;
  }
  // The rescued book is whole, so the layout can then be changed in it.
  EXPECT_EQ(Cli({"mapping", "@new.vnt", "--comma"}).code, 0);
}

// Nothing is cut without a word: a text longer than a card field holds is
// reported (card, field, length) and nothing is written unless allowed.
TEST_F(SafetyTest, CutTextsAreReportedAndRefused) {
  const std::string note(40000, 'n');
  Write("long.json", R"({"cards": [{"fields": {"Last_Name": "Long", "First_Name": "Lee", "Note": ")" + note + R"("}}]})");
  Outcome o = Cli({"build", "@long.json", "@long.vnt"});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("card \"Long, Lee\": Note cut from 40000 to 32767 bytes"), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(Path("long.vnt")));
  o = Cli({"build", "@long.json", "@long.vnt", "--allow-truncate"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.err.find("Note cut from 40000"), std::string::npos) << o.err;

  // A vCard note that fills the field leaves no room for the country line.
  MakeBook("b.vnt", 1);
  Write("long.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Far;Away\r\nNOTE:" + std::string(32760, 'x') +
                        "\r\nADR:;;1 Road;Town;;;Faraway Land\r\nEND:VCARD\r\n");
  const std::string before = Read("b.vnt");
  o = Cli({"vcard-import", "@b.vnt", "@long.vcf"});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("card \"Far, Away\": Note cut from 32783 to 32767 bytes"), std::string::npos) << o.err;
  EXPECT_EQ(Read("b.vnt"), before);
}

// Exit codes and messages that tell the truth.
TEST_F(SafetyTest, ExitCodesTellTheTruth) {
  MakeBook("b.vnt", 2);
  // vcard-import --out NEW with no card read still writes NEW.
  Write("empty.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\r\nEND:VCARD\r\n");
  Outcome o = Cli({"vcard-import", "@b.vnt", "@empty.vcf", "--out", "@new.vnt"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(CardsIn("new.vnt"), 2);

  // A failed write to standard output is named.
  o = Cli({"dump", "@b.vnt"}, "/dev/full");
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("cannot write to standard output: No space left on device"), std::string::npos) << o.err;

  // html prints the main file only when every file was written.
  Write("blocker", "x");
  o = Cli({"html", "@b.vnt", "--style", "row", "--out", "@blocker"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("cannot write"), std::string::npos);

  // One fault in many cards is named a few times and then counted.
  std::string json = R"({"cards": [)";
  for (int i = 0; i < 500; ++i) json += std::string(i ? "," : "") + R"({"fields": {"Last_Name": "X", "Emial": "x"}})";
  Write("typo.json", json + "]}");
  o = Cli({"build", "@typo.json", "@typo.vnt"});
  EXPECT_EQ(o.code, 1);
  EXPECT_LT(std::count(o.err.begin(), o.err.end(), '\n'), 8) << o.err;
  EXPECT_NE(o.err.find("497 more cards: unknown field \"Emial\""), std::string::npos) << o.err;

  // Flags: 1 is a deleted card and stays out; a bit that means nothing is refused.
  Write("flags.json", R"({"cards": [{"flags": 1, "fields": {"Last_Name": "Gone"}}, {"flags": 0, "fields": {"Last_Name": "Kept"}}]})");
  EXPECT_EQ(Cli({"build", "@flags.json", "@flags.vnt"}).code, 0);
  EXPECT_EQ(CardsIn("flags.vnt"), 1);
  for (int bits : {4, 16, 32768}) {
    Write("odd.json", R"({"cards": [{"flags": )" + std::to_string(bits) + R"(, "fields": {"Last_Name": "Odd"}}]})");
    o = Cli({"build", "@odd.json", "@odd.vnt"});
    EXPECT_EQ(o.code, 1) << bits;
    EXPECT_NE(o.err.find("holds bits that mean nothing"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(Path("odd.vnt")));
  }

  // A control character inside a vCard or CSV value is dropped, never ends the text.
  const char vcf[] = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:\0Sm\x01ith;Jo\0hn\r\nEND:VCARD\r\n";
  Write("nul.vcf", std::string(vcf, sizeof vcf - 1));
  ASSERT_EQ(Cli({"vcard-import", "@b.vnt", "@nul.vcf", "--out", "@nul.vnt"}).code, 0);
  Write("nul.txt", std::string("Br\0own\tAn\x02n\n", 12));
  ASSERT_EQ(Cli({"import", "@nul.vnt", "@nul.txt"}).code, 0);
  o = Cli({"find", "@nul.vnt", "--text", "n", "--fields", "last name,first name"});
  EXPECT_EQ(o.out, "Brown, Ann\nSmith, John\n") << o.err;
}

// A save killed at any moment leaves the book loadable with every card it
// had before or after, and what the killed save left is gone after the next.
TEST_F(SafetyTest, KilledSavesNeverDamageTheBook) {
  MakeBook("b.vnt", 20000);
  Write("one.txt", "Killed\tAt Random\n");
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Cli({"import", "@b.vnt", "@one.txt"}).code, 0);
  const auto run = std::chrono::steady_clock::now() - started;
  int cards = CardsIn("b.vnt");
  ASSERT_EQ(cards, 20001);

  std::mt19937 random(2026);
  for (int kill = 0; kill < 100; ++kill) {
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(run) * (random() % 1000) / 900;
    const pid_t pid = Start({"import", Path("b.vnt"), Path("one.txt")}, Path(".out"), Path(".err"));
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    const int code = Wait(pid);
    const int now = CardsIn("b.vnt");  // loads completely, or the test fails here
    EXPECT_TRUE(now == cards || now == cards + 1) << "kill " << kill << ": " << now << " after " << cards;
    EXPECT_TRUE(code == 0 || code == 128 + SIGKILL) << code;
    // An unnamed temporary file vanishes with its process; a temporary file
    // gets its name only once it holds the whole book, so whatever a kill
    // between naming and renaming leaves is a complete book, never a part.
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.find(".vantry-tmp-") == std::string::npos) continue;
      const int left = CardsIn(name);
      EXPECT_TRUE(left == cards || left == cards + 1) << name << ": " << left;
    }
    cards = now;
  }
  // The next save removes what a killed one left.
  ASSERT_EQ(Cli({"import", "@b.vnt", "@one.txt"}).code, 0);
  EXPECT_EQ(CardsIn("b.vnt"), cards + 1);
  EXPECT_FALSE(TempFilesLeft());
}

// The build JSON fuzz target's kept inputs (the others replay in the core tests).
TEST(FuzzRegressions, BuildJsonKeepsItsProperties) {
  int replayed = 0;
  for (const char* kind : {"/regressions/build_json", "/corpus/build_json"})
    for (const auto& entry : fs::directory_iterator(std::string(VANTRY_FUZZ_DIR) + kind)) {
      if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
      EXPECT_TRUE(fuzz::CheckBuildJson(ReadWholeFile(entry.path().string()).value_or(""))) << entry.path();
      ++replayed;
    }
  EXPECT_GT(replayed, 0);
}


// vantry-cli hands sync to its helper with the whole command line: an
// option that the command line reader takes for itself (--allow-truncate)
// reaches the helper too, or a sync that cuts a long text writes nothing.
TEST(SyncHelper, GetsTheOptionsTheCommandLineReaderTook) {
  const fs::path dir = fs::temp_directory_path() / ("vantry_helper_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(VANTRY_CLI, dir / "vantry-cli");
  const fs::path helper = dir / "vantry-cli-sync";
  {
    std::ofstream script(helper);
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n";
  }
  fs::permissions(helper, fs::perms::owner_all);
  std::vector<std::string> all = {(dir / "vantry-cli").string(), "--allow-truncate", "sync", (dir / "book.vnt").string(),
                                  "--url", "http://127.0.0.1:9/"};
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::ifstream got(dir.string() + "/vantry-cli-sync.args");
  std::vector<std::string> args;
  for (std::string line; std::getline(got, line);) args.push_back(line);
  fs::remove_all(dir);
  ASSERT_FALSE(args.empty());  // the helper ran
  EXPECT_TRUE(std::find(args.begin(), args.end(), "--allow-truncate") != args.end()) << args[0] << " " << args[1];
}

}  // namespace
}  // namespace vantry
