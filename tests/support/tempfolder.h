// A folder of its own for a test, in the temporary folder, removed with
// everything in it when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kest::test {

class TTempFolder {
public:
  explicit TTempFolder(const std::string& Prefix) {
    std::string Pattern = (std::filesystem::temp_directory_path() / (Prefix + "_XXXXXX")).string();
    if (::mkdtemp(Pattern.data()) == nullptr)
      throw std::runtime_error("no temporary folder " + Pattern);
    FPath = Pattern;
  }
  ~TTempFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }

private:
  std::filesystem::path FPath;
};

} // namespace kest::test
