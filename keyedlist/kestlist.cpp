// Storage of TKestList: the item array, its growth, the overridden list
// operations, change notifications and what sorted mode forbids.
#include <kest/keyedlist/kestlist.h>
#include <kest/platform/events.h>
#include <kest/platform/runthenrestore.h>
#include "keyedlist/kestlistaccess.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

namespace kest {

TKestList::TKestList() {
  const TFormatSettings& Settings = FormatSettings();
  SetDateTimeFormat(Settings.ShortDateFormat + " " + Settings.LongTimeFormat);
}

TKestList::~TKestList() {
  FOnAfterChange = nullptr;
  FOnBeforeChange = nullptr;
  FItems.clear();
  FPositions.clear();
  SetCapacity(0);
}

void TKestList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError(msg::ListIndexError);
}

void TKestList::CheckNotSorted() const {
  if (FSorted)
    throw EListError(msg::SortedListError);
}

// Every operation checks this before its own checks: a refused change
// fires nothing, as any refused call.
void TKestList::CheckNotAnnouncing() const {
  if (FAnnouncing > 0)
    throw EListError(msg::ListChangeInProgress);
}

void TKestList::RaiseChange(const TEvent<TNotifyEvent>& Event) {
  if (!RaiseEvent(Lifetime(), Event, this))
    throw EListError(msg::ListFreedByHandler);
}

// The operation that announces its change goes on from the indexes and
// sizes it checked, so those must still hold when the handler returns.
void TKestList::Announce(const TEvent<TNotifyEvent>& Event) {
  if (!Event)
    return;
  TLifetime::TWatch Watch(Lifetime());
  ++FAnnouncing;
  RunThenRestore([&] { RaiseChange(Event); },
                 [&] {
                   if (Watch.Alive())
                     --FAnnouncing;
                 });
}

void TKestList::DoAfterChange() {
  if (FEnteringSortedMode)
    Announce(FOnAfterChange);
  else
    RaiseChange(FOnAfterChange);
}

void TKestList::DoBeforeChange() {
  Announce(FOnBeforeChange);
}

std::string TKestList::Get(int Index) const {
  return RunOrOutOfMemory([&] {
    CheckIndex(Index);
    if (FHoldsPositions)
      return std::to_string(FPositions[static_cast<std::size_t>(Index)]);
    return FItems[Index].Text.Str();
  });
}

std::intptr_t TKestList::GetObject(int Index) const {
  CheckIndex(Index);
  if (FHoldsPositions)
    return FPositions[static_cast<std::size_t>(Index)];
  return FItems[Index].Object;
}

void TKestList::Put(int Index, const std::string& S) {
  RunOrOutOfMemory([&] {
    CheckNotAnnouncing();
    CheckNotSorted();
    CheckIndex(Index);
    MakeItemsOfPositions();
    TKestText Text(S); // before anything changes: it may run out of memory
    DoBeforeChange();
    FKeptKeys.reset();
    FItems[Index].Text = std::move(Text);
    DoAfterChange();
  });
}

void TKestList::PutObject(int Index, std::intptr_t AObject) {
  CheckNotAnnouncing();
  CheckIndex(Index);
  RunOrOutOfMemory([&] { MakeItemsOfPositions(); });
  DoBeforeChange();
  FItems[Index].Object = AObject;
  DoAfterChange();
}

void TKestList::SetUpdating(bool Updating) {
  if (Updating)
    DoBeforeChange();
  else
    DoAfterChange();
}

int TKestList::Add(const std::string& S) {
  return RunOrOutOfMemory([&] {
    CheckNotAnnouncing();
    if (!FSorted) {
      int Index = Count();
      InsertAt(Index, S);
      return Index;
    }
    int Index;
    if (FindKey(S, Index))
      return Index;
    InsertAt(Index, S);
    return Index;
  });
}

void TKestList::Insert(int Index, const std::string& S) {
  RunOrOutOfMemory([&] {
    CheckNotAnnouncing();
    CheckNotSorted();
    if (Index < 0 || Index > Count())
      throw EListError(msg::ListIndexError);
    InsertAt(Index, S);
  });
}

// The item and the room for it are made first: running out of memory then
// leaves the list as it was, and no change notification half done.
void TKestList::InsertAt(int Index, const std::string& S) {
  MakeItemsOfPositions();
  TKestItem Item{TKestText(S), 0};
  if (FItems.size() == FItems.capacity() && Count() < MaxItems)
    FItems.reserve(
        std::min<std::size_t>(std::max<std::size_t>(FItems.capacity() * 2, 16), MaxItems));
  DoBeforeChange();
  FKeptKeys.reset();
  if (Count() == FCapacity)
    GrowCapacity();
  CheckRange(Count(), MaxItems);
  FItems.insert(FItems.begin() + Index, std::move(Item));
  DoAfterChange();
}

void TKestList::CheckRoomFor(long long Items) const {
  if (Items > MaxItems - Count())
    throw ERangeError(msg::RangeError);
}

void TKestList::AssignPositions(TBigVector<std::int32_t>&& Values) {
  CheckNotAnnouncing();
  CheckNotSorted();
  if (Values.size() > static_cast<std::size_t>(MaxItems))
    throw ERangeError(msg::RangeError);
  DoBeforeChange();
  FKeptKeys.reset();
  // The items' memory goes too: while the values stand for the items, it
  // would only lie idle.
  std::vector<TKestItem>().swap(FItems);
  FPositions = std::move(Values);
  FHoldsPositions = true;
  SetCapacity(0);
  // The capacity an item-by-item fill would have reached.
  while (FCapacity < Count())
    GrowCapacity();
  DoAfterChange();
}

void TKestList::MakeItemsOfPositions() const {
  if (!FHoldsPositions)
    return;
  std::vector<TKestItem> Items;
  Items.reserve(FPositions.size());
  char Digits[24]; // room for a whole inline text, as TKestText copies it
  for (std::int32_t Value : FPositions) {
    const char* End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
    Items.push_back(
        {TKestText(std::string_view(Digits, static_cast<std::size_t>(End - Digits))), Value});
  }
  FItems.swap(Items);
  TBigVector<std::int32_t>().swap(FPositions);
  FHoldsPositions = false;
}

void TKestList::GrowCapacity() {
  int Delta = FCapacity > 8 ? 16 : FCapacity > 4 ? 8 : 4;
  SetCapacity(CheckedAdd(FCapacity, Delta));
}

// Capacity is the list's own bookkeeping of item slots; the vector below it
// grows geometrically so that appending a million items stays linear, and
// keeps its memory when the list is cleared: the grid refills its sort list
// with as many items at every sort, and fresh memory is slow to touch.
void TKestList::SetCapacity(int NewCapacity) {
  FCapacity = NewCapacity;
}

void TKestList::Delete(int Index) {
  CheckNotAnnouncing();
  CheckIndex(Index);
  RunOrOutOfMemory([&] { MakeItemsOfPositions(); });
  DoBeforeChange();
  FKeptKeys.reset();
  FItems.erase(FItems.begin() + Index);
  DoAfterChange();
}

void TKestList::Exchange(int Index1, int Index2) {
  CheckNotAnnouncing();
  CheckIndex(Index1);
  CheckIndex(Index2);
  RunOrOutOfMemory([&] { MakeItemsOfPositions(); });
  DoBeforeChange();
  SwapItems(Index1, Index2);
  DoAfterChange();
}

void TKestList::SwapItems(int I, int J) {
  FKeptKeys.reset();
  FItems[I].Text.swap(FItems[J].Text);
  std::swap(FItems[I].Object, FItems[J].Object);
}

void TKestList::Clear() {
  CheckNotAnnouncing();
  if (Count() == 0)
    return;
  DoBeforeChange();
  FKeptKeys.reset();
  FItems.clear();
  TBigVector<std::int32_t>().swap(FPositions);
  FHoldsPositions = false;
  SetCapacity(0);
  DoAfterChange();
}

std::string_view TKestList::Key(int Index) const {
  MakeItemsOfPositions();
  return CutKey(FItems[Index].Text.View());
}

std::string_view TKestList::CutKey(std::string_view Text) const {
  std::size_t Start = static_cast<std::size_t>(FKeyPos) - 1;
  if (Start >= Text.size())
    return {};
  return Text.substr(Start, static_cast<std::size_t>(FKeyLen));
}

const TKestList::TFormatToken& TKestList::Token(int Index) const {
  CheckRange(Index - 1, 10);
  return FTokens[Index];
}

// --- Sorted mode and the key settings ----------------------------------------

// Sorted mode comes on right after the sort's OnAfterChange, and only on
// a list its sort left in order: nothing may change the list in between.
void TKestList::SetSorted(bool Value) {
  CheckNotAnnouncing();
  if (Value == FSorted)
    return;
  if (Value) {
    TLifetime::TWatch Watch(Lifetime());
    FEnteringSortedMode = true;
    RunThenRestore([&] { Sort(); },
                   [&] {
                     if (Watch.Alive())
                       FEnteringSortedMode = false;
                   });
  }
  FSorted = Value;
}

void TKestList::SetKeyType(TKestSortType Value) {
  CheckNotAnnouncing();
  if (Value == FKeyType)
    return;
  FKeyType = Value;
  FKeptKeys.reset();
  ResortAfterKeyChange();
}

void TKestList::SetKeyPos(int Value) {
  CheckNotAnnouncing();
  if (Value == FKeyPos)
    return;
  FKeyPos = Value < 1 ? 1 : Value;
  FKeptKeys.reset();
  ResortAfterKeyChange();
}

void TKestList::SetKeyLen(int Value) {
  CheckNotAnnouncing();
  if (Value == FKeyLen)
    return;
  FKeyLen = Value < 1 ? 1 : Value;
  FKeptKeys.reset();
  ResortAfterKeyChange();
}

// Case-sensitive and date keys never read digits as numbers: their order
// stands, and re-sorting them would only shuffle equal keys.
void TKestList::SetNaturalOrder(bool Value) {
  CheckNotAnnouncing();
  if (Value == FNaturalOrder)
    return;
  FNaturalOrder = Value;
  FKeptKeys.reset();
  if (FKeyType == soString)
    ResortAfterKeyChange();
}

// A list in sorted mode keeps its order when the key changes.
void TKestList::ResortAfterKeyChange() {
  if (!FSorted || Count() <= 1)
    return;
  DoBeforeChange();
  SortKeys();
  DoAfterChange();
}

void TKestList::Sort() {
  RunOrOutOfMemory([&] {
    CheckNotAnnouncing();
    if (FSorted || Count() <= 1)
      return;
    DoBeforeChange();
    SortKeys();
    DoAfterChange();
  });
}

} // namespace kest
