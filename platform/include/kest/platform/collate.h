// Locale-aware text comparison under the user locale (userlocale.h).
//
// Texts are bytes: they are read as UTF-8, or as Windows-1252 where a text is
// not valid UTF-8. Comparison follows the locale's collation with letter case
// ignored; accents and everything else still count. In natural order a run
// of decimal digits compares by its value ("a9" before "a10"), as ICU's
// numeric collation reads it: leading zeros do not count, and signs and
// decimal points stay characters of their own.
#pragma once

#include <kest/platform/userlocale.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kest {

// <0, 0 or >0 as A sorts before, equal to or after B under the user locale,
// case ignored.
int CompareLocaleText(std::string_view A, std::string_view B, bool NaturalOrder = false);

// The text as the comparison reads it, for a text that is compared with
// many others (a search text, a value looked up in a list): made once, it
// spares each comparison the reading of that text again.
std::u16string LocaleComparand(std::string_view Text);

// CompareLocaleText(A, B) for the B that LocaleComparand made: only A is
// read anew.
int CompareLocaleText(std::string_view A, const std::u16string& B, bool NaturalOrder = false);

// The bytes of text this thread has read for comparisons and sort keys so
// far: what a comparison costs grows with them.
std::uint64_t LocaleBytesRead();

// A byte string whose unsigned byte order (memcmp, shorter prefix first) is
// the order of CompareLocaleText with the same NaturalOrder: equal keys for
// equal texts.
std::string LocaleSortKey(std::string_view Text, bool NaturalOrder = false);

// The text as UTF-8: unchanged when it is valid UTF-8, else read as
// Windows-1252. Used for collation and for display.
std::string TextToUtf8(std::string_view Text);

} // namespace kest
