// Faults and limits: saving onto a full disk and under a file-size limit,
// saving onto what is not an ordinary file of the saver's own, loading
// more than the memory the process may take, and counts at the edge of the
// int range. Every limit and every change of user is set in a child process
// of its own, so that it ends with the child.
//
// Sections:
//   saving
//   memory
//   counts at the edge of the int range
#include <kest/grid/KestGrid.h>
#include "tests/grid/gridfiles.h"
#include "tests/support/childprocess.h"
#include "tests/support/errors.h"
#include "tests/support/gridtable.h"
#include "tests/support/params.h"
#include "tests/support/tempfolder.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kest::test {
namespace {

namespace fs = std::filesystem;

// A child's report starting with this was not run: what it needed is missing.
constexpr std::string_view Skipped = "skipped: ";

std::string WriteError(const std::string& Name, int Error) {
  return ErrorText<EInOutError>(WriteMessage(Error, Name));
}

const std::string OutOfMemory = ErrorText<EOutOfMemory>(msg::OutOfMemory);
const std::string IntOverflow = ErrorText<EIntOverflow>(msg::IntOverflow);
const std::string RangeError = ErrorText<ERangeError>(msg::RangeError);

std::size_t Entries(const fs::path& Folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(Folder), fs::directory_iterator()));
}

class GridLimits : public ::testing::Test {
protected:
  TTempFolder Folder{"kest_limits"};
  const fs::path Dir = Folder.Path();
};

// --- saving ----------------------------------------------------------------------------------

// The old file (and its other names) keep their content and nothing but
// them is left in the folder.
void CheckFailedSave(TFindings& Found, const fs::path& Old, const std::string& Error,
                     const std::string& Expected, std::size_t Names = 1) {
  Found.ExpectEqual(Error, Expected, "error");
  Found.ExpectEqual(ReadBytes(Old), "old content\r\n", "the old file");
  Found.Expect(Entries(Old.parent_path()) == Names, "a temporary file was left behind");
}

// A file saved in place because it has a second name is written only once
// the whole new content is known to fit.
struct TFileNamesCase : TNamedCase {
  bool Linked;
};

using GridLimitsFileSize = WithCases<GridLimits, TFileNamesCase>;

TEST_P(GridLimitsFileSize, SavingBeyondTheLimitKeepsTheOldFile) {
  const bool Linked = GetParam().Linked;
  const fs::path Old = Dir / "old.txt";
  WriteBytes(Old, "old content\r\n");
  if (Linked)
    fs::create_hard_link(Old, Dir / "other name.txt");
  EXPECT_EQ(InChild([&] {
              TKestGrid Grid;
              Fill(Grid, {{std::string(100000, 'n'), "m"}});
              std::signal(SIGXFSZ, SIG_IGN);
              rlimit Limit{};
              ::getrlimit(RLIMIT_FSIZE, &Limit);
              Limit.rlim_cur = 4096;
              ::setrlimit(RLIMIT_FSIZE, &Limit);
              TFindings Found;
              CheckFailedSave(Found, Old, Raised([&] { Grid.SaveToFile(Old.string(), ";"); }),
                              WriteError(Old.string(), EFBIG), Linked ? 2 : 1);
              return Found.Text();
            }),
            "");
}

INSTANTIATE_TEST_SUITE_P(Files, GridLimitsFileSize,
                         testing::Values(TFileNamesCase{"a file with one name", false},
                                         TFileNamesCase{"a file with a second hard link", true}),
                         CaseName());

// Saving goes line by line: a grid of more cells than an int counts, far
// more than memory holds as text, writes until the file-size limit stops it.
TEST_F(GridLimits, SavingNeedsNoRoomForRowsTimesColumns) {
  const fs::path Old = Dir / "old.txt";
  WriteBytes(Old, "old content\r\n");
  const std::size_t Limit = AddressSpace() + (256 << 20);
  EXPECT_EQ(InChild([&] {
              TKestGrid Grid;
              Grid.SetRowCount(100000);
              Grid.SetColCount(100000);
              if (!AddressSanitizer)
                LimitAddressSpace(Limit);
              std::signal(SIGXFSZ, SIG_IGN);
              rlimit Size{};
              ::getrlimit(RLIMIT_FSIZE, &Size);
              Size.rlim_cur = 4 << 20;
              ::setrlimit(RLIMIT_FSIZE, &Size);
              TFindings Found;
              CheckFailedSave(Found, Old, Raised([&] { Grid.SaveToFile(Old.string(), ";"); }),
                              WriteError(Old.string(), EFBIG));
              return Found.Text();
            }),
            "");
}

// The temporary file beside the target must not need a longer name than
// the folder allows.
TEST_F(GridLimits, SavesAFileWhoseNameIsAsLongAsAllowed) {
  const fs::path Target = Dir / std::string(NAME_MAX, 'x');
  WriteBytes(Target, "old content\r\n");
  TKestGrid Grid;
  Fill(Grid, {{"new"}});
  Grid.SaveToFile(Target.string(), ";");
  EXPECT_EQ(ReadBytes(Target), "new\r\n");
  EXPECT_EQ(Entries(Dir), 1u);
}

// What a save must not change about the name it saves to: the kind of
// file, its owner, group and mode, and where a link points.
std::string Identity(const fs::path& Path) {
  struct stat Info {};
  if (::lstat(Path.c_str(), &Info) != 0)
    return "missing";
  const char Kind = S_ISREG(Info.st_mode)    ? '-'
                    : S_ISLNK(Info.st_mode)  ? 'l'
                    : S_ISFIFO(Info.st_mode) ? 'p'
                    : S_ISSOCK(Info.st_mode) ? 's'
                    : S_ISCHR(Info.st_mode)  ? 'c'
                                             : '?';
  char Mode[8];
  std::snprintf(Mode, sizeof Mode, "%04o", static_cast<unsigned>(Info.st_mode & 07777));
  std::string Text = std::string(1, Kind) + " " + std::to_string(Info.st_uid) + ":" +
                     std::to_string(Info.st_gid) + " " + Mode;
  if (Kind == 'l')
    Text += " -> " + fs::read_symlink(Path).string();
  return Text;
}

// Gives Path to Owner (user and group of the same id) with Mode.
void Own(const fs::path& Path, uid_t Owner, mode_t Mode) {
  if (::lchown(Path.c_str(), Owner, Owner) != 0 || ::chmod(Path.c_str(), Mode) != 0)
    throw std::runtime_error("cannot give " + Path.string() + " its owner and mode");
}

fs::path OldFile(const fs::path& Folder, const char* Name, uid_t Owner, mode_t Mode) {
  const fs::path Path = Folder / Name;
  WriteBytes(Path, "old content\r\n");
  Own(Path, Owner, Mode);
  return Path;
}

// A /dev of the child's own holding a null device, so that a save that
// wrongly replaced /dev/null could not reach the machine's.
std::string OwnDevNull() {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("kest", "/dev", "tmpfs", MS_NOSUID, "mode=0755") != 0)
    return "no /dev of its own: " + std::string(std::strerror(errno));
  if (::mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3)) != 0 || ::chmod("/dev/null", 0666) != 0)
    return "no null device: " + std::string(std::strerror(errno));
  return "";
}

// Each case makes its target in a folder of its own as root, then saves
// the grid as Saver. The target's identity and its folder's entries must
// be the same afterwards; Content is what the target then holds (null for
// what is no regular file).
struct SaveTargetCase : TNamedCase {
  uid_t Saver;
  std::vector<gid_t> SaverGroups;
  // Makes the target in Folder; returns why it cannot ("" when it did).
  std::function<std::string(const fs::path& Folder, fs::path& Target)> Prepare;
  int Error; // 0: saved
  const char* Content;
  std::function<void(TFindings&, const fs::path& Folder)> Check = nullptr;
};

constexpr const char* NewContent = "new\r\n";
constexpr const char* OldContent = "old content\r\n";

// The reader of the FIFO that has one: opened by that case's Prepare and
// read by its Check, both in the case's child process.
int FifoReader = -1;

using GridLimitsSaveTarget = WithCases<GridLimits, SaveTargetCase>;

TEST_P(GridLimitsSaveTarget, SavingKeepsWhatTheTargetIs) {
  const SaveTargetCase& C = GetParam();
  fs::permissions(Dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path Folder = Dir / "case";
  fs::create_directory(Folder);
  const std::string Report = InChild([&]() -> std::string {
    ::alarm(10); // a save that blocks fails instead of holding up the suite
    if (::geteuid() != 0)
      return std::string(Skipped) + "making other users' files needs root";
    fs::path Target;
    if (std::string Missing = C.Prepare(Folder, Target); !Missing.empty())
      return std::string(Skipped) + Missing;
    const std::string Before = Identity(Target);
    const std::size_t Names = Entries(Target.parent_path());
    if (C.Saver != 0)
      if (std::string Missing = BecomeUser(C.Saver, C.SaverGroups); !Missing.empty())
        return std::string(Skipped) + Missing;
    TKestGrid Grid;
    Fill(Grid, {{"new"}});
    TFindings Found;
    Found.ExpectEqual(Raised([&] { Grid.SaveToFile(Target.string(), ";"); }),
                      C.Error ? WriteError(Target.string(), C.Error) : "", "raised");
    Found.ExpectEqual(Identity(Target), Before, "kind, owner, group and mode");
    Found.Expect(Entries(Target.parent_path()) == Names, "the folder's entries changed");
    if (C.Content)
      Found.ExpectEqual(ReadBytes(Target), C.Content, "the content");
    if (C.Check)
      C.Check(Found, Folder);
    return Found.Text();
  });
  if (Report.starts_with(Skipped))
    GTEST_SKIP() << Report;
  EXPECT_EQ(Report, "");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, GridLimitsSaveTarget,
    testing::Values(SaveTargetCase{"a file of its own, saved by its owner",
                                   Nobody,
                                   {},
                                   [](const fs::path& F, fs::path& T) {
                                     Own(F, Nobody, 0755);
                                     T = OldFile(F, "own.txt", Nobody, 0640);
                                     return "";
                                   },
                                   0,
                                   NewContent},
                    SaveTargetCase{"a read-only file, saved by its owner",
                                   Nobody,
                                   {},
                                   [](const fs::path& F, fs::path& T) {
                                     Own(F, Nobody, 0755);
                                     T = OldFile(F, "read-only.txt", Nobody, 0444);
                                     return "";
                                   },
                                   EACCES,
                                   OldContent},
                    SaveTargetCase{"another user's file, saved by root",
                                   0,
                                   {},
                                   [](const fs::path& F, fs::path& T) {
                                     T = OldFile(F, "theirs.txt", Nobody, 0644);
                                     return "";
                                   },
                                   0,
                                   NewContent},
                    SaveTargetCase{"another user's file, saved by a member of its group",
                                   Nobody,
                                   {OtherUser},
                                   [](const fs::path& F, fs::path& T) {
                                     Own(F, OtherUser, 0775);
                                     T = OldFile(F, "group.txt", OtherUser, 0664);
                                     return "";
                                   },
                                   0,
                                   NewContent},
                    SaveTargetCase{"a file with a second hard link",
                                   0,
                                   {},
                                   [](const fs::path& F, fs::path& T) {
                                     T = OldFile(F, "first.txt", 0, 0644);
                                     fs::create_hard_link(T, F / "second.txt");
                                     return "";
                                   },
                                   0,
                                   NewContent,
                                   [](TFindings& Found, const fs::path& F) {
                                     Found.ExpectEqual(ReadBytes(F / "second.txt"), "new\r\n",
                                                       "the second name");
                                   }},
                    SaveTargetCase{"a FIFO without a reader",
                                   0,
                                   {},
                                   [](const fs::path& F, fs::path& T) {
                                     T = F / "fifo";
                                     return ::mkfifo(T.c_str(), 0644) == 0 ? "" : "no FIFO";
                                   },
                                   ENXIO,
                                   nullptr},
                    SaveTargetCase{"a FIFO with a reader",
                                   0,
                                   {},
                                   [](const fs::path& F, fs::path& T) {
                                     T = F / "fifo";
                                     if (::mkfifo(T.c_str(), 0644) != 0)
                                       return "no FIFO";
                                     FifoReader = ::open(T.c_str(), O_RDONLY | O_NONBLOCK);
                                     return FifoReader < 0 ? "no reader" : "";
                                   },
                                   0,
                                   nullptr,
                                   [](TFindings& Found, const fs::path&) {
                                     char Got[64];
                                     const ssize_t Size = ::read(FifoReader, Got, sizeof Got);
                                     Found.ExpectEqual(
                                         std::string(Got, static_cast<std::size_t>(
                                                              std::max<ssize_t>(Size, 0))),
                                         "new\r\n", "what the reader got");
                                   }},
                    SaveTargetCase{"a socket",
                                   0,
                                   {},
                                   [](const fs::path& F, fs::path& T) {
                                     T = F / "socket";
                                     sockaddr_un Address{};
                                     Address.sun_family = AF_UNIX;
                                     if (T.string().size() >= sizeof Address.sun_path)
                                       return "the socket's name is too long";
                                     std::strcpy(Address.sun_path, T.c_str());
                                     const int Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                     return ::bind(Socket, reinterpret_cast<sockaddr*>(&Address),
                                                   sizeof Address) == 0
                                                ? ""
                                                : "no socket";
                                   },
                                   ENXIO,
                                   nullptr},
                    SaveTargetCase{"/dev/null, saved by root",
                                   0,
                                   {},
                                   [](const fs::path&, fs::path& T) {
                                     T = "/dev/null";
                                     return OwnDevNull();
                                   },
                                   0,
                                   nullptr},
                    SaveTargetCase{"/dev/null, saved by an unprivileged user",
                                   Nobody,
                                   {},
                                   [](const fs::path&, fs::path& T) {
                                     T = "/dev/null";
                                     return OwnDevNull();
                                   },
                                   0,
                                   nullptr},
                    SaveTargetCase{"a symbolic link to nothing",
                                   0,
                                   {},
                                   [](const fs::path& F, fs::path& T) {
                                     T = F / "link";
                                     fs::create_symlink("missing.txt", T);
                                     return "";
                                   },
                                   ENOENT,
                                   nullptr},
                    SaveTargetCase{"a loop of symbolic links",
                                   0,
                                   {},
                                   [](const fs::path& F, fs::path& T) {
                                     T = F / "one";
                                     fs::create_symlink("two", T);
                                     fs::create_symlink("one", F / "two");
                                     return "";
                                   },
                                   ELOOP,
                                   nullptr},
                    SaveTargetCase{"a writable file in a read-only folder",
                                   Nobody,
                                   {},
                                   [](const fs::path& F, fs::path& T) {
                                     T = OldFile(F, "writable.txt", Nobody, 0644);
                                     Own(F, Nobody, 0555);
                                     return "";
                                   },
                                   0,
                                   NewContent},
                    SaveTargetCase{"another user's world-writable file in a sticky folder",
                                   Nobody,
                                   {},
                                   [](const fs::path& F, fs::path& T) {
                                     T = OldFile(F, "shared.txt", OtherUser, 0666);
                                     Own(F, 0, 01777);
                                     return "";
                                   },
                                   0,
                                   NewContent}),
    CaseName());

// A file system of its own, small enough to fill: a tmpfs mounted in a
// mount namespace that a user namespace lets an unprivileged process make.
std::string MountSmallFileSystem(const fs::path& Folder) {
  const uid_t User = ::getuid();
  const gid_t Group = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    return std::string(Skipped) + "no user and mount namespace: " + std::strerror(errno);
  auto Put = [](const char* File, const std::string& Text) {
    int Fd = ::open(File, O_WRONLY);
    bool Done = Fd >= 0 && ::write(Fd, Text.data(), Text.size()) == ssize_t(Text.size());
    if (Fd >= 0)
      ::close(Fd);
    return Done;
  };
  if (!Put("/proc/self/setgroups", "deny") ||
      !Put("/proc/self/uid_map", "0 " + std::to_string(User) + " 1") ||
      !Put("/proc/self/gid_map", "0 " + std::to_string(Group) + " 1"))
    return std::string(Skipped) + "no identity map in the user namespace";
  if (::mount("kest", Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
    return std::string(Skipped) + "no tmpfs: " + std::strerror(errno);
  return {};
}

// Fills the file system that holds Folder to the last byte.
void FillUp(const fs::path& Folder) {
  int Fd = ::open((Folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
  const std::string Block(4096, 'f');
  while (::write(Fd, Block.data(), Block.size()) > 0) {
  }
  while (::write(Fd, Block.data(), 1) > 0) {
  }
  ::close(Fd);
}

struct TGridLimitsFullDiskCase : TNamedCase {
  std::size_t Size; // of the grid's one cell
  bool FullBefore;  // no room at all, or room for less than the grid
  bool Linked;
};

using GridLimitsFullDisk = WithCases<GridLimits, TGridLimitsFullDiskCase>;

// A file with a second name is written in place from a temporary copy:
// with room for the new content once but not twice, the copy into the file
// must not begin.
TEST_P(GridLimitsFullDisk, SavingOntoAFullDiskKeepsTheOldFile) {
  const TGridLimitsFullDiskCase& C = GetParam();
  const fs::path Disk = Dir / "disk";
  fs::create_directories(Disk);
  const std::string Report = InChild([&]() -> std::string {
    if (std::string Missing = MountSmallFileSystem(Disk); !Missing.empty())
      return Missing;
    const fs::path Folder = Disk / "data";
    fs::create_directories(Folder);
    const fs::path Old = Folder / "old.txt";
    WriteBytes(Old, "old content\r\n");
    if (C.Linked)
      fs::create_hard_link(Old, Folder / "other name.txt");
    TKestGrid Grid;
    Fill(Grid, {{std::string(C.Size, 'n')}});
    if (C.FullBefore)
      FillUp(Disk);
    TFindings Found;
    CheckFailedSave(Found, Old, Raised([&] { Grid.SaveToFile(Old.string(), ";"); }),
                    WriteError(Old.string(), ENOSPC), C.Linked ? 2 : 1);
    return Found.Text();
  });
  if (Report.starts_with(Skipped))
    GTEST_SKIP() << Report;
  EXPECT_EQ(Report, "");
  fs::remove_all(Disk);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, GridLimitsFullDisk,
    testing::Values(TGridLimitsFullDiskCase{"a grid larger than the disk", 400000, false, false},
                    TGridLimitsFullDiskCase{"a disk full before the save", 10, true, false},
                    TGridLimitsFullDiskCase{
                        "a file with a second hard link, room for the grid once", 150000, false,
                        true}),
    CaseName());

// --- memory ------------------------------------------------------------------------------------

std::string Row(int K) {
  return "r" + std::to_string(K) + "\t" + std::to_string((K * 7919L) % 1000003);
}

// A tab-separated file of numbered rows, Size bytes or a little more.
void WriteRows(const fs::path& Path, std::size_t Size) {
  std::ofstream Out(Path, std::ios::binary);
  std::string Chunk;
  std::size_t Written = 0;
  for (int K = 0; Written < Size; ++K) {
    Chunk += Row(K) + "\r\n";
    if (Chunk.size() < (1 << 20))
      continue;
    Out << Chunk;
    Written += Chunk.size();
    Chunk.clear();
  }
}

// Whether the grid holds the numbered rows 0 to RowCount - 1, each once.
bool EveryRowOnce(const TKestGrid& Grid) {
  std::vector<bool> Seen(static_cast<std::size_t>(Grid.RowCount()));
  for (int R = 0; R < Grid.RowCount(); ++R) {
    const std::string Text = Grid.Cells(0, R);
    const int K = Text.size() < 2 || Text[0] != 'r' ? -1 : std::stoi(Text.substr(1));
    if (K < 0 || K >= Grid.RowCount() || Seen[static_cast<std::size_t>(K)] ||
        Grid.Cells(0, R) + "\t" + Grid.Cells(1, R) != Row(K))
      return false;
    Seen[static_cast<std::size_t>(K)] = true;
  }
  return true;
}

// What a grid that ran out of memory while loading numbered rows must still
// do. Finding a text needs no memory to speak of. A sort under the same
// limit may run out of memory as well, and must then leave every row in
// the grid once; without the limit the grid sorts and saves.
void CheckStillWorks(TFindings& Found, TKestGrid& Grid, const fs::path& Saved) {
  const int Last = Grid.RowCount() - 1;
  const std::string Wanted = Grid.Cells(0, Last);
  Grid.SetUseFixed(hfYes);
  int Col = -1, Row = -1;
  Found.Expect(Grid.FindFirst(Wanted, true, Col, Row) && Col == 0 && Row == Last,
               "the last row is found");
  Grid.SetKeyType(soNumeric);
  Grid.SetKeyPos(2);
  Grid.SetSortDescending(true);
  const std::string Tight = Raised([&] { Grid.SortCompleteRows(0); });
  Found.Expect(Tight.empty() || Tight == OutOfMemory, "sorting under the limit: " + Tight);
  Found.Expect(EveryRowOnce(Grid), "every row is there once after sorting under the limit");

  LimitAddressSpace(RLIM_INFINITY);
  Found.ExpectEqual(Raised([&] { Grid.SortCompleteRows(0); }), "", "sorting");
  Found.ExpectEqual(Grid.Cells(0, 0), Wanted, "the sort's first row");
  Found.Expect(EveryRowOnce(Grid), "every row is there once after sorting");
  Found.ExpectEqual(Raised([&] { Grid.SaveToFile(Saved.string(), "\t"); }), "", "saving");
  std::ifstream In(Saved, std::ios::binary);
  std::string Line;
  std::getline(In, Line);
  Found.ExpectEqual(Line, Wanted + "\t" + Grid.Cells(1, 0) + "\t\t\t\r", "the saved first row");
}

TEST_F(GridLimits, LoadingMoreRowsThanMemoryHoldsRaisesOutOfMemory) {
  if (AddressSanitizer)
    GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  const std::size_t Limit = AddressSpace() + (48 << 20);
  const fs::path File = Dir / "rows.txt";
  WriteRows(File, Limit + (8 << 20));
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              TKestGrid Grid;
              LimitAddressSpace(Limit);
              Found.ExpectEqual(Raised([&] { Grid.LoadFromFile(File.string(), "\t"); }),
                                OutOfMemory, "loading");
              Found.Expect(Grid.RowCount() > 1, "rows were read before memory ran out");
              Found.Expect(Grid.ColCount() == 5, "ColCount is not adjusted");
              for (int K = 0; K < Grid.RowCount() && Found.Text().empty(); ++K)
                Found.ExpectEqual(Grid.Cells(0, K) + "\t" + Grid.Cells(1, K), Row(K),
                                  "row " + std::to_string(K));
              CheckStillWorks(Found, Grid, Dir / "saved.txt");
              return Found.Text();
            }),
            "");
}

// A line longer than the memory the process may take, after two short
// ones: a file of that size costs nothing as a hole of zero bytes.
TEST_F(GridLimits, LoadingALineLargerThanMemoryRaisesOutOfMemory) {
  if (AddressSanitizer)
    GTEST_SKIP() << "ASan's allocator ends the process where memory runs out";
  const std::size_t Limit = AddressSpace() + (48 << 20);
  const fs::path File = Dir / "line.txt";
  WriteBytes(File, Row(0) + "\r\n" + Row(1) + "\r\n");
  fs::resize_file(File, Limit + (8 << 20));
  EXPECT_EQ(InChild([&] {
              TFindings Found;
              TKestGrid Grid;
              Grid.SetFixedRows(0); // so that RowCount follows every row
              LimitAddressSpace(Limit);
              Found.ExpectEqual(Raised([&] { Grid.LoadFromFile(File.string(), "\t"); }),
                                OutOfMemory, "loading");
              Found.Expect(Grid.RowCount() == 2, "RowCount counts the rows read");
              Found.ExpectEqual(Grid.Cells(0, 1) + "\t" + Grid.Cells(1, 1), Row(1),
                                "the second row");
              CheckStillWorks(Found, Grid, Dir / "saved.txt");
              return Found.Text();
            }),
            "");
}

// --- counts at the edge of the int range ---------------------------------------------------

// Each operation fails on its counts before it asks for memory in
// proportion to them: run under a memory limit far below that, anything
// else would show as running out of memory.
struct TCountLimitCase : TNamedCase {
  int Rows, Cols;
  // Lines: a file of two lines to load or append.
  std::function<void(TKestGrid&, const fs::path& Lines)> Operation;
  std::string Error;
};

using GridLimitsCounts = WithCases<GridLimits, TCountLimitCase>;

TEST_P(GridLimitsCounts, BeyondWhatAnOperationCanHoldFailBeforeAllocating) {
  const TCountLimitCase& C = GetParam();
  const fs::path Saved = Dir / "saved.txt";
  const fs::path Lines = Dir / "lines.txt";
  WriteBytes(Lines, "x\r\ny\r\n");
  const std::size_t Limit = AddressSpace() + (256 << 20);
  EXPECT_EQ(InChild([&] {
              TKestGrid Grid;
              Grid.SetRowCount(C.Rows);
              Grid.SetColCount(C.Cols);
              if (!AddressSanitizer) // its shadow memory does not live with a limit
                LimitAddressSpace(Limit);
              TFindings Found;
              Found.ExpectEqual(Raised([&] { C.Operation(Grid, Lines); }), C.Error, "raised");
              Found.Expect(!fs::exists(Saved), "a file was saved");
              return Found.Text();
            }),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    Operations, GridLimitsCounts,
    testing::Values(
        TCountLimitCase{"SortAllRows, rows times columns beyond int", 65536, 65536,
                        [](TKestGrid& G, const fs::path&) { G.SortAllRows(); }, IntOverflow},
        TCountLimitCase{"SortAllCols, rows times columns beyond int", 65536, 65536,
                        [](TKestGrid& G, const fs::path&) { G.SortAllCols(); }, IntOverflow},
        TCountLimitCase{"SortAllRows, more cells than a list holds", 1 << 20, 256,
                        [](TKestGrid& G, const fs::path&) { G.SortAllRows(); }, RangeError},
        TCountLimitCase{"SortCompleteRows, INT_MAX rows", INT_MAX, 2,
                        [](TKestGrid& G, const fs::path&) { G.SortCompleteRows(0); }, RangeError},
        TCountLimitCase{"SortCompleteRows through a watched SortIndex", INT_MAX, 2,
                        [](TKestGrid& G, const fs::path&) {
                          G.SortIndex().SetOnAfterChange([](TObject*) {});
                          G.SortCompleteRows(0);
                        },
                        RangeError},
        TCountLimitCase{"SortCompleteColumns, INT_MAX columns", 2, INT_MAX,
                        [](TKestGrid& G, const fs::path&) { G.SortCompleteColumns(0); },
                        RangeError},
        TCountLimitCase{"SortCol, INT_MAX rows", INT_MAX, 2,
                        [](TKestGrid& G, const fs::path&) { G.SortCol(0); }, RangeError},
        TCountLimitCase{"SortRow, INT_MAX columns", 2, INT_MAX,
                        [](TKestGrid& G, const fs::path&) { G.SortRow(0); }, RangeError},
        TCountLimitCase{"assign, rows times columns beyond int", 2, 2,
                        [](TKestGrid& G, const fs::path&) {
                          TStringGrid Source;
                          Source.SetRowCount(65536);
                          Source.SetColCount(65536);
                          G.assign(Source);
                        },
                        IntOverflow},
        TCountLimitCase{"ReserveCells, rows times columns beyond int", 2, 2,
                        [](TKestGrid& G, const fs::path&) { G.ReserveCells(65536, 65536); },
                        IntOverflow},
        TCountLimitCase{"AppendRowsFromFile past INT_MAX rows", INT_MAX, 2,
                        [](TKestGrid& G, const fs::path& Lines) {
                          G.AppendRowsFromFile(Lines.string(), ";", 0);
                        },
                        IntOverflow},
        TCountLimitCase{"AddRow past INT_MAX rows", INT_MAX, 2,
                        [](TKestGrid& G, const fs::path&) { G.AddRow("a;b", ';'); }, IntOverflow},
        TCountLimitCase{"a cell written in a grid of INT_MAX columns", 2, INT_MAX,
                        [](TKestGrid& G, const fs::path&) { G.SetCells(1, 1, "x"); }, ""},
        TCountLimitCase{
            "a file loaded into a grid of INT_MAX columns", 2, INT_MAX,
            [](TKestGrid& G, const fs::path& Lines) { G.LoadFromFile(Lines.string(), ";"); }, ""}),
    CaseName());

} // namespace
} // namespace kest::test
