// Reading and saving files on POSIX systems.
//
//   --- errors     the read and write errors
//   --- handle     TFileHandle
//   --- stamps     what a file was when it was read or written
//   --- names      the temporary files and the copy of the old content
//   --- reading    opening without waiting, devices refused, the look back
//   --- saving     the path walked, choosing between replacing and writing
//                  in place, what a file is carried over, the copy of the
//                  old content, commit
#include <kest/platform/files.h>
#include <kest/platform/sysutils.h>
#include "platform/savepoints.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// --- names -------------------------------------------------------------------------------

namespace {

// The files a save makes beside its target are hidden and marked as ours,
// so that no user's file is ever taken for one: ".NAME~kest.XXXXXX" for a
// temporary file, ".NAME~kest-backup" for the copy of the old content. A
// name too long for that is cut, so that any file that can be saved at all
// gets them.
constexpr const char* TemporaryMark = "~kest.";
constexpr std::size_t TemporaryRandom = 6;
constexpr const char* BackupMark = "~kest-backup";

std::string HiddenBeside(const std::string& Target, const std::string& Mark, std::size_t Extra) {
  const std::size_t Slash = Target.rfind('/');
  const std::size_t NameStart = Slash == std::string::npos ? 0 : Slash + 1;
  const std::size_t Room = NAME_MAX - 1 - Mark.size() - Extra;
  const std::size_t NameLength = std::min(Target.size() - NameStart, Room);
  return Target.substr(0, NameStart) + "." + Target.substr(NameStart, NameLength) + Mark;
}

// The temporary file's name without its random part.
std::string TemporaryPrefix(const std::string& Target) {
  return HiddenBeside(Target, TemporaryMark, TemporaryRandom);
}

// Named from the root, as the messages that tell of it say where it is.
std::string BackupOf(const std::string& Target) {
  const std::string Backup = HiddenBeside(Target, BackupMark, 0);
  if (Backup[0] == '/')
    return Backup;
  std::unique_ptr<char, decltype(&std::free)> Current(::getcwd(nullptr, 0), &std::free);
  return Current ? std::string(Current.get()) + "/" + Backup : Backup;
}

// Where a file's folder takes no new name, the copy goes to a folder of
// the saver's own that outlives a restart, named by the file's device and
// inode, so that a load of the file finds it.
std::string SaversBackupFolder() {
  return "/var/tmp/kest-backups-" + std::to_string(::geteuid());
}

std::string SaversBackupOf(unsigned long long Device, unsigned long long Inode) {
  return SaversBackupFolder() + "/" + std::to_string(Device) + "-" + std::to_string(Inode) +
         BackupMark;
}

// The saver's folder, made when missing; false when what has its name is
// not a folder that only the saver may use.
bool MakeSaversBackupFolder() {
  const std::string Folder = SaversBackupFolder();
  if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  struct stat Info;
  if (::lstat(Folder.c_str(), &Info) != 0)
    return false;
  if (!S_ISDIR(Info.st_mode) || Info.st_uid != ::geteuid() || (Info.st_mode & 077) != 0) {
    errno = EPERM;
    return false;
  }
  return true;
}

std::string DirectoryOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos)
    return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

std::string NameOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

bool Exists(const std::string& Path) {
  struct stat Info;
  return ::lstat(Path.c_str(), &Info) == 0;
}

// The copy an interrupted save left of Target, whose stamp is Stamp: beside
// it or in the saver's folder; "" when there is none.
std::string LeftBackupOf(const std::string& Target, const TFileStamp& Stamp) {
  if (Exists(BackupOf(Target)))
    return BackupOf(Target);
  if (Stamp.Known && Exists(SaversBackupOf(Stamp.Device, Stamp.Inode)))
    return SaversBackupOf(Stamp.Device, Stamp.Inode);
  return "";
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

// An OFD lock on a save's own temporary file, held as long as the file is
// open: what tells a later save that the file is not left over.
bool LockWhole(int Fd, short Type) {
  struct flock Lock {};
  Lock.l_type = Type;
  Lock.l_whence = SEEK_SET;
  return ::fcntl(Fd, F_OFD_SETLK, &Lock) == 0;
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

// The names of the extended attributes of From, or nullopt when they
// cannot be read.
std::optional<std::vector<std::string>> AttributeNames(int From) {
  for (;;) {
    const ssize_t Size = ::flistxattr(From, nullptr, 0);
    if (Size < 0)
      return errno == ENOTSUP ? std::optional(std::vector<std::string>()) : std::nullopt;
    std::string List(static_cast<std::size_t>(Size), '\0');
    const ssize_t Got = ::flistxattr(From, List.data(), List.size());
    if (Got < 0 && errno == ERANGE)
      continue; // grew in between
    if (Got < 0)
      return std::nullopt;
    std::vector<std::string> Names;
    for (std::size_t At = 0; At < static_cast<std::size_t>(Got);) {
      Names.emplace_back(List.c_str() + At);
      At += Names.back().size() + 1;
    }
    return Names;
  }
}

bool CopyAttribute(int From, int To, const std::string& Name) {
  for (;;) {
    const ssize_t Size = ::fgetxattr(From, Name.c_str(), nullptr, 0);
    if (Size < 0)
      return false;
    std::string Value(static_cast<std::size_t>(Size), '\0');
    const ssize_t Got = ::fgetxattr(From, Name.c_str(), Value.data(), Value.size());
    if (Got < 0 && errno == ERANGE)
      continue;
    return Got >= 0 &&
           ::fsetxattr(To, Name.c_str(), Value.data(), static_cast<std::size_t>(Got), 0) == 0;
  }
}

// Whether the attribute flags of From could be given to To: none that
// ties the file to its place (immutable, append-only) and all others set.
bool TakeFlags(int From, int To) {
  int Old = 0;
  if (::ioctl(From, FS_IOC_GETFLAGS, &Old) != 0)
    return errno == ENOTTY || errno == ENOTSUP || errno == EINVAL;
  if (Old & (FS_IMMUTABLE_FL | FS_APPEND_FL))
    return false;
  int New = 0;
  if (::ioctl(To, FS_IOC_GETFLAGS, &New) != 0)
    return false;
  if ((Old & ~New) == 0)
    return true;
  int Wanted = New | Old;
  return ::ioctl(To, FS_IOC_SETFLAGS, &Wanted) == 0 && ::ioctl(To, FS_IOC_GETFLAGS, &New) == 0 &&
         (Old & ~New) == 0;
}

// Whether the new file Fd now is what the target is beyond its content.
// What it took from its folder (a default access list) goes first; then
// owner, group and mode; then the target's extended attributes (the access
// list among them, which sets the group's bits from its mask: so the mode
// is looked at again); then the attribute flags.
bool TakeWhatTheFileIs(int Fd, const std::string& Target, const struct stat& Info) {
  TFileHandle Old(::open(Target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!Old.IsOpen())
    return false;
  const std::optional<std::vector<std::string>> Names = AttributeNames(Old.Get());
  const std::optional<std::vector<std::string>> Inherited = AttributeNames(Fd);
  if (!Names || !Inherited)
    return false;
  for (const std::string& Name : *Inherited)
    if (std::find(Names->begin(), Names->end(), Name) == Names->end() &&
        ::fremovexattr(Fd, Name.c_str()) != 0)
      return false;
  if (!TakeIdentity(Fd, Info))
    return false;
  for (const std::string& Name : *Names)
    if (!CopyAttribute(Old.Get(), Fd, Name))
      return false;
  struct stat Made;
  return ::fstat(Fd, &Made) == 0 && (Made.st_mode & 07777) == (Info.st_mode & 07777) &&
         TakeFlags(Old.Get(), Fd);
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

// Removes the temporary files of earlier saves of Target that are
// provably left over: our name, a regular file of the saver's or of the
// target's owner, and no process holding it (a save holds its lock).
void RemoveLeftTemporaries(const std::string& Target, uid_t TargetOwner) {
  const std::string Prefix = NameOf(TemporaryPrefix(Target));
  const TFileHandle Folder(::open(DirectoryOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Folder.IsOpen())
    return;
  const int Listing = ::dup(Folder.Get());
  DIR* Entries = Listing < 0 ? nullptr : ::fdopendir(Listing);
  if (!Entries) {
    if (Listing >= 0)
      ::close(Listing);
    return;
  }
  while (const dirent* Entry = ::readdir(Entries)) {
    const std::string Name = Entry->d_name;
    if (Name.size() != Prefix.size() + TemporaryRandom ||
        Name.compare(0, Prefix.size(), Prefix) != 0 ||
        !std::all_of(Name.begin() + static_cast<long>(Prefix.size()), Name.end(),
                     [](unsigned char C) { return std::isalnum(C) != 0; }))
      continue;
    const TFileHandle Left(::openat(Folder.Get(), Name.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat Info;
    if (Left.IsOpen() && ::fstat(Left.Get(), &Info) == 0 && S_ISREG(Info.st_mode) &&
        (Info.st_uid == ::geteuid() || Info.st_uid == TargetOwner) &&
        LockWhole(Left.Get(), F_RDLCK))
      ::unlinkat(Folder.Get(), Name.c_str(), 0);
  }
  ::closedir(Entries);
}

// A file in Folder with no name where the file system allows, so that a
// crash leaves nothing; otherwise named Prefix and six random characters
// (Named). Either way locked, so that no other save takes it for left
// over. 0 or the error.
int OpenTemporaryIn(const std::string& Folder, const std::string& Prefix, TFileHandle& File,
                    std::string& Named) {
  File.Reset(::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!File.IsOpen()) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      return errno;
    std::string Temporary = Prefix + "XXXXXX";
    File.Reset(::mkostemp(Temporary.data(), O_CLOEXEC));
    if (!File.IsOpen())
      return errno;
    Named = Temporary;
  }
  LockWhole(File.Get(), F_WRLCK);
  return 0;
}

// Gives the file Fd, which has no name, the name Name, never taking it
// from another file. 0 or the error.
int LinkUnnamed(int Fd, const std::string& Name) {
  const std::string Source = "/proc/self/fd/" + std::to_string(Fd);
  if (::linkat(AT_FDCWD, Source.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
      (errno != EEXIST && ::linkat(Fd, "", AT_FDCWD, Name.c_str(), AT_EMPTY_PATH) == 0))
    return 0;
  return errno;
}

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
