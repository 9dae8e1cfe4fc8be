// The files a save makes beside its target.
//
//   --- names      the temporary files and the copy of the old content
//   --- temporary  made without a name, named for the rename, left over
#include "platform/savefiles.h"

#include <kest/platform/files.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace kest {

// --- names -------------------------------------------------------------------------------

namespace {

// The files a save makes beside its target are hidden and marked as ours,
// so that no user's file is ever taken for one: ".NAME~kest.XXXXXX" for a
// temporary file, ".NAME~kest-backup" for the copy of the old content. A
// name too long for that is cut, so that any file that can be saved at all
// gets them.
constexpr const char* TemporaryMark = "~kest.";
constexpr const char* BackupMark = "~kest-backup";

std::string HiddenBeside(const std::string& Target, const std::string& Mark, std::size_t Extra) {
  const std::size_t Slash = Target.rfind('/');
  const std::size_t NameStart = Slash == std::string::npos ? 0 : Slash + 1;
  const std::size_t Room = NAME_MAX - 1 - Mark.size() - Extra;
  const std::size_t NameLength = std::min(Target.size() - NameStart, Room);
  return Target.substr(0, NameStart) + "." + Target.substr(NameStart, NameLength) + Mark;
}

// Where a file's folder takes no new name, the copy goes to a folder of
// the saver's own that outlives a restart, named by the file's device and
// inode, so that a load of the file finds it.
std::string SaversBackupFolder() {
  return "/var/tmp/kest-backups-" + std::to_string(::geteuid());
}

std::string NameOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

bool Exists(const std::string& Path) {
  struct stat Info;
  return ::lstat(Path.c_str(), &Info) == 0;
}

} // namespace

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

// The copy an interrupted save left of Target, whose stamp is Stamp: beside
// it or in the saver's folder; "" when there is none.
std::string LeftBackupOf(const std::string& Target, const TFileStamp& Stamp) {
  if (Exists(BackupOf(Target)))
    return BackupOf(Target);
  if (Stamp.Known && Exists(SaversBackupOf(Stamp.Device, Stamp.Inode)))
    return SaversBackupOf(Stamp.Device, Stamp.Inode);
  return "";
}

// --- temporary ---------------------------------------------------------------------------

// An OFD lock on a save's own temporary file, held as long as the file is
// open: what tells a later save that the file is not left over.
bool LockWhole(int Fd, short Type) {
  struct flock Lock {};
  Lock.l_type = Type;
  Lock.l_whence = SEEK_SET;
  return ::fcntl(Fd, F_OFD_SETLK, &Lock) == 0;
}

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

} // namespace kest
