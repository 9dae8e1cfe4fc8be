// Raising events safely. A handler may reassign or clear the event it was
// called through (a one-shot handler clears itself), and may destroy the
// object that raised it (a window closed from a key press or a progress
// report). What a raiser may rely on:
//   - TEvent keeps the handler it calls alive until the handler returns,
//     whatever the handler does to the event meanwhile;
//   - TLifetime::TWatch, taken before a handler runs, tells afterwards
//     whether the raiser still exists. A raiser that finds itself destroyed
//     returns at once and touches nothing of its own.
// Both cost nothing while no handler is assigned.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace kest {

namespace msg {
// A list asked to change from inside the notification of another change.
inline constexpr const char* ListChangeInProgress =
    "Operation während einer Listenänderung nicht erlaubt";
// A list destroyed by a handler of its own change notification.
inline constexpr const char* ListFreedByHandler =
    "Liste während ihrer Änderungsmeldung freigegeben";
} // namespace msg

template <class Function> class TEvent;

// An event field: holds a handler of type std::function<Result(Args...)>
// and reads, converts and assigns as that function does, so that a class
// declares its field as TEvent<TonX> and its getter and setter stay as
// they are. The handler is shared, not copied, for each call.
template <class Result, class... Args> class TEvent<std::function<Result(Args...)>> {
public:
  using THandler = std::function<Result(Args...)>;

  TEvent() = default;
  TEvent(THandler Handler) { *this = std::move(Handler); }
  TEvent& operator=(THandler Handler) {
    FHandler = Handler ? std::make_shared<const THandler>(std::move(Handler)) : nullptr;
    return *this;
  }
  TEvent& operator=(std::nullptr_t) {
    FHandler.reset();
    return *this;
  }

  operator THandler() const { return FHandler ? *FHandler : THandler(); }
  explicit operator bool() const noexcept { return FHandler != nullptr; }

  // Calls the assigned handler. The event may be reassigned, cleared or
  // destroyed with its owner while the handler runs.
  Result operator()(Args... Arguments) const {
    const std::shared_ptr<const THandler> Running = FHandler;
    return (*Running)(std::forward<Args>(Arguments)...);
  }

private:
  std::shared_ptr<const THandler> FHandler;
};

// A raiser's lifetime, as its handlers may end it. The raiser holds one as
// a member; each raise site that goes on after a handler takes a watch on
// the stack first. Watches nest (a handler may raise again); the raiser's
// destruction marks all of them, so no watch ever reads the freed raiser.
class TLifetime {
public:
  TLifetime() = default;
  ~TLifetime() {
    for (TWatch* Watch = FInnermost; Watch; Watch = Watch->FOuter)
      Watch->FDestroyed = true;
  }
  // A copy is another object: it starts with no watches of its own, and an
  // object assigned to keeps its own.
  TLifetime(const TLifetime&) noexcept {}
  TLifetime& operator=(const TLifetime&) noexcept { return *this; }

  class TWatch {
  public:
// The lifetime holds the watch only while the watch exists: its destructor
// takes it back out.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    explicit TWatch(TLifetime& Life) : FLife(&Life), FOuter(Life.FInnermost) {
      Life.FInnermost = this;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    ~TWatch() {
      if (!FDestroyed)
        FLife->FInnermost = FOuter;
    }
    TWatch(const TWatch&) = delete;
    TWatch& operator=(const TWatch&) = delete;
    bool Alive() const {
      return !FDestroyed;
    }

  private:
    friend class TLifetime;
    TLifetime* FLife;
    TWatch* FOuter;
    bool FDestroyed = false;
  };

private:
  TWatch* FInnermost = nullptr;
};

// Raises Event with Arguments when a handler is assigned. False when the
// handler destroyed the raiser whose lifetime Life is: the caller then
// returns at once.
template <class Event, class... Arguments>
bool RaiseEvent(TLifetime& Life, const Event& Raised, Arguments&&... Passed) {
  if (!Raised)
    return true;
  TLifetime::TWatch Watch(Life);
  Raised(std::forward<Arguments>(Passed)...);
  return Watch.Alive();
}

} // namespace kest
