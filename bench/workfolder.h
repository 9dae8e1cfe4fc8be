// A folder of this process for the files that the grid operations save,
// removed when the process ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace kest::fuzz {

// A folder of this process for the files it saves; in memory where the
// system offers one, since every save makes its file durable.
inline const std::filesystem::path& WorkFolder() {
  static const std::filesystem::path Folder = [] {
    std::filesystem::path Base = ::access("/dev/shm", W_OK) == 0
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::filesystem::path Own = Base / ("kest_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Own);
    return Own;
  }();
  static const struct TRemover {
    ~TRemover() { std::filesystem::remove_all(Folder); }
  } Remover;
  return Folder;
}

} // namespace kest::fuzz
