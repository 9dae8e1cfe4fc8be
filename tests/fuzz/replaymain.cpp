// Runs a fuzz target's entry point once on each file of the folders (and
// files) named on the command line, in name order, as libFuzzer would run
// a corpus without mutating it. A broken invariant ends the run with the
// input's name printed before it; an empty corpus is an error too, since a
// folder that lost its files would otherwise pass unnoticed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace {

std::vector<std::filesystem::path> Inputs(int Count, char** Names) {
  std::vector<std::filesystem::path> Files;
  for (int I = 0; I < Count; ++I) {
    const std::filesystem::path Name(Names[I]);
    if (!std::filesystem::is_directory(Name)) {
      Files.push_back(Name);
      continue;
    }
    for (const auto& Entry : std::filesystem::directory_iterator(Name))
      if (Entry.is_regular_file())
        Files.push_back(Entry.path());
  }
  std::sort(Files.begin(), Files.end());
  return Files;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::filesystem::path> Files = Inputs(argc - 1, argv + 1);
  if (Files.empty()) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 1;
  }
  for (const std::filesystem::path& File : Files) {
    std::ifstream In(File, std::ios::binary);
    const std::string Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    if (!In.good() && !In.eof()) {
      std::fprintf(stderr, "cannot read %s\n", File.c_str());
      return 1;
    }
    std::printf("%s\n", File.c_str());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
  }
  std::printf("%zu inputs replayed\n", Files.size());
  return 0;
}
