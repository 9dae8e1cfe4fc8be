// Basic services of the platform layer: the root object, the exception
// classes with their German messages, overflow-checked integer arithmetic
// and memory services; the date and time settings are in datetime.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace kest {

class TObject {
public:
  virtual ~TObject() = default;
};

// Every error of the component is an Exception carrying one message text.
// Message() is the text exactly as built, whatever bytes the offending value
// brought into it. what() is that text as a user reads it: a control
// character is written as '#' and its code ("#0", "#9"), so that a NUL does
// not end the message early and nothing invisible reaches an error box.
class Exception : public std::exception {
public:
  explicit Exception(std::string Message)
      : FMessage(std::move(Message)), FReadable(ReadableText(FMessage)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override {
    return FReadable.empty() ? FMessage.c_str() : FReadable.c_str();
  }

private:
  // Empty when Text holds no control character and reads as it is.
  static std::string ReadableText(const std::string& Text);

  std::string FMessage;
  std::string FReadable;
};

#define KEST_EXCEPTION_CLASS(Name, Base)                                                           \
  class Name : public Base {                                                                       \
  public:                                                                                          \
    using Base::Base;                                                                              \
  }

KEST_EXCEPTION_CLASS(EListError, Exception);
KEST_EXCEPTION_CLASS(ERangeError, Exception);
KEST_EXCEPTION_CLASS(EIntOverflow, Exception);
KEST_EXCEPTION_CLASS(EOverflow, Exception);
KEST_EXCEPTION_CLASS(EConvertError, Exception);
KEST_EXCEPTION_CLASS(EInOutError, Exception);
KEST_EXCEPTION_CLASS(EInvalidGridOperation, Exception);
// Memory ran out; raised where an operation catches std::bad_alloc, so that
// callers see a message of the platform's kind.
KEST_EXCEPTION_CLASS(EOutOfMemory, Exception);

#undef KEST_EXCEPTION_CLASS

// The platform's own message texts.
namespace msg {
inline constexpr const char* ListIndexError = "Listenindex außerhalb des zulässigen Bereichs";
inline constexpr const char* SortedListError =
    "Operation bei sortierten Stringlisten nicht erlaubt";
inline constexpr const char* RangeError = "Fehler bei Bereichsprüfung";
inline constexpr const char* IntOverflow = "Integer-Überlauf";
inline constexpr const char* FloatOverflow = "Gleitkommaüberlauf bei Operation";
inline constexpr const char* GridIndexError = "Gitterindex außerhalb des zulässigen Bereichs";
inline constexpr const char* OutOfMemory = "Zu wenig Arbeitsspeicher";
} // namespace msg

// Runs Operation and returns what it returns; memory running out inside it
// raises EOutOfMemory instead of std::bad_alloc, after handing what was
// freed on the way back to the system. Every public operation whose memory
// grows with what it is given or holds runs its body this way, so that a
// caller meets one error for it everywhere.
template <class TOperation> decltype(auto) RunOrOutOfMemory(TOperation&& Operation);

// Overflow-checked arithmetic on 32-bit counts, indexes and positions.
// Each throws EIntOverflow when the exact result does not fit an int.
int CheckedAdd(int A, int B);
int CheckedSub(int A, int B);
int CheckedMul(int A, int B);

// Gives memory that the process freed but still holds back to the system.
// Big operations call it when they are done so that their working memory
// does not linger as resident memory beside the data they worked on.
void ReleaseFreeMemory();

// The size of one huge page.
inline constexpr std::size_t HugePageSize = std::size_t{2} << 20;

// Asks the kernel to back a large, not yet touched area with huge pages:
// random access over hundreds of megabytes then misses the address cache far
// less often. Only whole huge pages inside the area are advised; a no-op
// where the system offers nothing of the kind. Only advice: refused, the
// pages stay small.
void AdviseHugePages(const void* Data, std::size_t Size);

// Throws ERangeError unless 0 <= Index < Bound (a bound-checked array access).
void CheckRange(long long Index, long long Bound);

template <class TOperation> decltype(auto) RunOrOutOfMemory(TOperation&& Operation) {
  try {
    return Operation();
  } catch (const std::bad_alloc&) {
    ReleaseFreeMemory();
    throw EOutOfMemory(msg::OutOfMemory);
  }
}

} // namespace kest

// Callers find the date and time settings through this header as well.
#include <kest/platform/datetime.h>
