// The process-wide user locale and locale-aware text comparison.
//
// Texts are bytes: they are read as UTF-8, or as Windows-1252 where a text is
// not valid UTF-8. Comparison follows the locale's collation with letter case
// ignored; accents and everything else still count.
#pragma once

#include <string>
#include <string_view>

namespace kest {

// The user locale, read from LC_ALL, LC_COLLATE / LC_TIME and LANG at first
// use ("de_DE.UTF-8" style names; "C" and "POSIX" mean no locale settings).
// Setting it replaces the collation and reloads FormatSettings().
std::string UserLocale();
void SetUserLocale(const std::string& LocaleName);

// The locale the date and time settings come from: the user locale, or the
// one the environment names for LC_TIME when it differs from LC_COLLATE.
std::string UserTimeLocale();

// The ICU locale id of a locale name: "de_DE.UTF-8" gives "de_DE"; "C",
// "POSIX", "C.UTF-8" and the empty name give "" (no locale settings).
std::string IcuLocaleId(const std::string& LocaleName);

// <0, 0 or >0 as A sorts before, equal to or after B under the user locale,
// case ignored.
int CompareLocaleText(std::string_view A, std::string_view B);

// A byte string whose unsigned byte order (memcmp, shorter prefix first) is
// the order of CompareLocaleText: equal keys for equal texts.
std::string LocaleSortKey(std::string_view Text);

// The text as UTF-8: unchanged when it is valid UTF-8, else read as
// Windows-1252. Used for collation and for display.
std::string TextToUtf8(std::string_view Text);

} // namespace kest
