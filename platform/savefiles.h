// The files a save makes beside its target: the names of its temporary
// files and of the copy of the old content, and the temporary files made
// without a name, named for the rename, and removed when left over.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace kest {

class TFileHandle;
struct TFileStamp;

// The random part that ends a temporary file's name.
inline constexpr std::size_t TemporaryRandom = 6;

std::string TemporaryPrefix(const std::string& Target);
std::string BackupOf(const std::string& Target);
std::string SaversBackupOf(unsigned long long Device, unsigned long long Inode);
bool MakeSaversBackupFolder();
std::string DirectoryOf(const std::string& Path);
std::string LeftBackupOf(const std::string& Target, const TFileStamp& Stamp);

bool LockWhole(int Fd, short Type);
int OpenTemporaryIn(const std::string& Folder, const std::string& Prefix, TFileHandle& File,
                    std::string& Named);
int LinkUnnamed(int Fd, const std::string& Name);
void RemoveLeftTemporaries(const std::string& Target, uid_t TargetOwner);

} // namespace kest
