// Small helpers shared by the keyed list tests.
#pragma once

#include <kest/keyedlist/kestlist.h>
#include "keyedlist/kestlistaccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kest::test {

// A list holding Texts, each item's object its index, with a fixed format
// so that no test depends on the machine's locale.
inline std::unique_ptr<TKestList> MakeList(const std::vector<std::string>& Texts,
                                           TKestSortType Type = soString) {
  auto List = std::make_unique<TKestList>();
  List->SetDateTimeFormat("dd.MM.yy hh:mm:ss");
  for (const std::string& Text : Texts)
    List->AddObject(Text, List->Count());
  List->SetKeyType(Type);
  return List;
}

inline std::vector<std::string> Texts(const TKestList& List) {
  std::vector<std::string> Result;
  for (int I = 0; I < List.Count(); ++I)
    Result.push_back(List.Get(I));
  return Result;
}

inline std::vector<std::intptr_t> Objects(const TKestList& List) {
  std::vector<std::intptr_t> Result;
  for (int I = 0; I < List.Count(); ++I)
    Result.push_back(List.GetObject(I));
  return Result;
}

// Records the change notifications of a list as "B" (before) and "A" (after).
struct EventLog {
  std::string Events;
  void Attach(TKestList& List) {
    List.SetOnBeforeChange([this](TObject*) { Events += 'B'; });
    List.SetOnAfterChange([this](TObject*) { Events += 'A'; });
  }
};

// StableOrder, worked out for the texts Input of List, must be the order
// that Sort and the tie pass then leave; Context names the case.
inline void ExpectStableOrderOfTheSort(TKestList& List, const std::vector<std::string>& Input,
                                       const std::string& Context) {
  auto Order = TKestListAccess::StableOrder(List, static_cast<int>(Input.size()), [&](int I) {
    return std::string_view(Input[static_cast<std::size_t>(I)]);
  });
  List.Sort();
  List.OrderTiesByObject();
  ASSERT_TRUE(Order) << Context;
  for (int I = 0; I < List.Count(); ++I)
    ASSERT_EQ((*Order)[I], List.GetObject(I)) << Context << " at " << I;
}

} // namespace kest::test
