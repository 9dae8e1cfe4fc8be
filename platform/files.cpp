// Reading and saving files on POSIX systems.
//
//   --- errors     the read and write errors
//   --- handle     TFileHandle
//   --- reading    opening without waiting, devices refused, the look back
//   --- saving     choosing between replacing and writing in place, commit
#include <kest/platform/files.h>
#include <kest/platform/sysutils.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kest {

namespace {

// --- errors ------------------------------------------------------------------------------

[[noreturn]] void RaiseReadError(const std::string& FileName, int Error) {
  throw EInOutError("E/A-Fehler: Datei " + FileName + " kann nicht gelesen werden (" +
                    std::strerror(Error) + ")");
}

[[noreturn]] void RaiseWriteError(const std::string& FileName, int Error) {
  throw EInOutError("E/A-Fehler: Datei " + FileName + " kann nicht geschrieben werden (" +
                    std::strerror(Error) + ")");
}

bool IsDevice(mode_t Mode) {
  return S_ISCHR(Mode) || S_ISBLK(Mode);
}

// Clears O_NONBLOCK, which only served to open without waiting.
bool MakeBlocking(int Fd) {
  const int Flags = ::fcntl(Fd, F_GETFL);
  return Flags >= 0 && ::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK) == 0;
}

} // namespace

// --- handle ------------------------------------------------------------------------------

void TFileHandle::Reset(int Fd) {
  Close();
  FFd = Fd;
}

int TFileHandle::Close() {
  const int Result = FFd < 0 ? 0 : ::close(FFd);
  FFd = -1;
  return Result;
}

// --- reading -----------------------------------------------------------------------------

bool TInputFile::Open(const std::string& FileName) {
  FFileName = FileName;
  if (FileName.find('\0') != std::string::npos)
    return false;
  // A device is refused before it is opened: opening some has effects.
  struct stat Info;
  if (::stat(FileName.c_str(), &Info) == 0 && IsDevice(Info.st_mode))
    return false;
  FFd.Reset(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!FFd.IsOpen() || ::fstat(FFd.Get(), &Info) != 0 || S_ISDIR(Info.st_mode) ||
      IsDevice(Info.st_mode) || !MakeBlocking(FFd.Get())) {
    FFd.Close();
    return false;
  }
  FRewindable = S_ISREG(Info.st_mode);
  FSize = FRewindable ? static_cast<long long>(Info.st_size) : 0;
  if (FRewindable)
    ::posix_fadvise(FFd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

std::size_t TInputFile::Read(char* To, std::size_t Max) {
  if (FReplaying && FKeptPos < FKept.size()) {
    const std::size_t Count = std::min(Max, FKept.size() - FKeptPos);
    std::memcpy(To, FKept.data() + FKeptPos, Count);
    FKeptPos += Count;
    return Count;
  }
  const std::size_t Count = ReadFile(To, Max);
  if (!FRewindable && !FReplaying)
    FKept.append(To, Count);
  return Count;
}

void TInputFile::Rewind() {
  if (!FRewindable) {
    FReplaying = true;
    return;
  }
  if (::lseek(FFd.Get(), 0, SEEK_SET) < 0)
    RaiseReadError(FFileName, errno);
}

std::size_t TInputFile::ReadFile(char* To, std::size_t Max) {
  for (;;) {
    const ssize_t Got = ::read(FFd.Get(), To, Max);
    if (Got >= 0)
      return static_cast<std::size_t>(Got);
    if (errno != EINTR)
      RaiseReadError(FFileName, errno);
  }
}

// --- saving ------------------------------------------------------------------------------

namespace {

mode_t CurrentUmask() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(Line.c_str() + 6, nullptr, 8));
  mode_t Mask = ::umask(022);
  ::umask(Mask);
  return Mask;
}

// The temporary file's name: the target's and six random characters; a
// name too long for that is cut, so that any file that can be saved at all
// gets its temporary.
std::string TemporaryPattern(const std::string& Target) {
  constexpr std::size_t Suffix = 7; // ".XXXXXX"
  const std::size_t Slash = Target.rfind('/');
  const std::size_t NameStart = Slash == std::string::npos ? 0 : Slash + 1;
  const std::size_t NameLength = std::min(Target.size() - NameStart, NAME_MAX - Suffix);
  return Target.substr(0, NameStart + NameLength) + ".XXXXXX";
}

std::string DirectoryOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos)
    return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// A rename is durable only once its folder is; a failure here loses
// nothing that was there before, so it is not reported.
void SyncDirectory(const std::string& Directory) {
  const int Fd = ::open(Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0)
    return;
  ::fsync(Fd);
  ::close(Fd);
}

// Whether the temporary file Fd now has exactly the owner, group and mode
// of the file it is to replace. Changing the owner clears the set-id bits,
// so the mode comes second; the kernel may still drop the set-group-id bit
// for a group the saver is not in, hence the look at the result.
bool TakeIdentity(int Fd, const struct stat& Target) {
  struct stat Made;
  return ::fchown(Fd, Target.st_uid, Target.st_gid) == 0 &&
         ::fchmod(Fd, Target.st_mode & 07777) == 0 && ::fstat(Fd, &Made) == 0 &&
         Made.st_uid == Target.st_uid && Made.st_gid == Target.st_gid &&
         (Made.st_mode & 07777) == (Target.st_mode & 07777);
}

// A reader of a FIFO that goes away must fail the write, not end the
// program: SIGPIPE is held back while writing and a signal raised by the
// write is taken away again.
class TSigPipeHeld {
public:
  TSigPipeHeld() {
    sigemptyset(&FPipe);
    sigaddset(&FPipe, SIGPIPE);
    sigset_t Pending;
    FWasPending = ::sigpending(&Pending) == 0 && sigismember(&Pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &FPipe, &FOld);
  }
  ~TSigPipeHeld() {
    sigset_t Pending;
    if (!FWasPending && ::sigpending(&Pending) == 0 && sigismember(&Pending, SIGPIPE) == 1) {
      const timespec Now{};
      ::sigtimedwait(&FPipe, nullptr, &Now);
    }
    ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }
  TSigPipeHeld(const TSigPipeHeld&) = delete;
  TSigPipeHeld& operator=(const TSigPipeHeld&) = delete;

private:
  sigset_t FPipe;
  sigset_t FOld;
  bool FWasPending;
};

} // namespace

TSafeFileWriter::TSafeFileWriter(const std::string& FileName) : FFileName(FileName) {
  if (FileName.empty() || FileName.find('\0') != std::string::npos)
    Raise(ENOENT);
  // The file a save really writes is the target of a symbolic link, so
  // that the link survives; a link to nothing is an error, as saving
  // would otherwise make a file somewhere the user never named.
  struct stat Link;
  if (::lstat(FileName.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> Real(::realpath(FileName.c_str(), nullptr),
                                                     &std::free);
    if (!Real)
      Raise(errno);
    FTarget = Real.get();
  } else {
    FTarget = FileName;
  }
  // A constructor that fails runs no destructor.
  try {
    Prepare(FTarget);
  } catch (...) {
    RemoveTemporary();
    throw;
  }
}

TSafeFileWriter::~TSafeFileWriter() {
  RemoveTemporary();
}

void TSafeFileWriter::RemoveTemporary() {
  if (!FTemporary.empty())
    ::unlink(FTemporary.c_str());
  FTemporary.clear();
}

// Replacing by rename is chosen only where it is indistinguishable from an
// overwrite: a regular file with one name, writable by the saver, whose
// owner, group and mode the new file can carry. Everything else is
// written in place.
void TSafeFileWriter::Prepare(const std::string& Target) {
  struct stat Info;
  const bool Exists = ::stat(Target.c_str(), &Info) == 0;
  if (!Exists && errno != ENOENT)
    Raise(errno);
  if (Exists && S_ISDIR(Info.st_mode))
    Raise(EISDIR);
  if (Exists && ::faccessat(AT_FDCWD, Target.c_str(), W_OK, AT_EACCESS) != 0)
    Raise(errno);
  FRegular = !Exists || S_ISREG(Info.st_mode);
  if (!FRegular) {
    OpenInPlace(Target, false);
    FWay = wDirect;
    return;
  }
  std::string Temporary = TemporaryPattern(Target);
  FTempFd.Reset(::mkostemp(Temporary.data(), O_CLOEXEC));
  if (!FTempFd.IsOpen()) {
    // A folder that takes no new name still lets an existing file be written.
    if (!Exists || (errno != EACCES && errno != EPERM))
      Raise(errno);
    OpenInPlace(Target, true);
    FWay = wDirect;
    return;
  }
  FTemporary = Temporary;
  if (!Exists) {
    ::fchmod(FTempFd.Get(), 0666 & ~CurrentUmask());
    FWay = wReplace;
    return;
  }
  if (Info.st_nlink == 1 && TakeIdentity(FTempFd.Get(), Info)) {
    FWay = wReplace;
    return;
  }
  OpenInPlace(Target, true);
  FWay = wStaged;
}

// Opened without O_CREAT, so a file that went away is not made anew, and
// without truncating, so nothing is lost before there is content to put in
// its place. O_NONBLOCK lets a FIFO without a reader fail at once (ENXIO)
// instead of waiting; writes then wait for the reader as usual.
void TSafeFileWriter::OpenInPlace(const std::string& Target, bool Regular) {
  FTargetFd.Reset(
      ::open(Target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!FTargetFd.IsOpen() || !MakeBlocking(FTargetFd.Get()))
    Raise(errno);
  struct stat Info;
  if (::fstat(FTargetFd.Get(), &Info) != 0)
    Raise(errno);
  if (S_ISREG(Info.st_mode) != Regular) // it changed since it was looked at
    Raise(EAGAIN);
}

void TSafeFileWriter::Write(const char* Data, std::size_t Size) {
  WriteTo(FWay == wDirect ? FTargetFd.Get() : FTempFd.Get(), Data, Size);
  FWritten += static_cast<long long>(Size);
}

void TSafeFileWriter::WriteTo(int Fd, const char* Data, std::size_t Size) {
  std::optional<TSigPipeHeld> Held;
  if (!FRegular)
    Held.emplace();
  while (Size > 0) {
    const ssize_t Done = ::write(Fd, Data, Size);
    if (Done < 0 && errno == EINTR)
      continue;
    if (Done <= 0)
      Raise(Done < 0 ? errno : EIO);
    Data += Done;
    Size -= static_cast<std::size_t>(Done);
  }
}

void TSafeFileWriter::Commit() {
  switch (FWay) {
  case wReplace:
    CommitReplace();
    break;
  case wStaged:
    CommitStaged();
    break;
  case wDirect:
    CommitDirect();
    break;
  }
}

void TSafeFileWriter::CommitReplace() {
  if (::fsync(FTempFd.Get()) != 0 || FTempFd.Close() != 0)
    Raise(errno);
  if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0)
    Raise(errno);
  FTemporary.clear();
  SyncDirectory(DirectoryOf(FTarget));
}

// The content is complete in the temporary file. Before the target is
// touched, it must be known to fit: within the file-size limit and with its
// blocks reserved, so that neither a full disk nor the limit can stop the
// copy half-way.
void TSafeFileWriter::CommitStaged() {
  rlimit Limit{};
  if (::getrlimit(RLIMIT_FSIZE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(FWritten) > Limit.rlim_cur)
    Raise(EFBIG);
  if (FWritten > 0 && ::fallocate(FTargetFd.Get(), FALLOC_FL_KEEP_SIZE, 0, FWritten) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    const int Error = errno;
    // What the failed reservation got past the file's end goes back.
    struct stat Info;
    if (::fstat(FTargetFd.Get(), &Info) == 0)
      ::ftruncate(FTargetFd.Get(), Info.st_size);
    Raise(Error);
  }
  if (::lseek(FTempFd.Get(), 0, SEEK_SET) != 0)
    Raise(errno);
  std::vector<char> Block(std::size_t{1} << 20);
  for (;;) {
    const ssize_t Got = ::read(FTempFd.Get(), Block.data(), Block.size());
    if (Got < 0 && errno == EINTR)
      continue;
    if (Got < 0)
      Raise(errno);
    if (Got == 0)
      break;
    WriteTo(FTargetFd.Get(), Block.data(), static_cast<std::size_t>(Got));
  }
  CommitDirect();
  FTempFd.Close();
  RemoveTemporary();
}

// A regular file written in place ends where the new content ends; a FIFO
// or device has nothing to cut and nothing to make durable.
void TSafeFileWriter::CommitDirect() {
  if (FRegular && (::ftruncate(FTargetFd.Get(), FWritten) != 0 || ::fsync(FTargetFd.Get()) != 0))
    Raise(errno);
  if (FTargetFd.Close() != 0)
    Raise(errno);
}

void TSafeFileWriter::Raise(int Error) const {
  RaiseWriteError(FFileName, Error);
}

} // namespace kest
