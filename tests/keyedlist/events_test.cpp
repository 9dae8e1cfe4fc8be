// Change handlers that change the list that raised them: a change from
// inside OnBeforeChange is refused and changes nothing, a handler may clear
// or reassign itself while it runs, and one that destroys the list fails
// the operation without touching freed memory. Meant to run under ASan.
#include <kest/keyedlist/kestlist.h>
#include "tests/keyedlist/listfixture.h"
#include "tests/support/errors.h"
#include "tests/support/params.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kest::test {
namespace {

using Strings = std::vector<std::string>;

const char* const ChangeRefused = "Operation während einer Listenänderung nicht erlaubt";
const char* const ListFreed = "Liste während ihrer Änderungsmeldung freigegeben";

// Each operation that announces a change, on a list holding "c", "a", "b"
// with the objects 0, 1, 2.
struct TListChange : TNamedCase {
  std::function<void(TKestList&)> Run;
};

const TListChange Changes[] = {
    {{"Insert"}, [](TKestList& L) { L.Insert(3, "d"); }},
    {{"Add"}, [](TKestList& L) { L.Add("d"); }},
    {{"AddInSortedMode"},
     [](TKestList& L) {
       L.SetSorted(true);
       L.Add("d");
     }},
    {{"Delete"}, [](TKestList& L) { L.Delete(2); }},
    {{"Put"}, [](TKestList& L) { L.Put(2, "x"); }},
    {{"PutObject"}, [](TKestList& L) { L.PutObject(2, 7); }},
    {{"Exchange"}, [](TKestList& L) { L.Exchange(0, 2); }},
    {{"Clear"}, [](TKestList& L) { L.Clear(); }},
    {{"Sort"}, [](TKestList& L) { L.Sort(); }},
    {{"SortedTrue"}, [](TKestList& L) { L.SetSorted(true); }},
    {{"KeyTypeInSortedMode"},
     [](TKestList& L) {
       L.SetSorted(true);
       L.SetKeyType(soStringCaseSensitive);
     }},
    {{"AddStrings"},
     [](TKestList& L) {
       TStringList More;
       More.Add("d");
       L.AddStrings(More);
     }},
};

class ListChange : public ::testing::TestWithParam<TListChange> {};

INSTANTIATE_TEST_SUITE_P(EachChange, ListChange, ::testing::ValuesIn(Changes), CaseName());

// Emptying the list while Delete, Put or Exchange stands at an index it
// checked read and wrote past the items.
TEST_P(ListChange, EmptyingTheListFromOnBeforeChangeIsRefused) {
  auto List = MakeList({"c", "a", "b"});
  bool Tried = false;
  std::string Refusal;
  int CountLeft = -1;
  List->SetOnBeforeChange([&](TObject*) {
    if (Tried)
      return;
    Tried = true;
    Refusal = Raised([&] { List->Clear(); });
    CountLeft = List->Count();
  });
  GetParam().Run(*List);
  EXPECT_EQ(Refusal, ErrorText<EListError>(ChangeRefused));
  EXPECT_EQ(CountLeft, 3) << "the items the operation checked stay until it is done";
}

// A refusal the handler lets pass fails the operation before it changed
// anything.
TEST_P(ListChange, ARefusalLeftToPropagateFailsTheOperationAndChangesNothing) {
  auto List = MakeList({"c", "a", "b"});
  const Strings Before = Texts(*List);
  const auto ObjectsBefore = Objects(*List);
  bool Tried = false;
  List->SetOnBeforeChange([&](TObject*) {
    if (!Tried) {
      Tried = true;
      List->Insert(0, "intruder");
    }
  });
  EXPECT_THROW_MSG(GetParam().Run(*List), EListError, ChangeRefused);
  EXPECT_EQ(Texts(*List), Before);
  EXPECT_EQ(Objects(*List), ObjectsBefore);
}

// The handler's closure, and the text it holds, used to be destroyed by
// its own clearing while it still ran.
TEST_P(ListChange, AOneShotHandlerMayClearItself) {
  auto List = MakeList({"c", "a", "b"});
  std::string Heard;
  const std::string Tag(64, 'b'); // longer than any text kept inside the string
  List->SetOnBeforeChange([&List, &Heard, Tag](TObject*) {
    List->SetOnBeforeChange(nullptr);
    Heard += Tag;
  });
  const std::string After(64, 'a');
  List->SetOnAfterChange([&List, &Heard, After](TObject*) {
    List->SetOnAfterChange([&Heard](TObject*) { Heard += '+'; });
    Heard += After;
  });
  GetParam().Run(*List);
  EXPECT_EQ(Heard.substr(0, 64), Tag);
  EXPECT_NE(Heard.find(After), std::string::npos);
  EXPECT_FALSE(List->OnBeforeChange());
  EXPECT_TRUE(List->OnAfterChange());
}

TEST_P(ListChange, AHandlerThatDestroysTheListFailsTheOperation) {
  for (bool Before : {true, false}) {
    TKestList* List = MakeList({"c", "a", "b"}).release();
    auto Destroy = [&List](TObject*) {
      delete List;
      List = nullptr;
    };
    if (Before)
      List->SetOnBeforeChange(Destroy);
    else
      List->SetOnAfterChange(Destroy);
    EXPECT_THROW_MSG(GetParam().Run(*List), EListError, ListFreed)
        << (Before ? "OnBeforeChange" : "OnAfterChange");
    EXPECT_EQ(List, nullptr);
    delete List;
  }
}

// After the change the list may change again, and the operation holds
// nothing that such a change could spoil.
TEST(ListChangeAfter, OnAfterChangeMayChangeTheList) {
  auto List = MakeList({"c", "a", "b"});
  List->SetOnAfterChange([&](TObject*) {
    if (List->Count() == 4)
      List->Delete(0);
  });
  List->Insert(1, "d");
  EXPECT_EQ(Texts(*List), (Strings{"d", "a", "b"}));
  List->SetOnAfterChange([&](TObject*) { List->Clear(); });
  EXPECT_THROW_MSG(List->AddObject("e", 5), EListError,
                   "Listenindex außerhalb des zulässigen Bereichs");
  EXPECT_EQ(List->Count(), 0);
}

// Sorted mode comes on only over items in order: an item added after the
// sort but before sorted mode would be out of place for every FindKey.
TEST(ListChangeAfter, SortingIntoSortedModeRefusesChangesAfterItsSort) {
  auto List = MakeList({"c", "a", "b"});
  List->SetOnAfterChange([&](TObject*) {
    if (List->Count() == 3)
      List->Insert(0, "z");
  });
  EXPECT_THROW_MSG(List->SetSorted(true), EListError, ChangeRefused);
  EXPECT_FALSE(List->Sorted());
  EXPECT_EQ(Texts(*List), (Strings{"a", "b", "c"}));
  List->SetOnAfterChange(nullptr);
  List->SetSorted(true);
  List->Add("aa");
  EXPECT_EQ(Texts(*List), (Strings{"a", "aa", "b", "c"}));
}

} // namespace
} // namespace kest::test
