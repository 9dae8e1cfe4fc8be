#include <kest/platform/userlocale.h>

#include <atomic>
#include <cstdlib>

namespace kest {

namespace {

// POSIX treats an empty variable like an unset one.
std::string EnvValue(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value ? std::string(Value) : std::string();
}

std::string LocaleFromEnvironment(const char* Category) {
  for (const char* Name : {"LC_ALL", Category, "LANG"}) {
    std::string Value = EnvValue(Name);
    if (!Value.empty())
      return Value;
  }
  return {};
}

struct TUserLocales {
  std::string Collation;
  std::string Time;
};

TUserLocales& UserLocales() {
  static TUserLocales Locales{LocaleFromEnvironment("LC_COLLATE"),
                              LocaleFromEnvironment("LC_TIME")};
  return Locales;
}

// Starts at 1 so that a cache holding 0 is stale before its first use.
std::atomic<std::uint64_t> Generation{1};

} // namespace

std::string UserLocale() {
  return UserLocales().Collation;
}

std::string UserTimeLocale() {
  return UserLocales().Time;
}

void SetUserLocale(const std::string& LocaleName) {
  UserLocales() = {LocaleName, LocaleName};
  ++Generation;
}

std::uint64_t UserLocaleGeneration() {
  return Generation.load(std::memory_order_relaxed);
}

std::string IcuLocaleId(const std::string& LocaleName) {
  // "de_DE.UTF-8@euro": the code set and a POSIX modifier mean nothing to
  // ICU; ICU keywords ("@collation=phonebook") are kept.
  std::string Base = LocaleName.substr(0, LocaleName.find_first_of(".@"));
  std::size_t At = LocaleName.find('@');
  if (Base.empty() || Base == "C" || Base == "POSIX")
    return {};
  if (At != std::string::npos && LocaleName.find('=', At) != std::string::npos)
    Base += LocaleName.substr(At);
  return Base;
}

} // namespace kest
