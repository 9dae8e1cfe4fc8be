// The file layer: which names open for reading and how a FIFO reads, the
// look back at the first bytes, and what the safe file writer leaves when
// it is given up or its content is shorter than the old.
//
// Sections:
//   reading
//   saving
#include <kest/platform/files.h>
#include <kest/platform/sysutils.h>
#include "platform/savepoints.h"
#include "tests/grid/gridfiles.h"
#include "tests/support/childprocess.h"
#include "tests/support/errors.h"
#include "tests/support/params.h"
#include "tests/support/tempfolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace kest::test {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
  std::size_t Entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(Dir), fs::directory_iterator()));
  }

  TTempFolder Folder{"kest_files"};
  const fs::path Dir = Folder.Path();
};

// Everything File hands out until its end, Step bytes at a time.
std::string ReadRest(TInputFile& File, std::size_t Step = 4096) {
  std::string Text(Step, '\0');
  std::string Result;
  while (std::size_t Got = File.Read(Text.data(), Step))
    Result.append(Text, 0, Got);
  return Result;
}

// --- reading -------------------------------------------------------------------------------

struct TOpenCase : TNamedCase {
  // The name to open, from the test's folder, which holds data.txt, a
  // folder and a socket.
  std::string (*Target)(const fs::path& Dir);
  bool Opens;
};

using FilesOpen = WithCases<Files, TOpenCase>;

TEST_P(FilesOpen, OnlyWhatReadsAsAFile) {
  WriteBytes(Dir / "data.txt", "a;b\r\n");
  fs::create_directory(Dir / "folder");
  const std::string Socket = (Dir / "socket").string();
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  ASSERT_LT(Socket.size(), sizeof Address.sun_path);
  std::strcpy(Address.sun_path, Socket.c_str());
  const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
  TInputFile File;
  EXPECT_EQ(File.Open(GetParam().Target(Dir)), GetParam().Opens);
  ::close(Fd);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FilesOpen,
    testing::Values(
        TOpenCase{"ARegularFile", [](const fs::path& Dir) { return (Dir / "data.txt").string(); },
                  true},
        TOpenCase{"AMissingFile",
                  [](const fs::path& Dir) { return (Dir / "missing.txt").string(); }, false},
        TOpenCase{"AFolder", [](const fs::path& Dir) { return (Dir / "folder").string(); }, false},
        TOpenCase{"ASocket", [](const fs::path& Dir) { return (Dir / "socket").string(); }, false},
        TOpenCase{"ACharacterDeviceThatNeverEnds",
                  [](const fs::path&) { return std::string("/dev/zero"); }, false},
        TOpenCase{
            "ANameWithANulByte",
            [](const fs::path& Dir) { return (Dir / "data.txt").string() + std::string(1, '\0'); },
            false},
        TOpenCase{"AnEmptyName", [](const fs::path&) { return std::string(); }, false}),
    CaseName());

TEST_F(Files, ARegularFileReadsWhole) {
  WriteBytes(Dir / "data.txt", "a;b\r\n");
  TInputFile File;
  ASSERT_TRUE(File.Open((Dir / "data.txt").string()));
  EXPECT_EQ(File.Size(), 5);
  EXPECT_EQ(ReadRest(File), "a;b\r\n");
}

// A FIFO opens without a writer and then ends at once; with a writer it
// reads what was written. In a child under an alarm, so that a wait fails
// the test instead of holding up the suite.
TEST_F(Files, AFifoOpensWithoutWaiting) {
  const std::string Fifo = (Dir / "fifo").string();
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  EXPECT_EQ(InChild([&] {
              ::alarm(10);
              TFindings Found;
              TInputFile Lonely;
              Found.Expect(Lonely.Open(Fifo), "a FIFO without a writer opens");
              Found.ExpectEqual(ReadRest(Lonely), "", "what it reads");
              Found.Expect(Lonely.Size() == 0, "a FIFO has no size");

              const int Writer = ::open(Fifo.c_str(), O_RDWR | O_NONBLOCK);
              Found.Expect(::write(Writer, "abcdef", 6) == 6, "the writer wrote");
              TInputFile Fed;
              Found.Expect(Fed.Open(Fifo), "a FIFO with a writer opens");
              ::close(Writer);
              Found.ExpectEqual(ReadRest(Fed), "abcdef", "what it reads");
              return Found.Text();
            }),
            "");
}

// After Rewind the bytes come again from the first, whether the file can
// seek or not.
TEST_F(Files, RewindHandsOutTheFirstBytesAgain) {
  const std::string Fifo = (Dir / "fifo").string();
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  WriteBytes(Dir / "data.txt", "abcdef");
  EXPECT_EQ(InChild([&] {
              ::alarm(10);
              TFindings Found;
              const auto Check = [&](TInputFile& File, const std::string& What) {
                char First[3];
                Found.Expect(File.Read(First, 3) == 3, What + ": the first look");
                File.Rewind();
                Found.ExpectEqual(ReadRest(File, 2), "abcdef", What + ": after Rewind");
              };
              TInputFile Regular;
              Found.Expect(Regular.Open((Dir / "data.txt").string()), "the file opens");
              Check(Regular, "a regular file");
              const int Writer = ::open(Fifo.c_str(), O_RDWR | O_NONBLOCK);
              Found.Expect(::write(Writer, "abcdef", 6) == 6, "the writer wrote");
              TInputFile Piped;
              Found.Expect(Piped.Open(Fifo), "the FIFO opens");
              ::close(Writer);
              Check(Piped, "a FIFO");
              return Found.Text();
            }),
            "");
}

// --- saving --------------------------------------------------------------------------------

// A writer given up before Commit changes nothing: not a new file, not a
// file it would replace, not one it would have written in place (a second
// hard link sends it there), and it leaves no temporary file.
TEST_F(Files, AWriterGivenUpChangesNothing) {
  WriteBytes(Dir / "single.txt", "old content\r\n");
  WriteBytes(Dir / "linked.txt", "old content\r\n");
  fs::create_hard_link(Dir / "linked.txt", Dir / "link.txt");
  const std::size_t Before = Entries();
  for (const char* Name : {"new.txt", "single.txt", "linked.txt"}) {
    {
      TSafeFileWriter Writer((Dir / Name).string());
      Writer.Write("new\r\n", 5);
    }
    EXPECT_EQ(Entries(), Before) << Name;
  }
  EXPECT_FALSE(fs::exists(Dir / "new.txt"));
  EXPECT_EQ(ReadBytes(Dir / "single.txt"), "old content\r\n");
  EXPECT_EQ(ReadBytes(Dir / "linked.txt"), "old content\r\n");
}

// An append-only file cannot be written in place; with a second hard link
// it may not be replaced either. The save is refused before anything is
// written, and the temporary file made on the way does not stay.
TEST_F(Files, ARefusedSaveLeavesNoTemporaryFile) {
  const fs::path Path = Dir / "append-only.txt";
  WriteBytes(Path, "old content\r\n");
  fs::create_hard_link(Path, Dir / "link.txt");
  const std::size_t Before = Entries();
  const int Fd = ::open(Path.c_str(), O_RDONLY);
  int Flags = 0;
  if (::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) != 0 ||
      (Flags |= FS_APPEND_FL, ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) != 0)) {
    ::close(Fd);
    GTEST_SKIP() << "no append-only files here: " << std::strerror(errno);
  }
  EXPECT_THROW_MSG(TSafeFileWriter Writer(Path.string()), EInOutError,
                   WriteMessage(EPERM, Path.string()));
  EXPECT_EQ(Entries(), Before);
  EXPECT_EQ(ReadBytes(Path), "old content\r\n");
  Flags &= ~FS_APPEND_FL;
  ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags);
  ::close(Fd);
}

// Written in place or not, the file holds exactly the new content, shorter
// or longer than the old one.
struct TCommitCase : TNamedCase {
  bool Linked;
  std::string New;
};

using FilesCommit = WithCases<Files, TCommitCase>;

TEST_P(FilesCommit, TheFileHoldsExactlyTheNewContent) {
  const bool Linked = GetParam().Linked;
  const std::string& New = GetParam().New;
  const fs::path Path = Dir / "data.txt";
  WriteBytes(Path, std::string(1000, 'o'));
  if (Linked)
    fs::create_hard_link(Path, Dir / "link.txt");
  TSafeFileWriter Writer(Path.string());
  Writer.Write(New.data(), 1);
  Writer.Write(New.data() + 1, New.size() - 1);
  Writer.Commit();
  EXPECT_TRUE(ReadBytes(Path) == New);
  if (Linked) {
    EXPECT_TRUE(ReadBytes(Dir / "link.txt") == New);
  }
  EXPECT_EQ(Entries(), Linked ? 2u : 1u);
}

// The old file holds 1000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, FilesCommit,
    testing::Values(TCommitCase{"one name, shorter", false, "n\r\n"},
                    TCommitCase{"one name, longer", false, std::string(3 << 20, 'n')},
                    TCommitCase{"hard linked, shorter", true, "n\r\n"},
                    TCommitCase{"hard linked, longer", true, std::string(3 << 20, 'n')}),
    CaseName());

// A FIFO whose reader goes away fails the write; the program goes on, with
// SIGPIPE neither pending nor blocked afterwards.
TEST_F(Files, AFifoWhoseReaderLeftRaisesTheWriteError) {
  const std::string Fifo = (Dir / "fifo").string();
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  EXPECT_EQ(InChild([&] {
              ::alarm(10);
              TFindings Found;
              const int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK);
              TSafeFileWriter Writer(Fifo);
              ::close(Reader);
              Found.ExpectEqual(Raised([&] { Writer.Write("new\r\n", 5); }),
                                ErrorText<EInOutError>(WriteMessage(EPIPE, Fifo)), "writing");
              sigset_t Set;
              ::sigpending(&Set);
              Found.Expect(!sigismember(&Set, SIGPIPE), "SIGPIPE is pending");
              ::pthread_sigmask(SIG_BLOCK, nullptr, &Set);
              Found.Expect(!sigismember(&Set, SIGPIPE), "SIGPIPE stays blocked");
              return Found.Text();
            }),
            "");
}

// --- crashes and full disks ----------------------------------------------------------------

// Every entry of Dir but those named in Known: what a save left behind.
std::vector<fs::path> Others(const fs::path& Dir, const std::set<std::string>& Known) {
  std::vector<fs::path> Result;
  for (const auto& Entry : fs::directory_iterator(Dir))
    if (!Known.count(Entry.path().filename().string()))
      Result.push_back(Entry.path());
  return Result;
}

// What a crash at any point must leave: the whole old content or the whole
// new one in the file, and where the file holds neither, the whole old
// content in a copy beside it. Empty when it did.
std::string CheckNothingLost(const fs::path& Dir, const fs::path& Path, const std::string& Old,
                             const std::string& New, const std::set<std::string>& Known) {
  const std::string Now = ReadBytes(Path);
  if (Now == Old || Now == New)
    return "";
  for (const fs::path& Other : Others(Dir, Known))
    if (ReadBytes(Other) == Old)
      return "";
  return "the file holds " + std::to_string(Now.size()) +
         " bytes of neither content and no copy holds the old one";
}

// Runs Body in a child that dies of SIGKILL when the save reaches Point for
// the Nth time; whether it died there.
bool KilledAt(const char* Point, int N, const std::function<void()>& Body) {
  const pid_t Child = ::fork();
  if (Child == 0) {
    static const char* Wanted;
    static int Left;
    Wanted = Point;
    Left = N;
    savepoints::Reached = [](const char* Reached) {
      if (std::strcmp(Reached, Wanted) == 0 && --Left == 0)
        ::raise(SIGKILL);
    };
    try {
      Body();
    } catch (...) {
    }
    ::_exit(0);
  }
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  return WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL;
}

struct TKillCase : TNamedCase {
  const char* Point;
  int N;
  std::size_t NewSize; // the old content is 2 MB
};

using FilesKilled = WithCases<Files, TKillCase>;

// A hard-linked file is written in place. Killed at any point of that, the
// file or a copy beside it holds the whole old content, and both names
// still name one file.
TEST_P(FilesKilled, AnInPlaceSaveKilledLosesNothing) {
  const fs::path Path = Dir / "data.txt";
  const std::string Old(2 << 20, 'o');
  const std::string New = std::string(GetParam().NewSize, 'n') + "\r\n";
  WriteBytes(Path, Old);
  fs::create_hard_link(Path, Dir / "link.txt");
  ASSERT_TRUE(KilledAt(GetParam().Point, GetParam().N,
                       [&] {
                         TSafeFileWriter Writer(Path.string());
                         Writer.Write(New.data(), New.size());
                         Writer.Commit();
                       }))
      << "the save never reached " << GetParam().Point;
  EXPECT_EQ(CheckNothingLost(Dir, Path, Old, New, {"data.txt", "link.txt"}), "");
  EXPECT_TRUE(fs::equivalent(Path, Dir / "link.txt"));
  const fs::path Backup = Dir / ".data.txt~kest-backup";
  if (fs::exists(Backup)) {
    EXPECT_TRUE(ReadBytes(Backup) == Old) << "a copy under the name that tells of it is whole";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, FilesKilled,
    testing::Values(TKillCase{"WhileCopyingTheOldContent", "copied a block of the old", 1, 3 << 20},
                    TKillCase{"AfterTheFirstBlock", "copied a block", 1, 3 << 20},
                    TKillCase{"AfterTheThirdBlock", "copied a block", 3, 3 << 20},
                    TKillCase{"AtTheTruncateOfAShorterContent", "truncating", 1, 1 << 20}),
    CaseName());

// A save killed half-way leaves its copy of the old content; a load tells
// of it, and the file is not saved again until the user has removed it.
TEST_F(Files, AnInterruptedSaveIsReportedAndKeepsTheFileFromBeingSaved) {
  const fs::path Path = Dir / "data.txt";
  const std::string Old(2 << 20, 'o');
  const std::string New(3 << 20, 'n');
  WriteBytes(Path, Old);
  fs::create_hard_link(Path, Dir / "link.txt");
  ASSERT_TRUE(KilledAt("copied a block", 1, [&] {
    TSafeFileWriter Writer(Path.string());
    Writer.Write(New.data(), New.size());
    Writer.Commit();
  }));
  const fs::path Backup = Dir / ".data.txt~kest-backup";
  EXPECT_TRUE(ReadBytes(Backup) == Old);
  TInputFile File;
  ASSERT_TRUE(File.Open(Path.string()));
  EXPECT_EQ(File.LeftBackup(), Backup.string());
  EXPECT_THROW_MSG(TSafeFileWriter Writer(Path.string()), EInOutError,
                   "E/A-Fehler: Datei " + Path.string() +
                       " kann nicht geschrieben werden (die Sicherungskopie " + Backup.string() +
                       " eines abgebrochenen Speicherns liegt noch vor; bitte mit der Datei "
                       "vergleichen und entfernen)");
  fs::remove(Backup);
  TInputFile Again;
  ASSERT_TRUE(Again.Open(Path.string()));
  EXPECT_EQ(Again.LeftBackup(), "");
  TSafeFileWriter Writer(Path.string());
  Writer.Write("new\r\n", 5);
  Writer.Commit();
  EXPECT_EQ(ReadBytes(Dir / "link.txt"), "new\r\n");
}

// Saves whose process was killed after writing leave no temporary file that
// outlives the next save of the same file; a user's file of a similar name
// stays.
TEST_F(Files, KilledSavesLeaveNoTemporaryBehindTheNextSave) {
  const fs::path Path = Dir / "data.txt";
  WriteBytes(Path, "old content\r\n");
  WriteBytes(Dir / "data.txt.backup", "the user's own\r\n");
  const std::string New(1 << 20, 'n');
  for (int Save = 0; Save < 5; ++Save) {
    const pid_t Child = ::fork();
    if (Child == 0) {
      TSafeFileWriter Writer(Path.string());
      Writer.Write(New.data(), New.size());
      ::raise(SIGKILL);
      ::_exit(0);
    }
    ::waitpid(Child, nullptr, 0);
  }
  // Killed between naming the temporary file and the rename: the name
  // stays, held by no process.
  for (int Save = 0; Save < 2; ++Save)
    EXPECT_TRUE(KilledAt("named", 1, [&] {
      TSafeFileWriter Writer(Path.string());
      Writer.Write(New.data(), New.size());
      Writer.Commit();
    }));
  EXPECT_EQ(ReadBytes(Path), "old content\r\n");
  EXPECT_EQ(Others(Dir, {"data.txt", "data.txt.backup"}).size(), 1u)
      << "the second save removed what the first left, and left its own";
  TSafeFileWriter Writer(Path.string());
  Writer.Write("new\r\n", 5);
  Writer.Commit();
  EXPECT_EQ(ReadBytes(Path), "new\r\n");
  EXPECT_EQ(Others(Dir, {"data.txt", "data.txt.backup"}), std::vector<fs::path>());
  EXPECT_EQ(ReadBytes(Dir / "data.txt.backup"), "the user's own\r\n");
}

// Only temporary files that are provably a save's left-overs go: our
// name exactly, a regular file of the saver's, and held by no process.
TEST_F(Files, ASaveRemovesOnlyTemporaryFilesProvablyLeftOver) {
  const fs::path Path = Dir / "data.txt";
  WriteBytes(Path, "old content\r\n");
  WriteBytes(Dir / ".data.txt~kest.Left01", "left over");
  WriteBytes(Dir / ".data.txt~kest.Held01", "being saved");
  WriteBytes(Dir / ".data.txt~kest.Short", "not our name");
  WriteBytes(Dir / ".other.txt~kest.Left02", "another file's");
  fs::create_symlink(Path, Dir / ".data.txt~kest.Link01");
  std::set<std::string> Kept = {"data.txt", ".data.txt~kest.Held01", ".data.txt~kest.Short",
                                ".other.txt~kest.Left02", ".data.txt~kest.Link01"};
  if (::geteuid() == 0) {
    WriteBytes(Dir / ".data.txt~kest.Nobody", "another user's");
    ::chown((Dir / ".data.txt~kest.Nobody").c_str(), Nobody, Nobody);
    Kept.insert(".data.txt~kest.Nobody");
  }
  const TFileHandle Held(::open((Dir / ".data.txt~kest.Held01").c_str(), O_RDWR));
  struct flock Lock {};
  Lock.l_type = F_WRLCK;
  ASSERT_EQ(::fcntl(Held.Get(), F_OFD_SETLK, &Lock), 0);
  TSafeFileWriter Writer(Path.string());
  Writer.Write("new\r\n", 5);
  Writer.Commit();
  EXPECT_EQ(ReadBytes(Path), "new\r\n");
  EXPECT_EQ(Others(Dir, Kept), std::vector<fs::path>());
  for (const std::string& Name : Kept)
    EXPECT_TRUE(fs::exists(fs::symlink_status(Dir / Name))) << Name;
}

// A file's stamp is of what was opened and read, and a save's of what it
// left: a file replaced afterwards, or changed without a change of size
// and with its modification time set back, no longer has it.
TEST_F(Files, StampsTellAnotherFileAndAChangeWithTheTimeSetBack) {
  const fs::path Path = Dir / "data.txt";
  WriteBytes(Path, "Germany\r\n");
  TInputFile Read;
  ASSERT_TRUE(Read.Open(Path.string()));
  EXPECT_EQ(Read.Stamp(), FileStampOf(Path.string()));
  WriteBytes(Dir / "theirs.txt", "Germany\r\n");
  fs::rename(Dir / "theirs.txt", Path);
  EXPECT_NE(Read.Stamp(), FileStampOf(Path.string())) << "replaced";

  for (const bool Linked : {false, true}) {
    if (Linked)
      fs::create_hard_link(Path, Dir / "link.txt");
    TSafeFileWriter Writer(Path.string());
    Writer.Write("Germany\r\n", 9);
    Writer.Commit();
    const TFileStamp Saved = Writer.Stamp();
    EXPECT_TRUE(Saved.Known);
    EXPECT_EQ(Saved, FileStampOf(Path.string())) << (Linked ? "in place" : "replaced");
    struct stat Before;
    ::stat(Path.c_str(), &Before);
    ::usleep(10000);
    WriteBytes(Path, "GERMANY\r\n");
    const timespec Times[2] = {Before.st_atim, Before.st_mtim};
    ::utimensat(AT_FDCWD, Path.c_str(), Times, 0);
    EXPECT_NE(Saved, FileStampOf(Path.string())) << (Linked ? "in place" : "replaced");
  }
}

// A save beyond the file-size limit fails with EFBIG and the process goes
// on, with SIGXFSZ at its default disposition: the old file stays whole and
// no temporary file is left, replaced or written in place.
TEST_F(Files, ASaveBeyondTheFileSizeLimitRaisesTheWriteError) {
  for (const bool Linked : {false, true}) {
    const fs::path Path = Dir / (Linked ? "linked.txt" : "single.txt");
    WriteBytes(Path, "old content\r\n");
    if (Linked)
      fs::create_hard_link(Path, Dir / "link.txt");
    EXPECT_EQ(InChild([&] {
                ::signal(SIGXFSZ, SIG_DFL);
                rlimit Limit{1 << 20, 1 << 20};
                ::setrlimit(RLIMIT_FSIZE, &Limit);
                const std::string New(2 << 20, 'n');
                TFindings Found;
                Found.ExpectEqual(Raised([&] {
                                    TSafeFileWriter Writer(Path.string());
                                    Writer.Write(New.data(), New.size());
                                    Writer.Commit();
                                  }),
                                  ErrorText<EInOutError>(WriteMessage(EFBIG, Path.string())),
                                  "saving");
                return Found.Text();
              }),
              "")
        << Path.filename();
    EXPECT_EQ(ReadBytes(Path), "old content\r\n") << Path.filename();
  }
  EXPECT_EQ(Others(Dir, {"single.txt", "linked.txt", "link.txt"}), std::vector<fs::path>());
}

// A file system of its own, mounted on Dir / "mnt" while the test runs.
class TMount {
public:
  // Mounts with the command line of mount(8); Skip says why it could not.
  TMount(const fs::path& Dir, const std::string& Options, const std::string& Source) {
    FPoint = Dir / "mnt";
    fs::create_directory(FPoint);
    if (::geteuid() != 0) {
      Skip = "mounting a small file system needs root";
      return;
    }
    const std::string Command =
        "mount " + Options + " " + Source + " " + FPoint.string() + " 2>/dev/null";
    if (std::system(Command.c_str()) != 0)
      Skip = "cannot mount " + Source;
    else
      FMounted = true;
  }
  ~TMount() {
    if (FMounted)
      ::umount2(FPoint.c_str(), MNT_DETACH);
  }
  TMount(const TMount&) = delete;
  TMount& operator=(const TMount&) = delete;

  const fs::path& Point() const { return FPoint; }
  std::string Skip;

private:
  fs::path FPoint;
  bool FMounted = false;
};

// Where the copy of the old content does not fit, the save is refused
// before the first byte of the file changes, and says why.
TEST_F(Files, AnInPlaceSaveWithoutRoomForTheCopyTouchesNothing) {
  TMount Mount(Dir, "-t tmpfs -o size=4m", "tmpfs");
  if (!Mount.Skip.empty())
    GTEST_SKIP() << Mount.Skip;
  const fs::path Path = Mount.Point() / "data.txt";
  const std::string Old(5 << 19, 'o'); // 2.5 MB
  WriteBytes(Path, Old);
  fs::create_hard_link(Path, Mount.Point() / "link.txt");
  EXPECT_THROW_MSG(
      {
        TSafeFileWriter Writer(Path.string());
        Writer.Write("new\r\n", 5);
        Writer.Commit();
      },
      EInOutError,
      "E/A-Fehler: Datei " + Path.string() +
          " kann nicht geschrieben werden (keine Sicherungskopie möglich: " +
          (Mount.Point() / ".data.txt~kest-backup").string() + ": " + std::strerror(ENOSPC) + ")");
  EXPECT_TRUE(ReadBytes(Path) == Old);
  EXPECT_TRUE(fs::equivalent(Path, Mount.Point() / "link.txt"));
  EXPECT_EQ(Others(Mount.Point(), {"data.txt", "link.txt"}), std::vector<fs::path>());
}

// A folder that takes no new name has no room for the copy: it goes to a
// folder of the saver's own, and a load and a save of the file by the same
// user find it there.
TEST_F(Files, AFileInAFolderThatTakesNoNewNameKeepsItsCopyInTheSaversFolder) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "a folder closed to the saver needs another user";
  const fs::path Path = Dir / "data.txt";
  const std::string Old(2 << 20, 'o');
  WriteBytes(Path, Old);
  ::chown(Path.c_str(), Nobody, Nobody);
  ::chmod(Dir.c_str(), 0755);
  struct stat Info;
  ::stat(Path.c_str(), &Info);
  const std::string Backup = "/var/tmp/kest-backups-" + std::to_string(Nobody) + "/" +
                             std::to_string(Info.st_dev) + "-" + std::to_string(Info.st_ino) +
                             "~kest-backup";
  const auto Save = [&](const std::string& New) {
    TSafeFileWriter Writer(Path.string());
    Writer.Write(New.data(), New.size());
    Writer.Commit();
  };
  EXPECT_EQ(
      InChild([&] {
        TFindings Found;
        Found.ExpectEqual(BecomeUser(Nobody), "", "becoming another user");
        Found.ExpectEqual(Raised([&] { Save("given up"); }), "", "a save");
        Found.Expect(ReadBytes(Path) == "given up", "the save wrote the file");
        Found.Expect(!fs::exists(Backup), "the copy stays after a save");
        WriteBytes(Path, Old);
        Found.Expect(KilledAt("truncating", 1, [&] { Save("new\r\n"); }), "the save was killed");
        Found.Expect(ReadBytes(Backup) == Old, "the copy holds the old content");
        TInputFile File;
        Found.Expect(File.Open(Path.string()), "the file opens");
        Found.ExpectEqual(File.LeftBackup(), Backup, "the copy reported");
        Found.ExpectEqual(
            Raised([&] { Save("again"); }),
            ErrorText<EInOutError>("E/A-Fehler: Datei " + Path.string() +
                                   " kann nicht geschrieben werden (die Sicherungskopie " + Backup +
                                   " eines abgebrochenen Speicherns liegt noch vor; bitte mit "
                                   "der Datei vergleichen und entfernen)"),
            "the next save");
        fs::remove(Backup);
        return Found.Text();
      }),
      "");
  EXPECT_TRUE(ReadBytes(Path).compare(0, 5, "new\r\n") == 0);
}

// The copy made before the first Write is written under the file-size
// limit as the content is: the limit fails it, and the process goes on.
TEST_F(Files, ACopyBeyondTheFileSizeLimitRaisesTheError) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "a folder closed to the saver needs another user";
  const fs::path Path = Dir / "data.txt";
  WriteBytes(Path, std::string(2 << 20, 'o'));
  ::chown(Path.c_str(), Nobody, Nobody);
  ::chmod(Dir.c_str(), 0755);
  struct stat Info;
  ::stat(Path.c_str(), &Info);
  const std::string Backup = "/var/tmp/kest-backups-" + std::to_string(Nobody) + "/" +
                             std::to_string(Info.st_dev) + "-" + std::to_string(Info.st_ino) +
                             "~kest-backup";
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              Found.ExpectEqual(BecomeUser(Nobody), "", "becoming another user");
              ::signal(SIGXFSZ, SIG_DFL);
              rlimit Limit{1 << 20, 1 << 20};
              ::setrlimit(RLIMIT_FSIZE, &Limit);
              Found.ExpectEqual(Raised([&] { TSafeFileWriter Writer(Path.string()); }),
                                ErrorText<EInOutError>("E/A-Fehler: Datei " + Path.string() +
                                                       " kann nicht geschrieben werden (keine "
                                                       "Sicherungskopie möglich: " +
                                                       Backup + ": " + std::strerror(EFBIG) + ")"),
                                "opening for saving");
              Found.Expect(!fs::exists(Backup), "a copy is left");
              return Found.Text();
            }),
            "");
  EXPECT_EQ(ReadBytes(Path), std::string(2 << 20, 'o'));
}

// A writer given up half-way in place puts the old content back.
TEST_F(Files, AnInPlaceWriterGivenUpHalfWayPutsTheOldContentBack) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "a folder closed to the saver needs another user";
  const fs::path Path = Dir / "data.txt";
  WriteBytes(Path, "old content\r\n");
  ::chown(Path.c_str(), Nobody, Nobody);
  ::chmod(Dir.c_str(), 0755);
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              Found.ExpectEqual(BecomeUser(Nobody), "", "becoming another user");
              {
                TSafeFileWriter Writer(Path.string());
                Writer.Write("new content, longer\r\n", 21);
                Found.Expect(ReadBytes(Path) != "old content\r\n", "written in place");
              }
              Found.ExpectEqual(ReadBytes(Path), "old content\r\n", "after giving up");
              return Found.Text();
            }),
            "");
}

// ext2 has no fallocate, so nothing can tell before the copy that the new
// content will not fit: the copy runs into the full disk half-way, and
// both names must still hold the whole old content afterwards.
TEST_F(Files, AFullDiskWithoutFallocateKeepsTheOldContentOfAnInPlaceSave) {
  const fs::path Image = Dir / "ext2.img";
  WriteBytes(Image, "");
  fs::resize_file(Image, 6 << 20);
  if (std::system(("mkfs.ext2 -q -F " + Image.string() + " >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no mkfs.ext2 here";
  TMount Mount(Dir, "-t ext2 -o loop", Image.string());
  if (!Mount.Skip.empty())
    GTEST_SKIP() << Mount.Skip;
  const fs::path Path = Mount.Point() / "data.txt";
  const std::string Old(1 << 20, 'o');
  WriteBytes(Path, Old);
  fs::create_hard_link(Path, Mount.Point() / "link.txt");
  const std::string New = std::string(3 << 20, 'n');
  static int BlocksCopied;
  BlocksCopied = 0;
  savepoints::Reached = [](const char* Point) {
    BlocksCopied += std::strcmp(Point, "copied a block") == 0;
  };
  const std::string Error = Raised([&] {
    TSafeFileWriter Writer(Path.string());
    Writer.Write(New.data(), New.size());
    Writer.Commit();
  });
  savepoints::Reached = nullptr;
  EXPECT_GE(BlocksCopied, 1) << "the disk was full before the file was written: " << Error;
  const std::string Prefix = "E/A-Fehler: Datei " + Path.string() + " kann nicht geschrieben";
  EXPECT_NE(Error.find(Prefix), std::string::npos) << Error;
  EXPECT_TRUE(ReadBytes(Path) == Old) << ReadBytes(Path).size() << " bytes";
  EXPECT_TRUE(fs::equivalent(Path, Mount.Point() / "link.txt"));
  EXPECT_EQ(Others(Mount.Point(), {"data.txt", "link.txt", "lost+found"}), std::vector<fs::path>());
}

// --- what a file is --------------------------------------------------------------------------

// The access list of "user::rw-, user:daemon:rw-, group::r--, mask::rw-,
// other::r--" as the kernel keeps it in system.posix_acl_access.
std::string DaemonMayWrite() {
  struct TEntry {
    std::uint16_t Tag, Perm;
    std::uint32_t Id;
  };
  const std::uint32_t Version = 2;
  const TEntry Entries[] = {
      {0x01, 6, ~0u}, {0x02, 6, 1}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
  std::string Bytes(reinterpret_cast<const char*>(&Version), sizeof Version);
  Bytes.append(reinterpret_cast<const char*>(Entries), sizeof Entries);
  return Bytes;
}

// A default access list that lets daemon write what is made in a folder.
std::string DaemonMayWriteInside() {
  std::string Bytes = DaemonMayWrite();
  for (std::size_t Entry = 4; Entry + 8 <= Bytes.size(); Entry += 8)
    Bytes[Entry + 2] |= 1; // and search, as a folder's entries have it
  return Bytes;
}

std::string Attribute(const fs::path& Path, const char* Name) {
  char Value[1024];
  const ssize_t Size = ::getxattr(Path.c_str(), Name, Value, sizeof Value);
  return Size < 0 ? "(none: " + std::string(std::strerror(errno)) + ")"
                  : std::string(Value, static_cast<std::size_t>(Size));
}

// A file replaced by a new one keeps its extended attributes, its access
// list with the group's own bits, and its attribute flags.
TEST_F(Files, ASaveKeepsWhatTheFileIs) {
  const fs::path Path = Dir / "data.txt";
  WriteBytes(Path, "old content\r\n");
  ::chmod(Path.c_str(), 0644);
  if (::setxattr(Path.c_str(), "user.tag", "mine", 4, 0) != 0)
    GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
  const std::string Acl = DaemonMayWrite();
  if (::setxattr(Path.c_str(), "system.posix_acl_access", Acl.data(), Acl.size(), 0) != 0)
    GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
  const int Fd = ::open(Path.c_str(), O_RDONLY);
  int Flags = 0;
  const bool HasFlags = ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0 &&
                        (Flags |= FS_NODUMP_FL, ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) == 0);
  ::close(Fd);
  struct stat Before;
  ::stat(Path.c_str(), &Before);
  {
    TSafeFileWriter Writer(Path.string());
    Writer.Write("new\r\n", 5);
    Writer.Commit();
  }
  EXPECT_EQ(ReadBytes(Path), "new\r\n");
  EXPECT_EQ(Attribute(Path, "user.tag"), "mine");
  EXPECT_TRUE(Attribute(Path, "system.posix_acl_access") == Acl) << "the access list";
  struct stat After;
  ::stat(Path.c_str(), &After);
  EXPECT_EQ(After.st_mode & 07777, Before.st_mode & 07777);
  EXPECT_EQ(After.st_mode & 07777, 0664u) << "the mask shows as the group's bits";
  if (HasFlags) {
    const int Check = ::open(Path.c_str(), O_RDONLY);
    int Now = 0;
    ::ioctl(Check, FS_IOC_GETFLAGS, &Now);
    ::close(Check);
    EXPECT_TRUE(Now & FS_NODUMP_FL) << "the no-dump flag";
  }
  EXPECT_EQ(Others(Dir, {"data.txt"}), std::vector<fs::path>());
}

// A file without an access list in a folder with a default one: the new
// file takes none from the folder.
TEST_F(Files, ASaveTakesNothingFromTheFolder) {
  const fs::path Folder = Dir / "shared";
  fs::create_directory(Folder);
  const std::string Default = DaemonMayWriteInside();
  const fs::path Path = Folder / "data.txt";
  WriteBytes(Path, "old content\r\n");
  ::chmod(Path.c_str(), 0640);
  if (::setxattr(Folder.c_str(), "system.posix_acl_default", Default.data(), Default.size(), 0) !=
      0)
    GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
  TSafeFileWriter Writer(Path.string());
  Writer.Write("new\r\n", 5);
  Writer.Commit();
  EXPECT_EQ(ReadBytes(Path), "new\r\n");
  EXPECT_EQ(Attribute(Path, "system.posix_acl_access"),
            "(none: " + std::string(std::strerror(ENODATA)) + ")");
  struct stat After;
  ::stat(Path.c_str(), &After);
  EXPECT_EQ(After.st_mode & 07777, 0640u);
}

// --- symbolic links ----------------------------------------------------------------------------

struct TStickyLinkCase : TNamedCase {
  uid_t FolderOwner, LinkOwner;
  bool Refused;
};

using FilesStickyLink = WithCases<Files, TStickyLinkCase>;

// A link in a folder that everyone may add to but only owners remove from
// (as /tmp) is followed only where the kernel's protection of such links
// would follow it: when the link belongs to the saver or to the folder's
// owner. Otherwise anyone could make root's save write any file.
TEST_P(FilesStickyLink, ALinkPlantedByAnotherUserIsRefused) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "links of other users need root to make";
  const TStickyLinkCase& C = GetParam();
  const fs::path Private = Dir / "private";
  fs::create_directory(Private);
  ::chmod(Private.c_str(), 0700);
  const fs::path Secret = Private / "secret.txt";
  WriteBytes(Secret, "root's own\r\n");
  const fs::path Sticky = Dir / "sticky";
  fs::create_directory(Sticky);
  ::chmod(Dir.c_str(), 0755);
  ::chown(Sticky.c_str(), C.FolderOwner, C.FolderOwner);
  ::chmod(Sticky.c_str(), 01777);
  const fs::path Link = Sticky / "link.txt";
  fs::create_symlink(Secret, Link);
  ASSERT_EQ(::lchown(Link.c_str(), C.LinkOwner, C.LinkOwner), 0);
  const std::string Error = Raised([&] {
    TSafeFileWriter Writer(Link.string());
    Writer.Write("new\r\n", 5);
    Writer.Commit();
  });
  if (C.Refused) {
    EXPECT_EQ(Error, ErrorText<EInOutError>(
                         "E/A-Fehler: Datei " + Link.string() +
                         " kann nicht geschrieben werden (symbolischer Verweis eines anderen "
                         "Benutzers in einem Ordner, in dem jeder Dateien anlegen darf)"));
    EXPECT_EQ(ReadBytes(Secret), "root's own\r\n");
  } else {
    EXPECT_EQ(Error, "");
    EXPECT_EQ(ReadBytes(Secret), "new\r\n");
  }
  EXPECT_TRUE(fs::is_symlink(Link));
}

INSTANTIATE_TEST_SUITE_P(
    Owners, FilesStickyLink,
    testing::Values(TStickyLinkCase{"AnotherUsersLinkInRootsFolder", 0, Nobody, true},
                    TStickyLinkCase{"AnotherUsersLinkInAThirdUsersFolder", OtherUser, Nobody, true},
                    TStickyLinkCase{"TheFolderOwnersLink", OtherUser, OtherUser, false},
                    TStickyLinkCase{"TheSaversOwnLink", OtherUser, 0, false}),
    CaseName());

} // namespace
} // namespace kest::test
