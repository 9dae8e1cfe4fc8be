// Files as the component reads and writes them: a descriptor that closes
// itself, a file opened for reading that always ends, and a save that
// replaces a file's content without ever changing what the file is.
//
// Errors are raised as EInOutError with the platform's texts:
//   "E/A-Fehler: Datei <name> kann nicht gelesen werden (<reason>)"
//   "E/A-Fehler: Datei <name> kann nicht geschrieben werden (<reason>)"
// where <name> is the file name exactly as the caller passed it.
#pragma once

#include <kest/platform/filestamp.h>

#include <cstddef>
#include <string>

namespace kest {

// An open file descriptor (or none, -1), closed when the handle goes.
class TFileHandle {
public:
  TFileHandle() = default;
  explicit TFileHandle(int Fd) : FFd(Fd) {}
  ~TFileHandle() { Close(); }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  int Get() const { return FFd; }
  bool IsOpen() const { return FFd >= 0; }
  // Takes Fd, closing what the handle held before.
  void Reset(int Fd);
  // Closes now: close()'s result, with errno set when it failed; 0 when
  // nothing was open.
  int Close();

private:
  int FFd = -1;
};

// A file opened for reading, read once from the front, with one look back
// at its first bytes (Rewind).
class TInputFile {
public:
  // Opens FileName, and never waits: a FIFO without a writer opens at once
  // and reads as an empty file; one with a writer reads what it writes.
  // False when the name cannot be opened (missing, no access, a socket, a
  // name holding a NUL byte) and when it names what holds no text to read
  // as a file: a folder, a character or block device (such as /dev/zero,
  // which never ends). The caller words that failure.
  bool Open(const std::string& FileName);

  // The size of a regular file when it was opened; 0 for anything else.
  long long Size() const { return FSize; }
  // The file as it was opened, taken from what is read, so that a file
  // replaced or changed while it is read does not pass for the one read.
  const TFileStamp& Stamp() const { return FStamp; }
  // The copy of the old content that a save of this file left beside it
  // when it was interrupted (see TSafeFileWriter), "" when there is none.
  // It keeps the file from being saved until the user has removed it.
  const std::string& LeftBackup() const { return FLeftBackup; }

  // Up to Max bytes into To; 0 at the end. Raises the read error.
  std::size_t Read(char* To, std::size_t Max);

  // The next Read starts again at the first byte. A regular file seeks
  // back; anything else (a FIFO, a pipe) hands out once more what was read
  // before this call and then reads on. Call it at most once.
  void Rewind();

private:
  std::size_t ReadFile(char* To, std::size_t Max);
  void FindLeftBackup();

  TFileHandle FFd;
  std::string FFileName;
  long long FSize = 0;
  TFileStamp FStamp;
  std::string FLeftBackup;
  bool FRewindable = false;
  bool FReplaying = false;
  std::string FKept; // what a file that cannot seek has handed out so far
  std::size_t FKeptPos = 0;
};

// Saves new content under a file name as overwriting the file would, but
// without its risks. What the name stands for is kept: a symbolic link
// stays and the file it points to gets the content; the file keeps its
// owner, group, mode, access list, extended attributes and attribute flags
// and all its hard links; a FIFO or device is written, never replaced by a
// regular file.
//
// Where the rules allow it the content goes to a temporary file beside the
// target, which replaces it only on Commit, so a failed save leaves the old
// file whole. The temporary file has no name until the rename where the
// file system allows, and a save removes the temporary files that killed
// saves of the same file left (".NAME~kest.XXXXXX", held by no process).
// A file that cannot be replaced so (another hard link, an owner, access
// list, attribute or flag the new file cannot carry) is written in place:
// the content is first collected in a temporary file, and only once it is
// complete a copy of the old content, ".NAME~kest-backup", is written
// beside the file and made durable; it goes only once the new content is.
// So a crash or a full disk at any moment leaves the old content whole, in
// the file or in that copy. A copy left so is reported by TInputFile, and
// the file is not saved again while it is there. A regular file whose
// folder takes no new name is written in place as the content comes, with
// the copy in a folder of the saver's own (kest-backups-UID in /var/tmp,
// named by the file's device and inode); a failure or a writer given up
// puts the old content back from it.
//
// Every failure raises the write error: the file cannot be created, is
// read-only for the saver (EACCES), is a folder (EISDIR), is a FIFO
// without a reader or a socket (ENXIO, at once), is a symbolic link to
// nothing or a loop of them (ENOENT, ELOOP), is reached through a link
// that another user put in a folder where everyone may add files (as
// /tmp); writing fails (ENOSPC, EFBIG: the file-size limit never ends the
// process); the copy of the old content cannot be made; such a copy is
// still there.
class TSafeFileWriter {
public:
  // Opens FileName for saving; a file that does not exist yet is created
  // with mode 0666 less the process's umask.
  explicit TSafeFileWriter(const std::string& FileName);
  // Without Commit: no temporary file is left and a replaced file keeps
  // its old content.
  ~TSafeFileWriter();
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  // The next Size bytes of the new content.
  void Write(const char* Data, std::size_t Size);
  // Makes the content durable and puts it in place; the file then holds
  // exactly what was written.
  void Commit();
  // The saved file as it is after Commit.
  const TFileStamp& Stamp() const { return FStamp; }

private:
  enum TWay { wReplace, wStaged, wDirect };

  std::string FileWritten(const std::string& FileName) const;
  void Prepare(const std::string& Target);
  bool OpenTemporary(const std::string& Target);
  void OpenInPlace(const std::string& Target, bool Regular);
  void WriteTo(int Fd, const char* Data, std::size_t Size);
  void CommitReplace();
  void NameTemporary();
  void CommitStaged();
  void MakeBackup();
  void CommitInPlace();
  [[noreturn]] void RestoreAndRaise(int Error);
  bool Restore();
  void RemoveBackup();
  void CommitDirect();
  void RemoveTemporary();
  [[noreturn]] void Raise(int Error) const;
  [[noreturn]] void RaiseBecause(const std::string& Reason) const;
  [[noreturn]] void RaiseNoBackup(const std::string& Backup, int Error) const;

  std::string FFileName;
  std::string FTarget;
  std::string FTemporary; // the temporary file's path while it has a name
  std::string FBackup;    // the copy of the old content's path while it exists
  TWay FWay = wReplace;
  bool FRegular = true;  // the target is (or will be) a regular file
  TFileHandle FTempFd;   // the new content, for wReplace and wStaged
  TFileHandle FTargetFd; // the target opened in place, for wStaged and wDirect
  long long FWritten = 0;
  TFileStamp FStamp;
};

} // namespace kest
