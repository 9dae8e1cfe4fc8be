// Any date-time format with any texts: compiling the format, the key of
// each text, and a date sort of the texts.
//
// Input: one option byte (bit 0 turns ShortYearExpand off, the other bits
// less 20 are ShortYearBorder, so '<' is the default), the format up to the
// first line feed, then one text per line.
#include <kest/keyedlist/kestlist.h>
#include "keyedlist/kestlistaccess.h"
#include "tests/fuzz/fuzzsupport.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kest;
using kest::fuzz::Check;
using kest::fuzz::CheckMessage;

// Blanks, an optional minus and at least one digit.
bool IsRightAligned(std::string_view Text) {
  Text.remove_prefix(std::min(Text.find_first_not_of(' '), Text.size()));
  if (Text.starts_with('-'))
    Text.remove_prefix(1);
  return !Text.empty() && Text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A date number right-aligned in seven characters, or written whole when
// longer.
bool IsDateText(std::string_view Text) {
  return Text.size() >= 7 && IsRightAligned(Text) && (Text.size() == 7 || Text.front() != ' ');
}

// A key is a date text, a time text of seven characters, or both.
void CheckKeyShape(const TKestList& List, const std::string& Key) {
  const bool Timed =
      Key.size() >= 7 && IsRightAligned(std::string_view(Key).substr(Key.size() - 7));
  if (!List.HasDatePart()) {
    Check(Key.empty() || (List.HasTimePart() && Key.size() == 7 && Timed),
          "without a date part a key is empty or one time text", Key);
    return;
  }
  Check(IsDateText(Key) || (List.HasTimePart() && Timed &&
                            IsDateText(std::string_view(Key).substr(0, Key.size() - 7))),
        "a key is a date text, then maybe a time text", Key);
}

void CheckCompiled(const TKestList& List) {
  Check(List.LastToken() >= 0 && List.LastToken() <= 10, "at most ten tokens");
  Check(List.FirstTimeToken() == (List.HasDatePart() ? 4 : 1),
        "the first time token follows the date part");
  for (int I = 1; I <= List.LastToken(); ++I) {
    const char Letter = List.Token(I).Letter;
    const std::string_view Allowed = I < List.FirstTimeToken() ? "DMY" : "HMNSTA";
    Check(Letter != 0 && Allowed.find(Letter) != std::string_view::npos,
          "every token is a field letter of its part", std::string(1, Letter));
  }
}

std::optional<std::string> KeyOf(const TKestList& List, std::string_view Text) {
  try {
    std::string Key = List.DateTimeKey(Text);
    Check(List.DateTimeKey(Text) == Key, "a text has one key", Text);
    CheckKeyShape(List, Key);
    return Key;
  } catch (const E_Format_Invalid& E) {
    const std::string Expected = "\"" + std::string(Text.substr(0, 100)) +
                                 "\" AM or PM expected. DateTimeFormat=" + List.DateTimeFormat();
    Check(List.HasAmPm() && E.Message() == Expected, "only a missing AM/PM marker fails a key",
          E.Message());
  } catch (const EIntOverflow& E) {
    CheckMessage(E, {msg::IntOverflow}, "overflow message");
  }
  return std::nullopt;
}

void CheckFieldReader(std::string_view Text) {
  std::string Rest(Text);
  TakeLeadingInteger(Rest);
  Check(Text.ends_with(Rest), "a field is taken from the front", Text);
  Check(Text.empty() || Rest.size() < Text.size(), "every field takes at least one character",
        Text);
}

// After the sort and its tie pass the keys rise and equal keys keep the
// order they had; the order worked out without moving items is the same.
void CheckSort(TKestList& List, const std::vector<std::string>& Texts,
               const std::vector<std::optional<std::string>>& Keys) {
  const bool AllRead =
      std::all_of(Keys.begin(), Keys.end(), [](auto& Key) { return Key.has_value(); });
  auto Planned = TKestListAccess::StableOrder(List, static_cast<int>(Texts.size()),
                                              [&](int K) { return std::string_view(Texts[K]); });
  Check(Planned.has_value() == AllRead || Texts.size() < 2,
        "the planned order exists exactly when every key reads");
  try {
    List.SetSorted(true);
    List.SetSorted(false);
    List.OrderTiesByObject();
  } catch (const Exception&) {
    Check(!AllRead, "a sort fails only on a key that fails");
    std::vector<std::string> Now;
    for (int I = 0; I < List.Count(); ++I)
      Now.push_back(List.Get(I));
    std::vector<std::string> Before = Texts;
    std::sort(Now.begin(), Now.end());
    std::sort(Before.begin(), Before.end());
    Check(Now == Before, "a failed sort keeps every item");
    return;
  }
  Check(AllRead || Texts.size() < 2, "a key that fails fails the sort");
  for (int I = 0; I < List.Count(); ++I) {
    const auto Object = static_cast<std::size_t>(List.GetObject(I));
    Check(List.Get(I) == Texts[Object], "an item keeps its object");
    if (Planned)
      Check((*Planned)[static_cast<std::size_t>(I)] == static_cast<int>(Object),
            "the planned order is the sort's", Texts[Object]);
    if (I == 0)
      continue;
    const auto Previous = static_cast<std::size_t>(List.GetObject(I - 1));
    const std::string& A = *Keys[Previous];
    const std::string& B = *Keys[Object];
    Check(A < B || (A == B && Previous < Object), "keys rise, ties in their old order",
          A + " | " + B);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  kest::fuzz::TInput Input(Data, Size);
  const std::uint8_t Options = Input.Byte();
  const std::string Format(Input.Line());
  std::vector<std::string> Texts;
  while (!Input.Empty())
    Texts.emplace_back(Input.Line());

  TKestList List;
  List.SetShortYearExpand((Options & 1) == 0);
  List.SetShortYearBorder((Options >> 1) - 20);
  try {
    List.SetDateTimeFormat(Format);
    CheckCompiled(List);
  } catch (const E_Format_Invalid& E) {
    Check(E.Message().starts_with("\"") &&
              (E.Message().ends_with(" (Date format part) is invalid") ||
               E.Message().ends_with(" (Time format part) is invalid")),
          "a format is refused by its part", E.Message());
  } catch (const ERangeError& E) {
    CheckMessage(E, {msg::RangeError}, "range error message");
    Check(List.LastToken() == 10, "only an eleventh field is out of range");
  }

  std::vector<std::optional<std::string>> Keys;
  for (const std::string& Text : Texts) {
    CheckFieldReader(Text);
    Keys.push_back(KeyOf(List, Text));
    List.AddObject(Text, List.Count());
  }
  List.SetKeyType(soDate);
  CheckSort(List, Texts, Keys);
  return 0;
}
