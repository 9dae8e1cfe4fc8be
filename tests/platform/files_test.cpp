// The file layer: which names open for reading and how a FIFO reads, the
// look back at the first bytes, and what the safe file writer leaves when
// it is given up or its content is shorter than the old.
//
// Sections:
//   reading
//   saving
#include <kest/platform/files.h>
#include <kest/platform/sysutils.h>
#include "tests/grid/gridfiles.h"
#include "tests/support/childprocess.h"
#include "tests/support/errors.h"
#include "tests/support/params.h"
#include "tests/support/tempfolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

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

} // namespace
} // namespace kest::test
