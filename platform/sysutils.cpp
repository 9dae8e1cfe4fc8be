#include "sysutils.h"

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

void CheckRange(long long Index, long long Bound) {
  if (Index < 0 || Index >= Bound)
    throw ERangeError(msg::RangeError);
}

} // namespace kest
