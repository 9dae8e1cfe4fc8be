#include "sysutils.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kest {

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

void CheckRange(long long Index, long long Bound) {
  if (Index < 0 || Index >= Bound)
    throw ERangeError(msg::RangeError);
}

} // namespace kest
