// Every operation that copies a text or grows the list raises EOutOfMemory
// when memory runs out (std::vector and std::string then leave the list as
// it was).
#include <kest/platform/classes.h>
#include <kest/platform/runthenrestore.h>

namespace kest {

// --- TStrings ----------------------------------------------------------------

void TStrings::SetUpdating(bool) {}

// The count taken before the insertion is the new item's index: with 3 items the text goes in at
// 3.
int TStrings::Add(const std::string& S) {
  int Index = Count();
  Insert(Index, S);
  return Index;
}

void TStrings::Exchange(int Index1, int Index2) {
  RunOrOutOfMemory([&] {
    // Both halves of the first item are copied out before the writes below replace them.
    std::string Text1 = Get(Index1);
    std::intptr_t Object1 = GetObject(Index1);
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, Text1);
    PutObject(Index2, Object1);
  });
}

int TStrings::IndexOf(const std::string& S) {
  return RunOrOutOfMemory([&] {
    // The comparison is exact, letter case included, and the lowest matching index wins among
    // duplicates.
    for (int I = 0; I < Count(); ++I)
      if (Get(I) == S)
        return I;
    return -1;
  });
}

int TStrings::AddObject(const std::string& S, std::intptr_t AObject) {
  int Index = Add(S);
  // The object is attached in a second step, so Add has to return the place where the text really
  // landed.
  PutObject(Index, AObject);
  return Index;
}

// A handler that destroys the list fails the operation that raised it; the
// update then ends with the list.
void TStrings::AddStrings(const TStrings& Strings) {
  RunOrOutOfMemory([&] {
    BeginUpdate();
    TLifetime::TWatch Watch(FLifetime);
    RunThenRestore(
        [&] {
          for (int I = 0; I < Strings.Count(); ++I)
            AddObject(Strings.Get(I), Strings.GetObject(I));
        },
        [&] {
          if (Watch.Alive())
            EndUpdate();
        });
  });
}

void TStrings::Assign(const TStrings& Source) {
  RunOrOutOfMemory([&] {
    if (&Source == this)
      return;
    BeginUpdate();
    TLifetime::TWatch Watch(FLifetime);
    RunThenRestore(
        [&] {
          Clear();
          for (int I = 0; I < Source.Count(); ++I)
            AddObject(Source.Get(I), Source.GetObject(I));
        },
        [&] {
          if (Watch.Alive())
            EndUpdate();
        });
  });
}

void TStrings::BeginUpdate() {
  // Updates nest, and SetUpdating hears only of the outermost pair: an Assign inside an open
  // update takes the count from 1 to 2 and back without a call.
  if (FUpdateCount == 0)
    SetUpdating(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  --FUpdateCount;
  if (FUpdateCount == 0)
    SetUpdating(false);
}

// --- TStringList -------------------------------------------------------------

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError(msg::ListIndexError);
}

void TStringList::Changed() {
  if (FOnChange)
    FOnChange(this);
}

std::string TStringList::Get(int Index) const {
  return RunOrOutOfMemory([&] { return Text(Index); });
}

// The reference points into FItems, so it holds only until the list changes; Get hands out a copy
// instead.
const std::string& TStringList::Text(int Index) const {
  CheckIndex(Index);
  return FItems[Index].Text;
}

std::intptr_t TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FItems[Index].Object;
}

void TStringList::Put(int Index, const std::string& S) {
  RunOrOutOfMemory([&] {
    CheckIndex(Index);
    FItems[Index].Text = S;
    Changed();
  });
}

void TStringList::PutObject(int Index, std::intptr_t AObject) {
  CheckIndex(Index);
  FItems[Index].Object = AObject;
  Changed();
}

// Never below the count, as the items must stay.
void TStringList::SetCapacity(int Value) {
  RunOrOutOfMemory([&] {
    // The test also keeps a negative Value from turning into a huge unsigned size.
    if (Value > Count())
      FItems.reserve(static_cast<std::size_t>(Value));
  });
}

int TStringList::Add(const std::string& S) {
  return RunOrOutOfMemory([&] {
    FItems.push_back({S, 0});
    Changed();
    return Count() - 1;
  });
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  // Both indexes are checked before the swap, so a bad one leaves the list untouched.
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[Index1], FItems[Index2]);
  Changed();
}

void TStringList::Insert(int Index, const std::string& S) {
  RunOrOutOfMemory([&] {
    // Unlike CheckIndex, this accepts Index equal to the count, which appends: with 3 items, 3 is
    // valid and 4 raises.
    if (Index < 0 || Index > Count())
      throw EListError(msg::ListIndexError);
    FItems.insert(FItems.begin() + Index, TItem{S, 0});
    Changed();
  });
}

} // namespace kest
