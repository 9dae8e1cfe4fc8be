// Locale text comparison: an ICU collator for the user's locale that
// ignores letter case but not accents, and texts read as UTF-8 or, where
// they are not valid UTF-8, as Windows-1252.
//
//   --- The cached collators one collator for the user's locale, and its
//                            variant that reads runs of digits as numbers
//   --- Bytes to UTF-16      decoding, case folding, scratch buffers
//   --- Published routines   comparison, sort keys, UTF-8 text
#include <kest/platform/collate.h>

#include <kest/platform/sysutils.h>
#include <kest/platform/userlocale.h>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kest {

namespace {

// --- The cached collators ----------------------------------------------------

icu::Collator* CreateCollator(const std::string& LocaleName) {
  std::string Id = IcuLocaleId(LocaleName);
  UErrorCode Status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> Result(icu::Collator::createInstance(
      Id.empty() ? icu::Locale::getRoot() : icu::Locale(Id.c_str()), Status));
  if (U_FAILURE(Status) || !Result) {
    Status = U_ZERO_ERROR;
    Result.reset(icu::Collator::createInstance(icu::Locale::getRoot(), Status));
    if (U_FAILURE(Status))
      Result.reset();
  }
  if (!Result)
    return nullptr;
  // Secondary strength: letter case is ignored, accents still count.
  Result->setStrength(icu::Collator::SECONDARY);
  return Result.release();
}

// The numeric variant is built on first use: most programs never ask for it.
struct TCollatorCache {
  std::unique_ptr<icu::Collator> Collator;
  std::unique_ptr<icu::Collator> Numeric;
  bool NumericBuilt = false;
  std::uint64_t Generation = 0; // of the user locale both were built for
};

TCollatorCache& CollatorCache() {
  static TCollatorCache Cache;
  return Cache;
}

TCollatorCache& CurrentCollators() {
  TCollatorCache& Cache = CollatorCache();
  const std::uint64_t Generation = UserLocaleGeneration();
  if (Cache.Generation != Generation) {
    Cache.Collator.reset(CreateCollator(UserLocale()));
    Cache.Numeric.reset();
    Cache.NumericBuilt = false;
    Cache.Generation = Generation;
  }
  return Cache;
}

// ICU's own numeric ordering: a run of decimal digits sorts by its value,
// of any length; everything else as the plain collator has it.
icu::Collator* CreateNumericCollator(const icu::Collator& Plain) {
  std::unique_ptr<icu::Collator> Result(Plain.clone());
  if (!Result)
    return nullptr;
  UErrorCode Status = U_ZERO_ERROR;
  Result->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, Status);
  return U_FAILURE(Status) ? nullptr : Result.release();
}

// Null only when ICU cannot build even the root collation; callers then fall
// back to comparing case-folded code points. NaturalOrder asks for the
// variant that reads digits as numbers; where ICU cannot make it, the plain
// collator serves.
const icu::Collator* UserCollator(bool NaturalOrder = false) {
  TCollatorCache& Cache = CurrentCollators();
  if (!NaturalOrder || !Cache.Collator)
    return Cache.Collator.get();
  if (!Cache.NumericBuilt) {
    Cache.Numeric.reset(CreateNumericCollator(*Cache.Collator));
    Cache.NumericBuilt = true;
  }
  return Cache.Numeric ? Cache.Numeric.get() : Cache.Collator.get();
}

// --- Bytes to UTF-16 ---------------------------------------------------------

// Windows-1252 at 0x80..0x9F; the five bytes it leaves undefined keep their
// C1 code points. 0xA0..0xFF equal Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Cp1252ToUnicode(unsigned char Byte) {
  if (Byte >= 0x80 && Byte < 0xA0)
    return Cp1252High[Byte - 0x80];
  return Byte;
}

bool IsAscii(std::string_view Text) {
  const char* P = Text.data();
  std::size_t N = Text.size();
  std::uint64_t Bits = 0;
  for (; N >= 8; P += 8, N -= 8) {
    std::uint64_t Word;
    std::memcpy(&Word, P, 8);
    Bits |= Word;
  }
  for (; N > 0; ++P, --N)
    Bits |= static_cast<unsigned char>(*P);
  return (Bits & 0x8080808080808080ULL) == 0;
}

// Decodes one UTF-8 sequence starting at Text[I]; returns its length, or 0
// when it is malformed (overlong forms and surrogates included).
int DecodeUtf8(std::string_view Text, std::size_t I, char32_t& CodePoint) {
  auto Byte = [&](std::size_t K) { return static_cast<unsigned char>(Text[K]); };
  unsigned char Lead = Byte(I);
  int Length;
  char32_t Min;
  if (Lead < 0x80) {
    CodePoint = Lead;
    return 1;
  }
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2, Min = 0x80, CodePoint = Lead & 0x1F;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3, Min = 0x800, CodePoint = Lead & 0x0F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4, Min = 0x10000, CodePoint = Lead & 0x07;
  } else {
    return 0;
  }
  if (Text.size() - I < static_cast<std::size_t>(Length))
    return 0;
  for (int K = 1; K < Length; ++K) {
    unsigned char Next = Byte(I + K);
    if ((Next & 0xC0) != 0x80)
      return 0;
    CodePoint = (CodePoint << 6) | (Next & 0x3F);
  }
  if (CodePoint < Min || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
    return 0;
  return Length;
}

// A grow-only scratch array: no zero fill and no shrinking, so the hot
// paths of a sort neither allocate nor touch more memory than they use.
template <typename T> class TScratch {
public:
  T* Reserve(std::size_t Size) {
    if (Size > FCapacity) {
      FCapacity = std::max(Size, 2 * FCapacity);
      FData = std::make_unique_for_overwrite<T[]>(FCapacity);
    }
    return FData.get();
  }
  T* Data() const { return FData.get(); }
  std::size_t Capacity() const { return FCapacity; }

private:
  std::unique_ptr<T[]> FData;
  std::size_t FCapacity = 0;
};

struct TUtf16 {
  const char16_t* Data;
  int32_t Length;
};

// Returns the number of UTF-16 units written, or -1 when Text is not valid
// UTF-8. Out holds at least Text.size() units, which always suffices.
std::ptrdiff_t DecodeUtf8ToUtf16(std::string_view Text, char16_t* Out) {
  char16_t* Start = Out;
  for (std::size_t I = 0; I < Text.size();) {
    char32_t CodePoint;
    int Length = DecodeUtf8(Text, I, CodePoint);
    if (Length == 0)
      return -1;
    I += Length;
    if (CodePoint < 0x10000) {
      *Out++ = static_cast<char16_t>(CodePoint);
      continue;
    }
    CodePoint -= 0x10000;
    *Out++ = static_cast<char16_t>(0xD800 + (CodePoint >> 10));
    *Out++ = static_cast<char16_t>(0xDC00 + (CodePoint & 0x3FF));
  }
  return Out - Start;
}

TUtf16 ToUtf16(std::string_view Text, TScratch<char16_t>& Buffer) {
  char16_t* Out = Buffer.Reserve(Text.size() + 1);
  auto Length = static_cast<int32_t>(Text.size());
  if (IsAscii(Text)) {
    for (int32_t I = 0; I < Length; ++I)
      Out[I] = static_cast<unsigned char>(Text[I]);
    return {Out, Length};
  }
  std::ptrdiff_t Decoded = DecodeUtf8ToUtf16(Text, Out);
  if (Decoded >= 0)
    return {Out, static_cast<int32_t>(Decoded)};
  for (int32_t I = 0; I < Length; ++I)
    Out[I] = Cp1252ToUnicode(static_cast<unsigned char>(Text[I]));
  return {Out, Length};
}

void AppendUtf8(char32_t CodePoint, std::string& Out) {
  if (CodePoint < 0x80) {
    Out += static_cast<char>(CodePoint);
  } else if (CodePoint < 0x800) {
    Out += static_cast<char>(0xC0 | (CodePoint >> 6));
    Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
  } else if (CodePoint < 0x10000) {
    Out += static_cast<char>(0xE0 | (CodePoint >> 12));
    Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (CodePoint >> 18));
    Out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
  }
}

// Case-folded UTF-8: its byte order is code point order, which is all that
// is left when ICU offers no collation at all.
std::string FoldedUtf8(TUtf16 Text) {
  std::vector<char16_t> Folded(static_cast<std::size_t>(Text.Length) * 3 + 1);
  UErrorCode Status = U_ZERO_ERROR;
  int32_t Length = u_strFoldCase(Folded.data(), static_cast<int32_t>(Folded.size()), Text.Data,
                                 Text.Length, U_FOLD_CASE_DEFAULT, &Status);
  if (U_FAILURE(Status))
    Length = 0;
  icu::UnicodeString Unicode(Folded.data(), Length);
  std::string Result;
  return Unicode.toUTF8String(Result);
}

// One thread-local block, so each call pays for one thread-local lookup.
struct TScratchBuffers {
  TScratch<char16_t> A, B;
  TScratch<uint8_t> Key;
  std::uint64_t BytesRead = 0;
};

thread_local TScratchBuffers Scratch;

} // namespace

// --- Published routines ------------------------------------------------------

namespace {

int CompareUtf16(TUtf16 A, TUtf16 B, bool NaturalOrder) {
  const icu::Collator* Collator = UserCollator(NaturalOrder);
  if (!Collator) {
    int Order = FoldedUtf8(A).compare(FoldedUtf8(B));
    return (Order > 0) - (Order < 0);
  }
  UErrorCode Status = U_ZERO_ERROR;
  return static_cast<int>(Collator->compare(A.Data, A.Length, B.Data, B.Length, Status));
}

} // namespace

int CompareLocaleText(std::string_view A, std::string_view B, bool NaturalOrder) {
  TScratchBuffers& Buffers = Scratch;
  Buffers.BytesRead += A.size() + B.size();
  const TUtf16 TextA = ToUtf16(A, Buffers.A);
  const TUtf16 TextB = ToUtf16(B, Buffers.B);
  return CompareUtf16(TextA, TextB, NaturalOrder);
}

std::u16string LocaleComparand(std::string_view Text) {
  TScratchBuffers& Buffers = Scratch;
  Buffers.BytesRead += Text.size();
  const TUtf16 Unicode = ToUtf16(Text, Buffers.A);
  return std::u16string(Unicode.Data, static_cast<std::size_t>(Unicode.Length));
}

int CompareLocaleText(std::string_view A, const std::u16string& B, bool NaturalOrder) {
  TScratchBuffers& Buffers = Scratch;
  Buffers.BytesRead += A.size();
  const TUtf16 TextA = ToUtf16(A, Buffers.A);
  return CompareUtf16(TextA, {B.data(), static_cast<int32_t>(B.size())}, NaturalOrder);
}

std::uint64_t LocaleBytesRead() {
  return Scratch.BytesRead;
}

std::string LocaleSortKey(std::string_view Text, bool NaturalOrder) {
  TScratchBuffers& Buffers = Scratch;
  Buffers.BytesRead += Text.size();
  TUtf16 Unicode = ToUtf16(Text, Buffers.A);
  const icu::Collator* Collator = UserCollator(NaturalOrder);
  if (!Collator)
    return FoldedUtf8(Unicode);
  uint8_t* Key = Buffers.Key.Reserve(256);
  auto Capacity = static_cast<int32_t>(Buffers.Key.Capacity());
  int32_t Needed = Collator->getSortKey(Unicode.Data, Unicode.Length, Key, Capacity);
  if (Needed > Capacity) {
    Key = Buffers.Key.Reserve(static_cast<std::size_t>(Needed));
    Needed = Collator->getSortKey(Unicode.Data, Unicode.Length, Key, Needed);
  }
  // ICU ends every key with a 0 byte and uses no 0 byte inside one, so
  // without the terminator a key that is a prefix of another sorts first,
  // exactly as ICU orders the texts.
  if (Needed > 0 && Key[Needed - 1] == 0)
    --Needed;
  return std::string(reinterpret_cast<const char*>(Key),
                     static_cast<std::size_t>(std::max(Needed, 0)));
}

std::string TextToUtf8(std::string_view Text) {
  if (IsAscii(Text))
    return std::string(Text);
  char32_t CodePoint;
  std::size_t I = 0;
  while (I < Text.size()) {
    int Length = DecodeUtf8(Text, I, CodePoint);
    if (Length == 0)
      break;
    I += Length;
  }
  if (I == Text.size())
    return std::string(Text);
  std::string Result;
  Result.reserve(Text.size() * 2);
  for (char C : Text)
    AppendUtf8(Cp1252ToUnicode(static_cast<unsigned char>(C)), Result);
  return Result;
}

} // namespace kest
