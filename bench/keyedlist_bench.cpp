// Sort speed of the keyed list against a reference that converts every key
// once and sorts (key, index) pairs with std::sort.
//
//   keyedlist_bench [items] [runs]
//
// Prints one line per key type and ends with "worst ratio R", R being the
// largest list time / reference time.
#include <kest/keyedlist/kestlist.h>
#include <kest/platform/collate.h>
#include "bench/benchtiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace kest;
using kest::bench::Median;
using kest::bench::Seconds;

namespace {

std::vector<std::string> Numbers(std::mt19937_64& Random, int Count) {
  std::vector<std::string> Result;
  std::uniform_real_distribution<double> Value(-1e6, 1e6);
  for (int I = 0; I < Count; ++I)
    Result.push_back(std::to_string(Value(Random)));
  return Result;
}

// A word has 3 to 10 pieces, not characters: Random() % 8 gives 0 to 7, so a draw of 7 makes 10
// pieces. "ch" and the umlauts take two bytes each in UTF-8, so a word can be longer in bytes than
// in pieces.
std::vector<std::string> Words(std::mt19937_64& Random, int Count) {
  static const char* const Pieces[] = {"a", "b", "ch", "d", "e", "f", "g", "h", "i", "k", "l",
                                       "m", "n", "o",  "p", "r", "s", "t", "u", "w", "z", "ä",
                                       "ö", "ü", "ß",  "A", "B", "D", "K", "M", "Ö", "Ü", "S"};
  std::vector<std::string> Result;
  for (int I = 0; I < Count; ++I) {
    std::string Word;
    int Length = 3 + static_cast<int>(Random() % 8);
    for (int K = 0; K < Length; ++K)
      Word += Pieces[Random() % std::size(Pieces)];
    Result.push_back(Word);
  }
  return Result;
}

// Texts in the layout of DateFormat, which both sides of the comparison are given; a change to one
// needs the same change to the other. The day stops at 28, so that it exists in every month,
// February included.
std::vector<std::string> DateTimes(std::mt19937_64& Random, int Count) {
  std::vector<std::string> Result;
  char Buffer[32];
  for (int I = 0; I < Count; ++I) {
    std::snprintf(Buffer, sizeof Buffer, "%02d.%02d.%02d %02d:%02d:%02d", int(Random() % 28 + 1),
                  int(Random() % 12 + 1), int(Random() % 100), int(Random() % 24),
                  int(Random() % 60), int(Random() % 60));
    Result.push_back(Buffer);
  }
  return Result;
}

std::vector<std::string> Codes(std::mt19937_64& Random, int Count) {
  static const char Alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz0123456789";
  std::vector<std::string> Result;
  for (int I = 0; I < Count; ++I) {
    std::string Code;
    // sizeof counts the closing null of Alphabet; the - 1 keeps it out of the codes.
    for (int K = 0; K < 8; ++K)
      Code += Alphabet[Random() % (sizeof Alphabet - 1)];
    Result.push_back(Code);
  }
  return Result;
}

const char* const DateFormat = "dd.MM.yy hh:mm:ss";

// Filling the list and choosing the key type happen before the clock starts, so the time covers
// just the two SetSorted calls.
double ListSort(const std::vector<std::string>& Texts, TKestSortType Type) {
  TKestList List;
  List.SetDateTimeFormat(DateFormat);
  for (const std::string& Text : Texts)
    List.Add(Text);
  List.SetKeyType(Type);
  return Seconds([&] {
    List.SetSorted(true);
    List.SetSorted(false);
  });
}

// Key can't be deduced from the arguments, so each caller names it. Keys lives outside the timed
// lambda: its allocation and the conversions count, its release doesn't. Pairs with equal keys
// compare by index, so equal texts keep their input order.
template <class Key, class Convert>
double ReferenceSort(const std::vector<std::string>& Texts, Convert&& ToKey) {
  std::vector<std::pair<Key, int>> Keys;
  return Seconds([&] {
    Keys.reserve(Texts.size());
    for (int I = 0; I < static_cast<int>(Texts.size()); ++I)
      Keys.emplace_back(ToKey(Texts[I]), I);
    std::sort(Keys.begin(), Keys.end());
  });
}

double Reference(const std::vector<std::string>& Texts, TKestSortType Type) {
  TKestList Converter;
  Converter.SetDateTimeFormat(DateFormat);
  switch (Type) {
  case soNumeric:
    return ReferenceSort<double>(Texts, [](const std::string& T) { return ReadNumber(T); });
  case soDate:
    return ReferenceSort<std::string>(
        Texts, [&](const std::string& T) { return Converter.DateTimeKey(T); });
  // The views point into Texts, which outlives the sort, so no characters are copied. The lambda
  // must go on taking its argument by reference: a view of a by-value copy would dangle.
  case soStringCaseSensitive:
    return ReferenceSort<std::string_view>(
        Texts, [](const std::string& T) { return std::string_view(T); });
  default:
    return ReferenceSort<std::string>(Texts, [](const std::string& T) { return LocaleSortKey(T); });
  }
}

} // namespace

int main(int argc, char** argv) {
  const int Count = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int Runs = argc > 2 ? std::atoi(argv[2]) : 3;
  SetUserLocale("de_DE");
  // The fixed seed gives the same texts for the same count on every start. The cases below draw
  // from this one generator in turn, so a case inserted between them changes the texts of those
  // after it.
  std::mt19937_64 Random(20261214);

  struct Case {
    const char* Name;
    TKestSortType Type;
    std::vector<std::string> Texts;
  };
  Case Cases[] = {
      {"numbers", soNumeric, Numbers(Random, Count)},
      {"words (locale)", soString, Words(Random, Count)},
      {"date-times", soDate, DateTimes(Random, Count)},
      {"codes (case-sensitive)", soStringCaseSensitive, Codes(Random, Count)},
  };

  std::printf("%d items, median of %d runs\n", Count, Runs);
  std::printf("%-24s %12s %12s %8s\n", "key type", "list s", "reference s", "ratio");
  double Worst = 0;
  for (const Case& C : Cases) {
    std::vector<double> ListTimes, ReferenceTimes;
    for (int Run = 0; Run < Runs; ++Run) {
      // List and reference alternate within a run, so a slow spell of the machine tends to hit
      // both.
      ListTimes.push_back(ListSort(C.Texts, C.Type));
      ReferenceTimes.push_back(Reference(C.Texts, C.Type));
    }
    double ListTime = Median(ListTimes);
    double ReferenceTime = Median(ReferenceTimes);
    // The quotient of the two medians, not the median of per-run quotients: 0.6 s against 0.4 s
    // gives 1.50, and above 1 the list is the slower one.
    double Ratio = ListTime / ReferenceTime;
    Worst = std::max(Worst, Ratio);
    std::printf("%-24s %12.3f %12.3f %8.2f\n", C.Name, ListTime, ReferenceTime, Ratio);
  }
  std::printf("worst ratio %.2f\n", Worst);
  return 0;
}
