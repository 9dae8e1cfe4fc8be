// Storage of the keyed list: growth, notifications, index and sorted-mode
// errors.
#include "keyedlist/kestlistaccess.h"
#include "tests/keyedlist/listfixture.h"
#include "tests/support/errors.h"
#include "tests/support/params.h"

#include <functional>

namespace kest::test {
namespace {

using Strings = std::vector<std::string>;

// Starting from an empty list shows that Clear stays silent when there is nothing to remove. The
// filled list then gives one pair for both items together, not one pair per item.
TEST(KestListStorage, ClearFiresOnePairOnlyWhenThereIsSomethingToClear) {
  auto List = MakeList({});
  EventLog Log;
  Log.Attach(*List);
  List->Clear();
  EXPECT_EQ(Log.Events, "");

  List->Add("a");
  List->Add("b");
  // The two Adds logged pairs of their own. Emptying the log here leaves just what Clear fires.
  Log.Events.clear();
  List->Clear();
  EXPECT_EQ(Log.Events, "BA");
  EXPECT_EQ(List->Count(), 0);
  // Clear gives the storage back as well as the items, so the next Add starts growing from zero
  // again. Delete leaves the capacity alone.
  EXPECT_EQ(List->Capacity(), 0);
}

TEST(KestListStorage, CapacityGrowsByFourEightThenSixteen) {
  TKestList List;
  std::vector<int> Seen;
  // Seventeen items are the fewest that show the step to 32, because the seventeenth no longer
  // fits in 16. Recording a capacity only when it differs from the last one turns 17 readings into
  // the four distinct sizes.
  for (int I = 0; I < 17; ++I) {
    List.Add(std::to_string(I));
    if (Seen.empty() || Seen.back() != List.Capacity())
      Seen.push_back(List.Capacity());
  }
  EXPECT_EQ(Seen, (std::vector<int>{4, 8, 16, 32}));
  // These 32 further adds bring the list to 49 items. In steps of sixteen, 32 becomes 48 at the
  // 33rd item and 64 at the 49th.
  for (int I = 17; I < 49; ++I)
    List.Add("x");
  EXPECT_EQ(List.Capacity(), 64);
  List.Delete(0);
  EXPECT_EQ(List.Capacity(), 64) << "deleting never shrinks";
}

struct TPositionCountCase : TNamedCase {
  int Count;
};

class KestListAssignPositions : public testing::TestWithParam<TPositionCountCase> {};

// The capacity must come out as adding the items one by one would leave it.
TEST_P(KestListAssignPositions, ReplacesItemsInOneChange) {
  const int Count = GetParam().Count;
  auto List = MakeList({"old", "items"});
  TKestList ItemByItem;
  TBigVector<std::int32_t> Values;
  for (int I = 0; I < Count; ++I) {
    Values.push_back(I % 2 ? -I * 1000 : I);
    ItemByItem.AddObject(std::to_string(Values.back()), Values.back());
  }
  EventLog Log;
  Log.Attach(*List);
  TKestListAccess::AssignPositions(*List, std::move(Values));
  EXPECT_EQ(Log.Events, "BA");
  EXPECT_EQ(Texts(*List), Texts(ItemByItem));
  EXPECT_EQ(Objects(*List), Objects(ItemByItem));
  EXPECT_EQ(List->Capacity(), ItemByItem.Capacity());
}

// The counts probe the growth steps: 3 fits the first block of 4, 5 needs 8, 17 needs 32 and 49
// needs 64. Zero must end with the capacity of a list that was never filled.
INSTANTIATE_TEST_SUITE_P(Counts, KestListAssignPositions,
                         testing::Values(TPositionCountCase{"no items", 0},
                                         TPositionCountCase{"3 items", 3},
                                         TPositionCountCase{"5 items", 5},
                                         TPositionCountCase{"17 items", 17},
                                         TPositionCountCase{"49 items", 49}),
                         CaseName());

TEST(KestListStorage, AssignPositionsIsRefusedInSortedMode) {
  auto Sorted = MakeList({"a"});
  Sorted->SetSorted(true);
  EXPECT_THROW_MSG(TKestListAccess::AssignPositions(*Sorted, TBigVector<std::int32_t>{1}),
                   EListError, msg::SortedListError);
  EXPECT_EQ(Texts(*Sorted), (Strings{"a"}));
}

struct TPositionsChangeCase : TNamedCase {
  std::function<void(TKestList&)> Change;
};

using KestListAssignedPositions = WithCases<testing::Test, TPositionsChangeCase>;

// Assigned positions are held as bare numbers until the items themselves
// are needed; from then on the list must hold what the same items added
// one by one would.
TEST_P(KestListAssignedPositions, ChangeAsTheSameItemsAddedOneByOne) {
  const std::vector<std::int32_t> Values{3, -20, 0, 125, 7, 3};
  TKestList Assigned;
  TKestList ItemByItem;
  TKestListAccess::AssignPositions(Assigned,
                                   TBigVector<std::int32_t>(Values.begin(), Values.end()));
  for (std::int32_t Value : Values)
    ItemByItem.AddObject(std::to_string(Value), Value);
  GetParam().Change(Assigned);
  GetParam().Change(ItemByItem);
  EXPECT_EQ(Texts(Assigned), Texts(ItemByItem));
  EXPECT_EQ(Objects(Assigned), Objects(ItemByItem));
  EXPECT_EQ(Assigned.Capacity(), ItemByItem.Capacity());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KestListAssignedPositions,
    testing::Values(TPositionsChangeCase{"Put", [](TKestList& L) { L.Put(1, "x"); }},
                    TPositionsChangeCase{"PutObject", [](TKestList& L) { L.PutObject(2, 99); }},
                    TPositionsChangeCase{"Insert", [](TKestList& L) { L.Insert(1, "new"); }},
                    TPositionsChangeCase{"Add", [](TKestList& L) { L.Add("9"); }},
                    TPositionsChangeCase{"Delete", [](TKestList& L) { L.Delete(0); }},
                    TPositionsChangeCase{"Exchange", [](TKestList& L) { L.Exchange(0, 3); }},
                    TPositionsChangeCase{"Clear then Add",
                                         [](TKestList& L) {
                                           L.Clear();
                                           L.Add("a");
                                         }},
                    TPositionsChangeCase{"numeric sort and tie pass",
                                         [](TKestList& L) {
                                           L.SetKeyType(soNumeric);
                                           L.Sort();
                                           L.OrderTiesByObject();
                                         }},
                    TPositionsChangeCase{"text sort of a cut key",
                                         [](TKestList& L) {
                                           L.SetKeyPos(2);
                                           L.Sort();
                                         }},
                    TPositionsChangeCase{"Key, IndexOf and FindKey read",
                                         [](TKestList& L) {
                                           int Found = -1;
                                           L.FindKey("125", Found);
                                           L.Put(0, std::string(L.Key(3)) + " " +
                                                        std::to_string(L.IndexOf("7")) + " " +
                                                        std::to_string(Found));
                                         }}),
    CaseName());

TEST(KestListStorage, AddAndInsertPlaceItemsWithObjectZero) {
  auto List = MakeList({"a", "b"});
  EXPECT_EQ(List->Add("c"), 2);
  EXPECT_EQ(List->GetObject(2), 0);
  // Insert accepts an index equal to Count(), here 3, and then appends. The insert at 0 moves the
  // other items up by one, which is why "a" is read at index 1 below.
  List->Insert(List->Count(), "end");
  List->Insert(0, "front");
  EXPECT_EQ(Texts(*List), (Strings{"front", "a", "b", "c", "end"}));
  EXPECT_EQ(List->GetObject(0), 0);
  EXPECT_EQ(List->GetObject(1), 0) << "MakeList gave 'a' its index";
}

TEST(KestListStorage, DeleteAndExchangeKeepTextsAndObjectsTogether) {
  auto List = MakeList({"a", "b", "c"});
  List->Exchange(0, 2);
  EXPECT_EQ(Texts(*List), (Strings{"c", "b", "a"}));
  // MakeList numbers the objects 0, 1, 2, so swapping the outer items must give 2, 1, 0. Objects
  // left behind by their texts would still read 0, 1, 2.
  EXPECT_EQ(Objects(*List), (std::vector<std::intptr_t>{2, 1, 0}));
  // Deleting the higher index first keeps index 0 valid for the second call. What remains is "b"
  // with its object 1.
  List->Delete(2);
  List->Delete(0);
  EXPECT_EQ(Texts(*List), (Strings{"b"}));
  EXPECT_EQ(Objects(*List), (std::vector<std::intptr_t>{1}));
  List->Put(0, "B");
  EXPECT_EQ(List->Get(0), "B");
  EXPECT_EQ(List->GetObject(0), 1) << "Put keeps the object";
}

struct TChangeCase : TNamedCase {
  std::function<void(TKestList&)> Change;
};

// Every case gets a fresh two-item list, and the log is attached after filling, so the events come
// from the one change under test.
class KestListChange : public testing::TestWithParam<TChangeCase> {};

TEST_P(KestListChange, FiresBeforeAndAfter) {
  auto List = MakeList({"a", "b"});
  EventLog Log;
  Log.Attach(*List);
  GetParam().Change(*List);
  EXPECT_EQ(Log.Events, "BA");
}

// Exchanging an item with itself alters nothing but still fires the pair. A handler therefore
// can't take a notification as proof that the contents differ.
INSTANTIATE_TEST_SUITE_P(
    Changes, KestListChange,
    testing::Values(TChangeCase{"Put", [](TKestList& L) { L.Put(0, "x"); }},
                    TChangeCase{"PutObject", [](TKestList& L) { L.PutObject(0, 7); }},
                    TChangeCase{"Add", [](TKestList& L) { L.Add("x"); }},
                    TChangeCase{"Insert", [](TKestList& L) { L.Insert(1, "x"); }},
                    TChangeCase{"Delete", [](TKestList& L) { L.Delete(1); }},
                    TChangeCase{"ExchangeSameIndex", [](TKestList& L) { L.Exchange(1, 1); }}),
    CaseName());

struct TBadIndexCase : TNamedCase {
  std::function<void(TKestList&)> Call;
};

class KestListBadIndex : public testing::TestWithParam<TBadIndexCase> {};

// The index has to be checked before OnBeforeChange runs. Otherwise the log would hold a "B" with
// no "A" to close it, and handlers would prepare for a change that never comes.
TEST_P(KestListBadIndex, IsRefusedBeforeAnyChange) {
  auto List = MakeList({"a", "b"});
  EventLog Log;
  Log.Attach(*List);
  EXPECT_THROW_MSG(GetParam().Call(*List), EListError, msg::ListIndexError);
  EXPECT_EQ(Log.Events, "");
  EXPECT_EQ(Texts(*List), (Strings{"a", "b"}));
}

// With two items, indexes 0 and 1 exist, so 2 is the first bad one for most calls. Insert also
// accepts 2 as the append position, so its first bad index is 3. Exchange is tried with the fault
// in either argument.
INSTANTIATE_TEST_SUITE_P(
    Calls, KestListBadIndex,
    testing::Values(TBadIndexCase{"GetMinusOne", [](TKestList& L) { L.Get(-1); }},
                    TBadIndexCase{"GetCount", [](TKestList& L) { L.Get(2); }},
                    TBadIndexCase{"GetObjectCount", [](TKestList& L) { L.GetObject(2); }},
                    TBadIndexCase{"PutCount", [](TKestList& L) { L.Put(2, "x"); }},
                    TBadIndexCase{"PutObjectMinusOne", [](TKestList& L) { L.PutObject(-1, 1); }},
                    TBadIndexCase{"DeleteCount", [](TKestList& L) { L.Delete(2); }},
                    TBadIndexCase{"ExchangeFirst", [](TKestList& L) { L.Exchange(5, 0); }},
                    TBadIndexCase{"ExchangeSecond", [](TKestList& L) { L.Exchange(0, -1); }},
                    TBadIndexCase{"InsertBeyondCount", [](TKestList& L) { L.Insert(3, "x"); }},
                    TBadIndexCase{"InsertMinusOne", [](TKestList& L) { L.Insert(-1, "x"); }}),
    CaseName());

TEST(KestListStorage, SortedModeRefusesPutAndInsertButPlacesAdds) {
  auto List = MakeList({"c", "a"}, soStringCaseSensitive);
  List->SetSorted(true);
  EXPECT_EQ(Texts(*List), (Strings{"a", "c"}));
  EventLog Log;
  Log.Attach(*List);

  // Index 0 exists and 99 does not, yet both must report the sorted-mode error. This pins the
  // order of the checks: sorted mode first, index range second.
  for (int BadIndex : {0, 99}) {
    EXPECT_THROW_MSG(List->Put(BadIndex, "x"), EListError, msg::SortedListError) << BadIndex;
    EXPECT_THROW_MSG(List->Insert(BadIndex, "x"), EListError, msg::SortedListError) << BadIndex;
  }
  EXPECT_EQ(Log.Events, "");

  EXPECT_EQ(List->Add("c"), 1) << "an equal key is found, not added";
  EXPECT_EQ(List->Count(), 2);
  EXPECT_EQ(Log.Events, "");

  // In sorted mode Add returns the place the key was given, not the end of the list: "b" lands
  // between "a" and "c" at 1.
  EXPECT_EQ(List->Add("b"), 1);
  EXPECT_EQ(Texts(*List), (Strings{"a", "b", "c"}));
  // An object plays no part in the order, so PutObject stays allowed in sorted mode. Its pair and
  // the one from adding "b" make up the "BABA" below.
  List->PutObject(1, 42);
  EXPECT_EQ(List->GetObject(1), 42);
  EXPECT_EQ(Log.Events, "BABA");
}

TEST(KestListStorage, AppendingAnotherListFiresOneOuterPairAroundTwoPairsPerItem) {
  TStringList Source;
  Source.AddObject("x", 5);
  Source.AddObject("y", 6);
  auto List = MakeList({});
  EventLog Log;
  Log.Attach(*List);
  List->AddStrings(Source);
  // The outer pair brackets the whole append. Inside it, each of the two items fires twice, which
  // fits an Add followed by a PutObject, as both fire a pair when called alone. An open update
  // does not silence these inner pairs.
  EXPECT_EQ(Log.Events, "B"
                        "BABA"
                        "BABA"
                        "A");
  EXPECT_EQ(Objects(*List), (std::vector<std::intptr_t>{5, 6}));
  EXPECT_EQ(List->UpdateCount(), 0);
}

TEST(KestListStorage, HandlerExceptionsPropagateAroundTheChange) {
  auto List = MakeList({"a"});
  List->SetOnBeforeChange([](TObject*) { throw Exception("before"); });
  EXPECT_THROW_MSG(List->Put(0, "b"), Exception, "before");
  EXPECT_EQ(List->Get(0), "a") << "a failing OnBeforeChange stops the change";

  // The throwing handler must be removed first, or the next Put would stop before making its
  // change and never reach OnAfterChange.
  List->SetOnBeforeChange(nullptr);
  List->SetOnAfterChange([](TObject*) { throw Exception("after"); });
  EXPECT_THROW_MSG(List->Put(0, "b"), Exception, "after");
  // An exception from OnAfterChange reaches the caller, but nothing is rolled back. Code that
  // catches it must treat the new text as stored.
  EXPECT_EQ(List->Get(0), "b") << "OnAfterChange runs after the change is made";
}

TEST(KestListStorage, DestructionFiresNothing) {
  // The string is declared outside the block because the handlers hold a reference to it and must
  // be able to write to it while the list is being destroyed. Clearing the same two items by hand
  // would log a pair.
  std::string Events;
  {
    auto List = MakeList({"a", "b"});
    List->SetOnBeforeChange([&](TObject*) { Events += 'B'; });
    List->SetOnAfterChange([&](TObject*) { Events += 'A'; });
  }
  EXPECT_EQ(Events, "");
}

} // namespace
} // namespace kest::test
