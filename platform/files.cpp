// Reading and saving files on POSIX systems.
//
//   --- errors     the read and write errors
//   --- stamps     what a file was when it was read or written
//   --- handle     TFileHandle
//   --- reading    opening without waiting, devices refused, the look back
//   --- saving     the path walked, choosing between replacing and writing
//                  in place, the copy of the old content, commit
//
// The files a save makes beside its target are named and made in
// savefiles.cpp; what a file is beyond its content is carried over in
// fileidentity.cpp.
#include <kest/platform/files.h>
#include <kest/platform/sysutils.h>
#include "platform/fileidentity.h"
#include "platform/savefiles.h"
#include "platform/savepoints.h"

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
#include <deque>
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

// --- stamps ------------------------------------------------------------------------------

namespace {

TFileStamp StampOf(const struct stat& Info) {
  TFileStamp Stamp;
  Stamp.Known = true;
  Stamp.Device = Info.st_dev;
  Stamp.Inode = Info.st_ino;
  Stamp.Size = Info.st_size;
  Stamp.ModifiedSeconds = Info.st_mtim.tv_sec;
  Stamp.ModifiedNanoseconds = Info.st_mtim.tv_nsec;
  Stamp.ChangedSeconds = Info.st_ctim.tv_sec;
  Stamp.ChangedNanoseconds = Info.st_ctim.tv_nsec;
  return Stamp;
}

TFileStamp StampOf(int Fd) {
  struct stat Info;
  return ::fstat(Fd, &Info) == 0 ? StampOf(Info) : TFileStamp{};
}

} // namespace

TFileStamp FileStampOf(const std::string& FileName) {
  struct stat Info;
  return ::stat(FileName.c_str(), &Info) == 0 ? StampOf(Info) : TFileStamp{};
}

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
  FStamp = StampOf(Info);
  FLeftBackup.clear();
  if (FRewindable) {
    ::posix_fadvise(FFd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    FindLeftBackup();
  }
  return true;
}

// The copy lies beside the file a save writes: the target of a link.
void TInputFile::FindLeftBackup() {
  std::string Target = FFileName;
  struct stat Link;
  if (::lstat(FFileName.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> Real(::realpath(FFileName.c_str(), nullptr),
                                                     &std::free);
    if (Real)
      Target = Real.get();
  }
  FLeftBackup = LeftBackupOf(Target, FStamp);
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

[[noreturn]] void RaiseWriteReason(const std::string& FileName, const std::string& Reason) {
  throw EInOutError("E/A-Fehler: Datei " + FileName + " kann nicht geschrieben werden (" + Reason +
                    ")");
}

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

// A rename is durable only once its folder is; a failure here loses
// nothing that was there before, so it is not reported.
void SyncDirectory(const std::string& Directory) {
  const int Fd = ::open(Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0)
    return;
  ::fsync(Fd);
  ::close(Fd);
}

// The whole of Data to Fd; 0 or the error.
int WriteAll(int Fd, const char* Data, std::size_t Size) {
  while (Size > 0) {
    const ssize_t Done = ::write(Fd, Data, Size);
    if (Done < 0 && errno == EINTR)
      continue;
    if (Done <= 0)
      return Done < 0 ? errno : EIO;
    Data += Done;
    Size -= static_cast<std::size_t>(Done);
  }
  return 0;
}

// What is left of From from its offset on, to To at its offset; 0 or the
// error. EachBlock hears of every block written.
int CopyRest(int From, int To, void (*EachBlock)() = nullptr) {
  std::vector<char> Block(std::size_t{1} << 20);
  for (;;) {
    const ssize_t Got = ::read(From, Block.data(), Block.size());
    if (Got < 0 && errno == EINTR)
      continue;
    if (Got < 0)
      return errno;
    if (Got == 0)
      return 0;
    if (const int Error = WriteAll(To, Block.data(), static_cast<std::size_t>(Got)))
      return Error;
    if (EachBlock)
      EachBlock();
  }
}

// A reader of a FIFO that goes away, or a file-size limit, must fail the
// write, not end the program: SIGPIPE and SIGXFSZ are held back while
// writing, and a signal raised by the write is taken away again.
class TWriteSignalsHeld {
public:
  TWriteSignalsHeld() {
    sigemptyset(&FHeld);
    sigset_t Pending;
    sigemptyset(&Pending);
    ::sigpending(&Pending);
    for (const int Signal : {SIGPIPE, SIGXFSZ})
      if (sigismember(&Pending, Signal) != 1)
        sigaddset(&FHeld, Signal);
    ::pthread_sigmask(SIG_BLOCK, &FHeld, &FOld);
  }
  ~TWriteSignalsHeld() {
    const timespec Now{};
    while (::sigtimedwait(&FHeld, nullptr, &Now) > 0) {
    }
    ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }
  TWriteSignalsHeld(const TWriteSignalsHeld&) = delete;
  TWriteSignalsHeld& operator=(const TWriteSignalsHeld&) = delete;

private:
  sigset_t FHeld; // those not pending before
  sigset_t FOld;
};

// A link is followed where the kernel's protection of links in sticky
// folders that everyone may write to would follow it: a link of the saver
// or of the folder's owner. Any other could lead root's save anywhere.
bool MayFollow(const std::string& Folder, const struct stat& Link) {
  struct stat Info;
  if (::stat(Folder.empty() ? "." : Folder.c_str(), &Info) != 0)
    return false;
  const bool Shared = (Info.st_mode & S_ISVTX) && (Info.st_mode & S_IWOTH);
  return !Shared || Link.st_uid == Info.st_uid || Link.st_uid == ::geteuid();
}

std::deque<std::string> PartsOf(const std::string& Path) {
  std::deque<std::string> Parts;
  for (std::size_t At = 0; At < Path.size();) {
    const std::size_t End = std::min(Path.find('/', At), Path.size());
    if (End > At && Path.compare(At, End - At, ".") != 0)
      Parts.push_back(Path.substr(At, End - At));
    At = End + 1;
  }
  return Parts;
}

// Done without its last part: the folder that ".." names.
void GoUp(std::string& Done) {
  if (Done.empty() || (Done.size() >= 3 && Done.compare(Done.size() - 3, 3, "../") == 0)) {
    Done += "../";
    return;
  }
  if (Done == "/")
    return;
  const std::size_t Slash = Done.rfind('/', Done.size() - 2);
  Done.erase(Slash == std::string::npos ? 0 : Slash + 1);
}

} // namespace

TSafeFileWriter::TSafeFileWriter(const std::string& FileName) : FFileName(FileName) {
  if (FileName.empty() || FileName.find('\0') != std::string::npos)
    Raise(ENOENT);
  FTarget = FileWritten(FileName);
  // A constructor that fails runs no destructor.
  try {
    Prepare(FTarget);
  } catch (...) {
    RemoveTemporary();
    throw;
  }
}

// The file a save really writes is the target of a symbolic link, so that
// the link survives; a link to nothing is an error, as saving would
// otherwise make a file somewhere the user never named. The path is walked
// part by part, each link checked where it is met.
std::string TSafeFileWriter::FileWritten(const std::string& FileName) const {
  std::deque<std::string> Rest = PartsOf(FileName);
  std::string Done = FileName[0] == '/' ? "/" : "";
  bool LastFromLink = false;
  for (int Links = 0; !Rest.empty();) {
    const std::string Part = Rest.front();
    Rest.pop_front();
    if (Part == "..") {
      GoUp(Done);
      continue;
    }
    const std::string Path = Done + Part;
    struct stat Info;
    if (::lstat(Path.c_str(), &Info) != 0) {
      if (errno != ENOENT || (Rest.empty() && LastFromLink))
        Raise(errno);
      std::string Missing = Path; // a new file, or one in a missing folder that fails later
      for (const std::string& Later : Rest)
        Missing += "/" + Later;
      return Missing;
    }
    if (!S_ISLNK(Info.st_mode)) {
      Done = Path + "/";
      if (Rest.empty())
        return Path;
      continue;
    }
    if (++Links > 40)
      Raise(ELOOP);
    if (!MayFollow(Done, Info))
      RaiseBecause("symbolischer Verweis eines anderen Benutzers in einem Ordner, in dem jeder "
                   "Dateien anlegen darf");
    std::string Text(PATH_MAX, '\0');
    const ssize_t Size = ::readlink(Path.c_str(), Text.data(), Text.size());
    if (Size < 0)
      Raise(errno);
    Text.resize(static_cast<std::size_t>(Size));
    LastFromLink = LastFromLink || Rest.empty();
    std::deque<std::string> Parts = PartsOf(Text);
    Rest.insert(Rest.begin(), Parts.begin(), Parts.end());
    if (!Text.empty() && Text[0] == '/')
      Done = "/";
  }
  return Done.size() > 1 ? Done.substr(0, Done.size() - 1) : Done;
}

// A save given up half-way in place puts the old content back.
TSafeFileWriter::~TSafeFileWriter() {
  RemoveTemporary();
  if (!FBackup.empty())
    Restore();
}

void TSafeFileWriter::RemoveTemporary() {
  if (!FTemporary.empty())
    ::unlink(FTemporary.c_str());
  FTemporary.clear();
}

// Replacing by rename is chosen only where it is indistinguishable from an
// overwrite: a regular file with one name, writable by the saver, whose
// owner, group, mode, attributes and flags the new file can carry.
// Everything else is written in place.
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
  if (const std::string Left = Exists ? LeftBackupOf(Target, StampOf(Info)) : ""; !Left.empty())
    RaiseBecause("die Sicherungskopie " + Left +
                 " eines abgebrochenen Speicherns liegt noch vor; bitte mit der Datei "
                 "vergleichen und entfernen");
  RemoveLeftTemporaries(Target, Exists ? Info.st_uid : ::geteuid());
  if (!OpenTemporary(Target)) {
    // A folder that takes no new name still lets an existing file be
    // written, in place as the content comes, behind its copy.
    if (!Exists || (errno != EACCES && errno != EPERM))
      Raise(errno);
    OpenInPlace(Target, true);
    MakeBackup();
    FWay = wDirect;
    return;
  }
  if (!Exists) {
    ::fchmod(FTempFd.Get(), 0666 & ~CurrentUmask());
    FWay = wReplace;
    return;
  }
  if (Info.st_nlink == 1 && TakeWhatTheFileIs(FTempFd.Get(), Target, Info)) {
    FWay = wReplace;
    return;
  }
  OpenInPlace(Target, true);
  FWay = wStaged;
}

bool TSafeFileWriter::OpenTemporary(const std::string& Target) {
  const int Error =
      OpenTemporaryIn(DirectoryOf(Target), TemporaryPrefix(Target), FTempFd, FTemporary);
  errno = Error;
  return Error == 0;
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
  const TWriteSignalsHeld Held;
  const int Error = WriteAll(Fd, Data, Size);
  if (Error != 0 && Fd == FTargetFd.Get() && !FBackup.empty())
    RestoreAndRaise(Error);
  if (Error != 0)
    Raise(Error);
}

void TSafeFileWriter::Commit() {
  const TWriteSignalsHeld Held;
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
  if (::fsync(FTempFd.Get()) != 0)
    Raise(errno);
  NameTemporary();
  savepoints::Reach("named");
  if (::rename(FTemporary.c_str(), FTarget.c_str()) != 0)
    Raise(errno);
  FTemporary.clear();
  FStamp = StampOf(FTempFd.Get()); // the rename changed the change time
  if (FTempFd.Close() != 0)
    Raise(errno);
  SyncDirectory(DirectoryOf(FTarget));
}

// An unnamed temporary file gets its name only now, for the rename; it
// stays locked until it is the target.
void TSafeFileWriter::NameTemporary() {
  if (!FTemporary.empty())
    return;
  const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned Seed = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::time(nullptr));
  for (int Try = 0; Try < 100; ++Try) {
    std::string Name = TemporaryPrefix(FTarget);
    for (std::size_t K = 0; K < TemporaryRandom; ++K)
      Name += Letters[::rand_r(&Seed) % (sizeof Letters - 1)];
    const int Error = LinkUnnamed(FTempFd.Get(), Name);
    if (Error == 0) {
      FTemporary = Name;
      return;
    }
    if (Error != EEXIST)
      Raise(Error);
  }
  Raise(EEXIST);
}

// The content is complete in the temporary file. Before the target is
// touched, it must be known to fit within the file-size limit, and the old
// content must be safe in its copy; the blocks are reserved where the file
// system can, so that a full disk rarely stops the copy half-way, and
// where it still does, the old content goes back.
void TSafeFileWriter::CommitStaged() {
  rlimit Limit{};
  if (::getrlimit(RLIMIT_FSIZE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(FWritten) > Limit.rlim_cur)
    Raise(EFBIG);
  MakeBackup();
  if (FWritten > 0 && ::fallocate(FTargetFd.Get(), FALLOC_FL_KEEP_SIZE, 0, FWritten) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS)
    RestoreAndRaise(errno); // what the reservation got past the file's end goes
  if (::lseek(FTempFd.Get(), 0, SEEK_SET) != 0)
    RestoreAndRaise(errno);
  if (const int Error =
          CopyRest(FTempFd.Get(), FTargetFd.Get(), [] { savepoints::Reach("copied a block"); }))
    RestoreAndRaise(Error);
  CommitInPlace();
  FTempFd.Close();
  RemoveTemporary();
}

// A complete and durable copy of the old content beside the file, for the
// owner of the file to read. Where it cannot be made, nothing of the file
// has changed.
void TSafeFileWriter::MakeBackup() {
  const TWriteSignalsHeld Held; // also when it is made before the first Write
  const TFileHandle Old(::open(FTarget.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat Info;
  if (!Old.IsOpen() || ::fstat(Old.Get(), &Info) != 0)
    RaiseNoBackup(BackupOf(FTarget), errno);
  std::string Backup = BackupOf(FTarget);
  TFileHandle Copy;
  std::string Named;
  int Error = OpenTemporaryIn(DirectoryOf(Backup), TemporaryPrefix(FTarget), Copy, Named);
  if (Error == EACCES || Error == EPERM) {
    const std::string Beside = Backup;
    if (!MakeSaversBackupFolder())
      RaiseNoBackup(Beside, Error);
    Backup = SaversBackupOf(Info.st_dev, Info.st_ino);
    Error = OpenTemporaryIn(DirectoryOf(Backup), TemporaryPrefix(Backup), Copy, Named);
  }
  if (Error == 0) {
    // The file's owner may read it; where it cannot be given away, it is
    // the saver's own.
    if (::fchown(Copy.Get(), Info.st_uid, Info.st_gid) != 0)
      ::fchmod(Copy.Get(), 0600);
    Error = CopyRest(Old.Get(), Copy.Get(), [] { savepoints::Reach("copied a block of the old"); });
  }
  if (Error == 0 && ::fsync(Copy.Get()) != 0)
    Error = errno;
  // Only a complete copy gets the name that tells of it.
  if (Error == 0 && Named.empty())
    Error = LinkUnnamed(Copy.Get(), Backup);
  if (Error == 0 && !Named.empty() && ::link(Named.c_str(), Backup.c_str()) != 0)
    Error = errno;
  if (!Named.empty())
    ::unlink(Named.c_str());
  if (Error != 0)
    RaiseNoBackup(Backup, Error);
  FBackup = Backup;
  SyncDirectory(DirectoryOf(FBackup));
  savepoints::Reach("backup written");
}

void TSafeFileWriter::RaiseNoBackup(const std::string& Backup, int Error) const {
  RaiseBecause("keine Sicherungskopie möglich: " + Backup + ": " + std::strerror(Error));
}

// The new content is all in the file: it ends where the content ends and
// is durable before its copy of the old content goes.
void TSafeFileWriter::CommitInPlace() {
  savepoints::Reach("truncating");
  if (::ftruncate(FTargetFd.Get(), FWritten) != 0 || ::fsync(FTargetFd.Get()) != 0)
    RestoreAndRaise(errno);
  FStamp = StampOf(FTargetFd.Get());
  if (FTargetFd.Close() != 0)
    RestoreAndRaise(errno);
  savepoints::Reach("synced");
  RemoveBackup();
}

// Writing in place failed: the old content goes back from its copy, over
// the blocks it had, so that a full disk does not stop it. Only where that
// fails too does the copy stay, and the error says where it is.
void TSafeFileWriter::RestoreAndRaise(int Error) {
  FTargetFd.Close(); // nothing more goes in without its copy
  const std::string Backup = FBackup;
  if (!Restore())
    RaiseBecause(std::string(std::strerror(Error)) + "; der alte Inhalt liegt in " + Backup);
  Raise(Error);
}

bool TSafeFileWriter::Restore() {
  const TWriteSignalsHeld Held;
  TFileHandle Copy(::open(FBackup.c_str(), O_RDONLY | O_CLOEXEC));
  TFileHandle Target(::open(FTarget.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat Info;
  const bool Restored = Copy.IsOpen() && Target.IsOpen() && ::fstat(Copy.Get(), &Info) == 0 &&
                        CopyRest(Copy.Get(), Target.Get()) == 0 &&
                        ::ftruncate(Target.Get(), Info.st_size) == 0 &&
                        ::fsync(Target.Get()) == 0 && Target.Close() == 0;
  if (Restored)
    RemoveBackup();
  FBackup.clear();
  return Restored;
}

void TSafeFileWriter::RemoveBackup() {
  ::unlink(FBackup.c_str());
  SyncDirectory(DirectoryOf(FBackup));
  FBackup.clear();
}

// A FIFO or device has nothing to cut and nothing to make durable.
void TSafeFileWriter::CommitDirect() {
  if (FRegular) {
    CommitInPlace();
    return;
  }
  if (FTargetFd.Close() != 0)
    Raise(errno);
}

void TSafeFileWriter::Raise(int Error) const {
  RaiseWriteError(FFileName, Error);
}

void TSafeFileWriter::RaiseBecause(const std::string& Reason) const {
  RaiseWriteReason(FFileName, Reason);
}

} // namespace kest
