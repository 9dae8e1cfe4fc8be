// What a file is beyond its content, carried to the file that replaces
// it: owner, group, mode, extended attributes with the access list, and
// attribute flags.
#include "platform/fileidentity.h"

#include <kest/platform/files.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace kest {

namespace {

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

} // namespace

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

} // namespace kest
