/*
 * Stateless helpers that make control characters visible, check int arithmetic and indexes by
 * throwing, and give memory hints that compile to nothing where the platform lacks them.
 */
#include <kest/platform/sysutils.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kest {

// Empty when Text has no control byte; otherwise each such byte becomes # and its decimal code, so
// "A\nB" gives "A#10B".
std::string Exception::ReadableText(const std::string& Text) {
  auto IsControl = [](unsigned char C) { return C < 0x20 || C == 0x7F; };
  if (std::none_of(Text.begin(), Text.end(), IsControl))
    return {};
  std::string Readable;
  Readable.reserve(Text.size() + 8);
  for (unsigned char C : Text) {
    if (!IsControl(C)) {
      Readable += static_cast<char>(C);
      continue;
    }
    Readable += '#';
    Readable += std::to_string(C);
  }
  return Readable;
}

// The builtin detects overflow without the undefined behaviour of a signed +: INT_MAX + 1 throws.
int CheckedAdd(int A, int B) {
  int Result;
  if (__builtin_add_overflow(A, B, &Result))
    throw EIntOverflow(msg::IntOverflow);
  return Result;
}

int CheckedSub(int A, int B) {
  int Result;
  if (__builtin_sub_overflow(A, B, &Result))
    throw EIntOverflow(msg::IntOverflow);
  return Result;
}

int CheckedMul(int A, int B) {
  int Result;
  if (__builtin_mul_overflow(A, B, &Result))
    throw EIntOverflow(msg::IntOverflow);
  return Result;
}

void ReleaseFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void AdviseHugePages(const void* Data, std::size_t Size) {
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t HugePage = HugePageSize;
  // Rounding inward limits the advice to whole huge pages: with page size P, a block from 0.5P to
  // 2.5P yields P to 2P.
  auto Start = (reinterpret_cast<std::uintptr_t>(Data) + HugePage - 1) & ~(HugePage - 1);
  auto End = (reinterpret_cast<std::uintptr_t>(Data) + Size) & ~(HugePage - 1);
  if (End > Start)
    ::madvise(reinterpret_cast<void*>(Start), End - Start, MADV_HUGEPAGE);
#else
  (void)Data;
  (void)Size;
#endif
}

void CheckRange(long long Index, long long Bound) {
  // With Bound 0 no index passes.
  if (Index < 0 || Index >= Bound)
    throw ERangeError(msg::RangeError);
}

} // namespace kest
