// String lists: the abstract TStrings and the plain TStringList.
#pragma once

#include <kest/platform/events.h>
#include <kest/platform/sysutils.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kest {

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A list of items, each a text and an object value, indexed from 0.
// Descendants provide the storage through the virtual operations; the base
// builds adding with an object, appending another list and the update
// counter on top of them.
class TStrings : public TObject {
public:
  // Storage operations, in the order descendants override them.
  virtual std::string Get(int Index) const = 0;
  virtual int Count() const = 0;
  virtual std::intptr_t GetObject(int Index) const = 0;
  virtual void Put(int Index, const std::string& S) = 0;
  virtual void PutObject(int Index, std::intptr_t AObject) = 0;
  virtual void SetUpdating(bool Updating);
  virtual int Add(const std::string& S);
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  virtual void Exchange(int Index1, int Index2);
  // First item whose text equals S byte for byte, -1 if none.
  virtual int IndexOf(const std::string& S);
  virtual void Insert(int Index, const std::string& S) = 0;

  std::string Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const std::string& S) { Put(Index, S); }
  std::intptr_t Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, std::intptr_t AObject) { PutObject(Index, AObject); }

  // Add(S), then PutObject on the index Add returned; returns that index.
  int AddObject(const std::string& S, std::intptr_t AObject);
  // Adds every item of Strings, first to last, inside one update.
  void AddStrings(const TStrings& Strings);
  // Replaces the items with those of Source.
  void Assign(const TStrings& Source);

  // SetUpdating(true) runs when the counter leaves 0, SetUpdating(false)
  // when it returns to 0.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

protected:
  // Tells the list's operations whether a change handler destroyed it.
  TLifetime& Lifetime() { return FLifetime; }

private:
  int FUpdateCount = 0;
  TLifetime FLifetime;
};

// A plain unsorted list held in one vector.
class TStringList : public TStrings {
public:
  TStringList() = default;
  TStringList(const TStringList& Other) : TStrings(), FItems(Other.FItems) {}
  TStringList& operator=(const TStringList& Other) {
    FItems = Other.FItems;
    return *this;
  }
  TStringList(TStringList&&) noexcept = default;
  TStringList& operator=(TStringList&&) noexcept = default;

  std::string Get(int Index) const override;
  int Count() const override { return static_cast<int>(FItems.size()); }
  std::intptr_t GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, std::intptr_t AObject) override;
  int Add(const std::string& S) override;
  void Clear() override { FItems.clear(); }
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  void Insert(int Index, const std::string& S) override;

  // Direct access for callers that only read.
  const std::string& Text(int Index) const;
  // Room for this many items, so that adding them one by one moves none.
  int Capacity() const { return static_cast<int>(FItems.capacity()); }
  void SetCapacity(int Value);

  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Event) { FOnChange = std::move(Event); }

private:
  struct TItem {
    std::string Text;
    std::intptr_t Object = 0;
  };
  void CheckIndex(int Index) const;
  void Changed();

  std::vector<TItem> FItems;
  TEvent<TNotifyEvent> FOnChange;
};

} // namespace kest
