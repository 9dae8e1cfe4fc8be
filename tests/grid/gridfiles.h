// Whole files as bytes and the messages of failed reads and writes, for the
// tests of loading and saving.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kest::test {

inline std::string ReadBytes(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// The messages of the in/out errors of reading and writing Name, by errno.
inline std::string ReadMessage(int Error, const std::string& Name) {
  return "E/A-Fehler: Datei " + Name + " kann nicht gelesen werden (" + std::strerror(Error) + ")";
}

inline std::string WriteMessage(int Error, const std::string& Name) {
  return "E/A-Fehler: Datei " + Name + " kann nicht geschrieben werden (" + std::strerror(Error) +
         ")";
}

} // namespace kest::test
