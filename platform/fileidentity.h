// What a file is beyond its content, carried to a new file.
#pragma once

#include <sys/stat.h>

#include <string>

namespace kest {

// Whether the new file Fd now is what Target (as Info describes it) is
// beyond its content; false where anything of it cannot be carried.
bool TakeWhatTheFileIs(int Fd, const std::string& Target, const struct stat& Info);

} // namespace kest
