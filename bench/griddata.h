// The large test file of the grid benchmarks: TAB-separated, CR LF line
// ends, 8 columns per row (a running number, a town in varied case, an
// integer, a decimal, a date-time "dd.MM.yy hh:mm:ss", a few words, an
// 8-letter code, one of ten repeated words). The same seed always gives
// the same file.
#pragma once

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace kest::bench {

// The format of the file's date-time column.
inline const char* const GridDateFormat = "dd.MM.yy hh:mm:ss";

inline const char* const Cities[] = {
    "München", "Köln",     "Düsseldorf", "Nürnberg", "Lübeck",     "Göttingen",  "Würzburg",
    "Kiel",    "Berlin",   "Hamburg",    "Bremen",   "Essen",      "Gießen",     "Fürth",
    "Bonn",    "Ulm",      "Passau",     "Zwickau",  "Öhringen",   "Überlingen", "Ärzen",
    "Aachen",  "Augsburg", "Bochum",     "Jena",     "Weißenfels", "Straßburg",  "Mainz"};
inline const char* const Words[] = {"rot",   "grün",   "blau", "Haus", "Baum", "über",
                                    "unter", "klein",  "groß", "alt",  "neu",  "Weg",
                                    "Tür",   "Brücke", "Feld", "See"};
inline const char* const Repeated[] = {"alpha", "beta", "gamma", "delta", "epsilon",
                                       "zeta",  "eta",  "theta", "iota",  "kappa"};

inline std::string CaseVariant(std::string City, std::mt19937_64& Random) {
  switch (Random() % 4) {
  case 0:
    for (char& C : City)
      if (C >= 'a' && C <= 'z')
        C = static_cast<char>(C - 'a' + 'A');
    return City;
  case 1:
    for (char& C : City)
      if (C >= 'A' && C <= 'Z')
        C = static_cast<char>(C - 'A' + 'a');
    return City;
  default:
    return City;
  }
}

inline void GenerateGridFile(const std::filesystem::path& File, int Rows) {
  std::mt19937_64 Random(20261214);
  std::ofstream Out(File, std::ios::binary);
  static const char Code[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz0123456789";
  std::string Line;
  char Buffer[64];
  for (int R = 0; R < Rows; ++R) {
    Line.clear();
    Line += std::to_string(1000000 + R);
    Line += '\t';
    Line += CaseVariant(Cities[Random() % std::size(Cities)], Random);
    Line += '\t';
    Line += std::to_string(static_cast<long>(Random() % 2000001) - 1000000);
    Line += '\t';
    std::snprintf(Buffer, sizeof Buffer, "%.2f",
                  static_cast<double>(Random() % 10000000) / 100.0 - 50000);
    Line += Buffer;
    Line += '\t';
    std::snprintf(Buffer, sizeof Buffer, "%02d.%02d.%02d %02d:%02d:%02d", int(Random() % 28 + 1),
                  int(Random() % 12 + 1), int(Random() % 100), int(Random() % 24),
                  int(Random() % 60), int(Random() % 60));
    Line += Buffer;
    Line += '\t';
    for (int W = 0, N = 3 + int(Random() % 5); W < N; ++W) {
      if (W)
        Line += ' ';
      Line += Words[Random() % std::size(Words)];
    }
    Line += '\t';
    for (int K = 0; K < 8; ++K)
      Line += Code[Random() % (sizeof Code - 1)];
    Line += '\t';
    Line += Repeated[Random() % std::size(Repeated)];
    Line += "\r\n";
    Out << Line;
  }
}

// The rows of the generated file: KEST_GRID_ROWS when it names a positive
// count, a million otherwise.
inline int GridRowsFromEnvironment() {
  const char* Rows = std::getenv("KEST_GRID_ROWS");
  const long Count = Rows ? std::strtol(Rows, nullptr, 10) : 0;
  return Count > 0 && Count <= INT_MAX ? static_cast<int>(Count) : 1000000;
}

// The generated file of Rows rows in the temporary folder, made there the
// first time ("grid_1m.tsv", "grid_10m.tsv", "grid_2500.tsv"). It is
// written under another name first, so that an interrupted run leaves no
// short file behind to be taken for a whole one.
inline std::filesystem::path StandardGridFile(int Rows = GridRowsFromEnvironment()) {
  namespace fs = std::filesystem;
  const fs::path Folder = fs::temp_directory_path() / "kest_grid_bench";
  fs::create_directories(Folder);
  const std::string Size =
      Rows % 1000000 == 0 ? std::to_string(Rows / 1000000) + "m" : std::to_string(Rows);
  const fs::path File = Folder / ("grid_" + Size + ".tsv");
  if (!fs::exists(File)) {
    std::printf("generating %s\n", File.string().c_str());
    std::fflush(stdout);
    fs::path Partial = File;
    Partial += ".part";
    GenerateGridFile(Partial, Rows);
    fs::rename(Partial, File);
  }
  return File;
}

// The file a benchmark was given as its first argument, or the generated
// one of the rows KEST_GRID_ROWS asks for.
inline std::filesystem::path GridFileFromArguments(int argc, char** argv) {
  return argc > 1 ? std::filesystem::path(argv[1]) : StandardGridFile();
}

} // namespace kest::bench
