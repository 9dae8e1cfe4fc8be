// What a file was when it was read or written, to tell later whether anyone
// changed it since: which file the name stood for, its size and its times
// to the nanosecond. The change time is set by the kernel alone, so a
// change that keeps the size and sets the modification time back still
// shows.
#pragma once

#include <string>

namespace kest {

struct TFileStamp {
  bool Known = false;
  unsigned long long Device = 0;
  unsigned long long Inode = 0;
  long long Size = 0;
  long long ModifiedSeconds = 0;
  long long ModifiedNanoseconds = 0;
  long long ChangedSeconds = 0;
  long long ChangedNanoseconds = 0;

  bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file FileName names now; not Known when it cannot be
// looked at (gone, no access).
TFileStamp FileStampOf(const std::string& FileName);

} // namespace kest
