// TKestListAccess: the keyed list's internals, for its own sort, for the
// grid's sorts (the list's one user) and for the tests. A user of the
// installed package never sees this header.
#pragma once

#include <kest/keyedlist/kestlist.h>
#include <kest/platform/runthenrestore.h>
#include "keyedlist/bigblocks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kest {

// Keys that a finished sort leaves for the pass that usually follows it
// (OrderTiesByObject), so that no key is converted twice.
struct TKestKeptKeys {
  virtual ~TKestKeptKeys() = default;
};

struct TKestListAccess {
  // --- the grid's sorts ------------------------------------------------------
  static void CheckRoomFor(const TKestList& List, long long Items) { List.CheckRoomFor(Items); }
  static std::optional<TBigVector<std::int32_t>>
  StableOrder(const TKestList& List, int Count, const std::function<std::string_view(int)>& Text,
              const TKestList::TOrderReport& Report = {}) {
    return List.StableOrder(Count, Text, Report);
  }
  static void AssignPositions(TKestList& List, TBigVector<std::int32_t>&& Values) {
    List.AssignPositions(std::move(Values));
  }
  static void ReleaseItemMemory(TKestList& List) { List.ReleaseItemMemory(); }
  // What the list's own sort reports to; empty for nothing.
  static void SetSortReport(TKestList& List, TKestList::TOrderReport Report) {
    List.FSortReport = std::move(Report);
  }
  // Runs Work with every change of List refused, as inside its own
  // OnBeforeChange: a grid's sort holds SortIndex's items across the
  // reports it makes. Work may destroy List.
  template <class Work> static void RefusingChanges(TKestList& List, Work&& Run) {
    TLifetime::TWatch Watch(List.Lifetime());
    ++List.FAnnouncing;
    RunThenRestore(std::forward<Work>(Run), [&] {
      if (Watch.Alive())
        --List.FAnnouncing;
    });
  }

  // --- the list's own sort (kestlistsort.cpp) --------------------------------
  static std::unique_ptr<TKestKeptKeys>& KeptKeys(TKestList& List) { return List.FKeptKeys; }
  static void SetKeyTypeQuietly(TKestList& List, TKestSortType Type) { List.FKeyType = Type; }
  // Moves items without the notifications of the public operations: puts
  // the item that was at Order[k] at First + k, for every k.
  static void Permute(TKestList& List, int First, TBigVector<std::int32_t>& Order);

private:
  static void Gather(TKestList& List, int First, const TBigVector<std::int32_t>& Order);
  static void FollowCycles(TKestList& List, int First, TBigVector<std::int32_t>& Order);
};

} // namespace kest
