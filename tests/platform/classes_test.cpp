#include <kest/platform/classes.h>
#include "tests/support/errors.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kest::test {
namespace {

// Records the update transitions and can refuse one text on Add.
class TRecordingList : public TStringList {
public:
  std::vector<bool> Transitions;
  // The default is a text that none of these tests adds, so nothing is refused until a test sets
  // another one.
  std::string Refused = "\x01";

  void SetUpdating(bool Updating) override { Transitions.push_back(Updating); }
  int Add(const std::string& S) override {
    // Throwing before the inherited Add leaves the list exactly as it was, so a refused item
    // leaves no trace.
    if (S == Refused)
      throw EListError("refused");
    return TStringList::Add(S);
  }
};

TStringList ListOf(std::initializer_list<std::pair<const char*, std::intptr_t>> Items) {
  TStringList List;
  for (const auto& [Text, Object] : Items)
    List.AddObject(Text, Object);
  return List;
}

std::vector<std::pair<std::string, std::intptr_t>> ItemsOf(const TStrings& List) {
  std::vector<std::pair<std::string, std::intptr_t>> Items;
  for (int I = 0; I < List.Count(); ++I)
    Items.emplace_back(List.Strings(I), List.Objects(I));
  return Items;
}

using TItems = std::vector<std::pair<std::string, std::intptr_t>>;

// The second BeginUpdate and the first EndUpdate move the counter between 1 and 2 and must not be
// reported. Only the steps 0 to 1 and 1 to 0 are.
TEST(TStrings, SetUpdatingRunsOnlyWhenTheCounterLeavesAndReachesZero) {
  TRecordingList List;
  List.BeginUpdate();
  List.BeginUpdate();
  EXPECT_EQ(List.UpdateCount(), 2);
  List.EndUpdate();
  EXPECT_EQ(List.Transitions, std::vector<bool>{true});
  List.EndUpdate();
  EXPECT_EQ(List.UpdateCount(), 0);
  EXPECT_EQ(List.Transitions, (std::vector<bool>{true, false}));
}

TEST(TStrings, AddObjectStoresTheObjectAtTheIndexAddReturned) {
  TStringList List = ListOf({{"a", 0}, {"b", 0}});
  EXPECT_EQ(List.AddObject("c", 42), 2);
  EXPECT_EQ(ItemsOf(List), (TItems{{"a", 0}, {"b", 0}, {"c", 42}}));
}

TEST(TStrings, AddStringsAppendsTextsAndObjectsInOneUpdate) {
  TRecordingList List;
  List.AddObject("x", 1);
  List.AddStrings(ListOf({{"y", 2}, {"z", 3}}));
  EXPECT_EQ(ItemsOf(List), (TItems{{"x", 1}, {"y", 2}, {"z", 3}}));
  // The earlier AddObject opened no update of its own, so the single true and false pair belongs
  // to AddStrings.
  EXPECT_EQ(List.Transitions, (std::vector<bool>{true, false}));
}

// "ok" is stored, "bad" throws, and "late" is never reached. The items added before the failure
// stay, but the counter must return to zero, or the list would remain in updating state for good.
TEST(TStrings, AddStringsEndsItsUpdateWhenAddingFails) {
  TRecordingList List;
  List.Refused = "bad";
  EXPECT_THROW_MSG(List.AddStrings(ListOf({{"ok", 1}, {"bad", 2}, {"late", 3}})), EListError,
                   "refused");
  EXPECT_EQ(ItemsOf(List), (TItems{{"ok", 1}}));
  EXPECT_EQ(List.UpdateCount(), 0);
  EXPECT_EQ(List.Transitions, (std::vector<bool>{true, false}));
}

TEST(TStrings, AssignReplacesTheItems) {
  TRecordingList List;
  List.Add("old");
  List.Assign(ListOf({{"n1", 5}, {"n2", 6}}));
  EXPECT_EQ(ItemsOf(List), (TItems{{"n1", 5}, {"n2", 6}}));
  // Dropping "old" and adding both new items counts as a single update.
  EXPECT_EQ(List.Transitions, (std::vector<bool>{true, false}));
  // Assigning a list to itself must keep its items. Emptying the target before reading the source
  // would lose them, as both are the same object.
  List.Assign(List);
  EXPECT_EQ(ItemsOf(List), (TItems{{"n1", 5}, {"n2", 6}}));
}

struct TIndexCase : TNamedCase {
  std::function<void(TStringList&)> Call;
};

class TStringListIndex : public testing::TestWithParam<TIndexCase> {};

TEST_P(TStringListIndex, ErrorsCarryTheListMessage) {
  TStringList List = ListOf({{"a", 0}, {"b", 0}});
  EXPECT_THROW_MSG(GetParam().Call(List), EListError, msg::ListIndexError);
  EXPECT_EQ(ItemsOf(List), (TItems{{"a", 0}, {"b", 0}}));
}

// The list holds two items, so 2 is out of range everywhere except in Insert, where it means
// append and 3 is the first bad index. The Exchange case pairs a good first index with a bad
// second one, and the first item must stay untouched.
INSTANTIATE_TEST_SUITE_P(
    Calls, TStringListIndex,
    testing::Values(
        TIndexCase{"GetMinusOne", [](TStringList& List) { List.Get(-1); }},
        TIndexCase{"GetCount", [](TStringList& List) { List.Get(2); }},
        TIndexCase{"GetObjectCount", [](TStringList& List) { List.GetObject(2); }},
        TIndexCase{"PutCount", [](TStringList& List) { List.Put(2, "x"); }},
        TIndexCase{"PutObjectMinusOne", [](TStringList& List) { List.PutObject(-1, 1); }},
        TIndexCase{"DeleteCount", [](TStringList& List) { List.Delete(2); }},
        TIndexCase{"ExchangeFirstAndCount", [](TStringList& List) { List.Exchange(0, 2); }},
        TIndexCase{"InsertBeyondCount", [](TStringList& List) { List.Insert(3, "x"); }},
        TIndexCase{"InsertMinusOne", [](TStringList& List) { List.Insert(-1, "x"); }}),
    CaseName());

// With objects in brackets, the inserts give z(0) a(1) b(2) c(0), the exchange of 1 and 3 gives
// z(0) c(0) b(2) a(1), and deleting index 2 removes "b". Inserted items start with object 0.
TEST(TStringList, InsertDeleteAndExchangeKeepObjectsWithTheirTexts) {
  TStringList List = ListOf({{"a", 1}, {"b", 2}});
  List.Insert(2, "c");
  List.Insert(0, "z");
  List.Exchange(1, 3);
  List.Delete(2);
  EXPECT_EQ(ItemsOf(List), (TItems{{"z", 0}, {"c", 0}, {"a", 1}}));
}

// The handler's closure, and the text it holds, used to be destroyed by
// its own clearing while it still ran.
TEST(TStringList, AOneShotOnChangeMayClearItself) {
  const std::function<void(TStringList&)> Changes[] = {
      [](TStringList& L) { L.Add("x"); },        [](TStringList& L) { L.Put(0, "x"); },
      [](TStringList& L) { L.PutObject(0, 7); }, [](TStringList& L) { L.Insert(0, "x"); },
      [](TStringList& L) { L.Delete(0); },       [](TStringList& L) { L.Exchange(0, 1); },
  };
  for (std::size_t K = 0; K < std::size(Changes); ++K) {
    TStringList List = ListOf({{"a", 1}, {"b", 2}});
    std::string Heard;
    const std::string Tag(64, 'c');
    List.SetOnChange([&List, &Heard, Tag](TObject*) {
      List.SetOnChange(nullptr);
      Heard += Tag;
    });
    Changes[K](List);
    EXPECT_EQ(Heard, Tag) << "change " << K;
    EXPECT_FALSE(List.OnChange()) << "change " << K;
  }
}

} // namespace
} // namespace kest::test
