// The user locale of a test: set for the test alone and given back
// afterwards, so that no test sees what another one chose and none depends
// on the machine's environment.
#pragma once

#include <kest/platform/collate.h>

#include <gtest/gtest.h>

#include <string>

namespace kest::test {

// Sets the user locale for its own lifetime; the locale before comes back
// with the format settings it gives, whatever the test changed in them.
class TUserLocale {
public:
  explicit TUserLocale(const std::string& Name) : FSaved(UserLocale()) { SetUserLocale(Name); }
  ~TUserLocale() { SetUserLocale(FSaved); }
  TUserLocale(const TUserLocale&) = delete;
  TUserLocale& operator=(const TUserLocale&) = delete;

private:
  std::string FSaved;
};

// A test that runs in Locale; UseLocale switches it within the test.
class LocaleTest : public testing::Test {
protected:
  explicit LocaleTest(const std::string& Locale = "C") : FLocale(Locale) {}
  static void UseLocale(const std::string& Name) { SetUserLocale(Name); }

private:
  TUserLocale FLocale;
};

// The collation and date tests of the component expect German rules.
class GermanLocaleTest : public LocaleTest {
protected:
  GermanLocaleTest() : LocaleTest("de_DE") {}
};

} // namespace kest::test
