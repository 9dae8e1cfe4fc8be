// The process-wide user locale: one small piece that the collation and the
// date and time settings both read. Each keeps what it built from the
// locale together with the generation it was built for, and builds again
// when the generation has moved on, so neither calls the other.
#pragma once

#include <cstdint>
#include <string>

namespace kest {

// The user locale, read from LC_ALL, LC_COLLATE / LC_TIME and LANG at first
// use ("de_DE.UTF-8" style names; "C" and "POSIX" mean no locale settings).
// Setting it replaces the collation and the date and time settings.
std::string UserLocale();
void SetUserLocale(const std::string& LocaleName);

// The locale the date and time settings come from: the user locale, or the
// one the environment names for LC_TIME when it differs from LC_COLLATE.
std::string UserTimeLocale();

// Counts the changes of the user locale; what is built from the locale
// is stale once this differs from the value it was built at.
std::uint64_t UserLocaleGeneration();

// The ICU locale id of a locale name: "de_DE.UTF-8" gives "de_DE"; "C",
// "POSIX", "C.UTF-8" and the empty name give "" (no locale settings).
std::string IcuLocaleId(const std::string& LocaleName);

} // namespace kest
