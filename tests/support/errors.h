// What an operation raised, as "<class>: <message>": the one form in which
// the tests compare errors, so that a check fails on the wrong class as well
// as on the wrong text. Needs no test framework, so the fuzz targets and
// child processes build their reports with it too.
#pragma once

#include <kest/platform/sysutils.h>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace kest::test {

// The class as the code names it, without the component's namespace.
inline std::string ClassName(const std::type_info& Type) {
  int Status = 0;
  std::unique_ptr<char, void (*)(void*)> Name(
      abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status), std::free);
  std::string Result = Status == 0 ? Name.get() : Type.name();
  if (Result.starts_with("kest::"))
    Result.erase(0, 6);
  return Result;
}

// The error of class TError with Message, in the form Raised returns.
template <class TError> std::string ErrorText(const std::string& Message) {
  return ClassName(typeid(TError)) + ": " + Message;
}

// The exact class and message of what Operation raised; "" when it ran
// through. The component's messages are taken whole, as they may hold a
// NUL byte that what() would end at.
inline std::string Raised(const std::function<void()>& Operation) {
  try {
    Operation();
  } catch (const Exception& E) {
    return ClassName(typeid(E)) + ": " + E.Message();
  } catch (const std::exception& E) {
    return ClassName(typeid(E)) + ": " + E.what();
  }
  return "";
}

} // namespace kest::test

// Expects Statement to raise exactly ErrorClass (not a class derived from
// it) with exactly Message; streams like EXPECT_EQ.
#define EXPECT_THROW_MSG(Statement, ErrorClass, Message)                                           \
  EXPECT_EQ(::kest::test::Raised([&] { Statement; }), ::kest::test::ErrorText<ErrorClass>(Message))
