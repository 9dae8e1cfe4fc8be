// TKestList: a string list whose items (a text and an object value) are
// ordered by a key cut out of each text and read as locale text,
// case-sensitive text, a number or a date-time.
//
// Where things live:
//   kestlist.cpp      storage, growth, change notifications, sorted mode
//   kestlistdate.cpp  the date-time format compiler, DateTimeKey,
//                     TakeLeadingInteger
//   kestlistsort.cpp  ReadNumber, key comparison, the quicksort and its
//                     follow-up passes, FindKey and IndexOf
//   kestlistorder.cpp StableOrder: the order of a sort and its tie pass,
//                     found for texts held outside the list
#pragma once

#include <kest/keyedlist/kesttext.h>
#include <kest/platform/bigmemory.h>
#include <kest/platform/classes.h>
#include <kest/platform/events.h>
#include <kest/platform/sysutils.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kest {

enum TKestSortType : std::uint8_t { soString, soStringCaseSensitive, soNumeric, soDate };

// A date-time format that cannot be compiled, or a date-time text whose
// AM/PM marker is missing.
class E_Format_Invalid : public Exception {
public:
  using Exception::Exception;
};

// The leading number of Text, rounded to the 6-byte real format (40
// significant bits, half away from zero) and held exactly in a double.
// A text that is no number reads 0. Throws EOverflow at 2^127 or more.
double ReadNumber(std::string_view Text);

// Reads one integer field from the front of Text and removes it together with
// the character that ended it.
int TakeLeadingInteger(std::string& Text);

// The list's own sort, the grid and the tests reach the list's internals
// through this; it lies beside the sources and is not installed.
struct TKestListAccess;
struct TKestKeptKeys;

class TKestList : public TStrings {
public:
  // The item array never holds more than this many items.
  static constexpr int MaxItems = 134217728;

  struct TFormatToken {
    char Letter = 0;
    int Multiplier = 0;
  };

  TKestList(); // may throw E_Format_Invalid
  ~TKestList() override;
  TKestList(const TKestList&) = delete;
  TKestList& operator=(const TKestList&) = delete;

  // Storage, as every string list offers it.
  std::string Get(int Index) const override;
  int Count() const override {
    return static_cast<int>(FHoldsPositions ? FPositions.size() : FItems.size());
  }
  std::intptr_t GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, std::intptr_t AObject) override;
  void SetUpdating(bool Updating) override;
  int Add(const std::string& S) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  int IndexOf(const std::string& S) override;
  void Insert(int Index, const std::string& S) override;

  virtual void DoAfterChange();
  virtual void DoBeforeChange();
  // Binary search over the whole list for S taken whole; Index is the place
  // of the equal item or where S would be inserted. Assumes ascending order.
  virtual bool FindKey(const std::string& S, int& Index);
  // Sorts items SortStart to Count - 1 unless sorted mode is on.
  virtual void Sort();

  int Capacity() const { return FCapacity; }

  TKestSortType KeyType() const { return FKeyType; }
  void SetKeyType(TKestSortType Value);
  int KeyPos() const { return FKeyPos; }
  void SetKeyPos(int Value);
  int KeyLen() const { return FKeyLen; }
  void SetKeyLen(int Value);
  int SortStart() const { return FSortStart; }
  void SetSortStart(int Value) { FSortStart = Value; }
  bool SortDescending() const { return FSortDescending; }
  void SetSortDescending(bool Value) { FSortDescending = Value; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  // Off by default. On: soString keys compare runs of digits by their value
  // ("File1 file2 File10"); the other key types do not change (nor the text
  // order a numeric sort gives the texts reading 0). Re-sorts in sorted
  // mode where the order can change.
  bool NaturalOrder() const { return FNaturalOrder; }
  void SetNaturalOrder(bool Value);

  const std::string& DateTimeFormat() const { return FDateTimeFormat; }
  void SetDateTimeFormat(const std::string& Value);
  bool ShortYearExpand() const { return FShortYearExpand; }
  void SetShortYearExpand(bool Value);
  int ShortYearBorder() const { return FShortYearBorder; }
  void SetShortYearBorder(int Value);

  // A handler may read the list and reassign or clear either event. While
  // OnBeforeChange runs, the change it announces has been checked but not
  // made: any change of the list from inside it is refused with EListError,
  // and the list stays as it was. Inside OnAfterChange the list may change
  // freely, except after the sort that turns sorted mode on. A handler
  // that destroys the list fails the operation that raised it with
  // EListError.
  TNotifyEvent OnAfterChange() const { return FOnAfterChange; }
  void SetOnAfterChange(TNotifyEvent Event) { FOnAfterChange = std::move(Event); }
  TNotifyEvent OnBeforeChange() const { return FOnBeforeChange; }
  void SetOnBeforeChange(TNotifyEvent Event) { FOnBeforeChange = std::move(Event); }

  // Orders every run of equal keys from SortStart on by object value, which
  // makes the last sort stable when each object held its index before it.
  void OrderTiesByObject();

  // The key text of a date-time text under the compiled format.
  std::string DateTimeKey(std::string_view Text) const;

  // The key of item Index: KeyLen bytes from the 1-based KeyPos, shorter
  // where the text ends first, empty when KeyPos lies beyond it.
  std::string_view Key(int Index) const;

  // The compiled date-time format, for callers that inspect it.
  int LastToken() const { return FLastToken; }
  int FirstTimeToken() const { return FFirstTimeToken; }
  const TFormatToken& Token(int Index) const; // 1 to 10
  bool HasDatePart() const { return FHasDatePart; }
  bool HasTimePart() const { return FHasTimePart; }
  bool HasAmPm() const { return FHasAmPm; }

private:
  friend struct TKestListAccess;
  struct TKestItem {
    TKestText Text;
    std::intptr_t Object = 0;
  };

  // What the grid's sorts ask of their lists.
  // Raises ERangeError unless Items more items fit: the check that adding
  // them one by one would fail at, made before anything is added.
  void CheckRoomFor(long long Items) const;
  // The order in which Sort followed by OrderTiesByObject would leave Count
  // items holding the texts Text(0) .. Text(Count - 1) with the objects
  // 0 .. Count - 1, under this list's key settings, worked out without
  // touching the items: Order[k] is the index whose text ends at place k.
  // Text is called once for each index from SortStart on, in rising order;
  // a view it returns needs to last only until the next call. Empty when a
  // key cannot be read: the caller then sorts real items, which fails the
  // way the list's own sort fails. Report, when given, hears every few
  // thousand steps how many of the 2 * Count steps are done (a key made,
  // an item put in its place); what it returns is not heeded.
  using TOrderReport = std::function<bool(long long Done)>;
  std::optional<TBigVector<std::int32_t>>
  StableOrder(int Count, const std::function<std::string_view(int)>& Text,
              const TOrderReport& Report = {}) const;
  // StableOrder's two ways, for keys read as numbers and as bytes; they
  // raise what a key's conversion raises.
  TBigVector<std::int32_t> OrderByNumbers(int Count,
                                          const std::function<std::string_view(int)>& Text,
                                          const TOrderReport& Report) const;
  TBigVector<std::int32_t> OrderByBytes(int Count, const std::function<std::string_view(int)>& Text,
                                        const TOrderReport& Report) const;

  // Replaces the items by one item per value, holding the value as its
  // decimal text and as its object. The values are kept as they are until
  // an item is asked for more than its text or its object, so that the
  // order a big sort leaves costs four bytes an item. The values' memory
  // becomes the list's.
  void AssignPositions(TBigVector<std::int32_t>&& Values);
  // Hands back the memory the item array keeps beyond Count (which Clear
  // keeps for the next fill), for a caller that needs it elsewhere first.
  void ReleaseItemMemory() { FItems.shrink_to_fit(); }
  // Turns values kept by AssignPositions into items, before anything reads
  // or changes the items themselves.
  void MakeItemsOfPositions() const;

  void SwapItems(int I, int J);
  void GrowCapacity();
  void InsertAt(int Index, const std::string& S);
  void SetCapacity(int NewCapacity);
  void CompileDateTimeFormat(const std::string& Format);

  void CheckIndex(int Index) const;
  void CheckNotSorted() const;
  // Refuses a change while OnBeforeChange announces another one.
  void CheckNotAnnouncing() const;
  // Raises Event; throws when its handler destroyed the list.
  void RaiseChange(const TEvent<TNotifyEvent>& Event);
  // RaiseChange with changes refused while the handler runs.
  void Announce(const TEvent<TNotifyEvent>& Event);
  void ResortAfterKeyChange();
  void SortKeys(); // the sortable part, then the zero run of a numeric sort
  std::string_view CutKey(std::string_view Text) const;

  TKestSortType FKeyType = soString;
  int FKeyLen = 2147483647;
  int FKeyPos = 1;
  int FSortStart = 0;
  // Mutable for MakeItemsOfPositions: what the list holds does not change
  // when its values become items.
  mutable std::vector<TKestItem> FItems;
  mutable TBigVector<std::int32_t> FPositions; // the items, while FHoldsPositions
  mutable bool FHoldsPositions = false;
  int FCapacity = 0;
  bool FSorted = false;
  TEvent<TNotifyEvent> FOnAfterChange;
  TEvent<TNotifyEvent> FOnBeforeChange;
  int FAnnouncing = 0;              // handlers running that no change may interrupt
  bool FEnteringSortedMode = false; // SetSorted(true) is sorting
  bool FSortDescending = false;
  bool FNaturalOrder = false;
  std::string FDateTimeFormat;
  int FLastToken = 0;
  int FFirstTimeToken = 0;
  std::array<TFormatToken, 11> FTokens{}; // 1-based; entry 0 unused
  bool FHasDatePart = false;
  bool FHasTimePart = false;
  bool FHasAmPm = false;
  bool FShortYearExpand = true;
  int FShortYearBorder = 10;

  // Dropped by every change of the items or of the key settings.
  std::unique_ptr<TKestKeptKeys> FKeptKeys;
  // Told by the sort, every few thousand items partitioned, how far it
  // got: an estimate below the items sorted. Set by the grid's sorts.
  TOrderReport FSortReport;
};

} // namespace kest
