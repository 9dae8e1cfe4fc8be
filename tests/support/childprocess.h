// Tests that set a process limit run their body in a child process of its
// own, so that the limit ends with the child.
#pragma once

#include "tests/support/errors.h"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace kest::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool AddressSanitizer = true;
#else
inline constexpr bool AddressSanitizer = false;
#endif
#else
inline constexpr bool AddressSanitizer = false;
#endif

// Runs Body in a child process and returns its report: empty when all went
// as expected, otherwise what did not. An exception leaving Body or the
// child dying is reported too.
inline std::string InChild(const std::function<std::string()>& Body) {
  int Pipe[2];
  if (::pipe(Pipe) != 0)
    return "no pipe";
  const pid_t Child = ::fork();
  if (Child == 0) {
    ::close(Pipe[0]);
    std::string Report;
    try {
      Report = Body();
    } catch (const std::exception& E) {
      Report = "escaped: " + ClassName(typeid(E)) + ": " + E.what();
    }
    for (std::size_t Done = 0; Done < Report.size();) {
      ssize_t Written = ::write(Pipe[1], Report.data() + Done, Report.size() - Done);
      if (Written <= 0)
        break;
      Done += static_cast<std::size_t>(Written);
    }
    ::_exit(0);
  }
  ::close(Pipe[1]);
  std::string Report;
  char Buffer[4096];
  for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
    Report.append(Buffer, static_cast<std::size_t>(Got));
  ::close(Pipe[0]);
  int Status = 0;
  ::waitpid(Child, &Status, 0);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    Report += "child ended with status " + std::to_string(Status);
  return Report;
}

// What a child finds wrong, one line each.
class TFindings {
public:
  void Expect(bool Holds, const std::string& What) {
    if (!Holds)
      FText += What + "\n";
  }
  void ExpectEqual(const std::string& Actual, const std::string& Expected,
                   const std::string& What) {
    Expect(Actual == Expected, What + ": \"" + Actual + "\", expected \"" + Expected + "\"");
  }
  const std::string& Text() const { return FText; }

private:
  std::string FText;
};

// Users that own nothing on a test machine: the unprivileged user and two
// ids beside it, for the cases that need another user than the saver.
inline constexpr uid_t Nobody = 65534;
inline constexpr uid_t OtherUser = 65533;
inline constexpr uid_t ThirdUser = 65532;

// Makes the calling child process run as User, in the group of the same id
// and in Groups besides. For a child only: there is no way back. Returns
// why it could not, "" when it did.
inline std::string BecomeUser(uid_t User, const std::vector<gid_t>& Groups = {}) {
  if (::geteuid() != 0)
    return "changing to another user needs root";
  if (::setgroups(Groups.size(), Groups.data()) != 0 || ::setgid(User) != 0 || ::setuid(User) != 0)
    return "cannot become user " + std::to_string(User) + ": " + std::strerror(errno);
  return "";
}

// The address space the process holds now, in bytes.
inline std::size_t AddressSpace() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind("VmSize:", 0) == 0)
      return std::stoull(Line.substr(7)) * 1024;
  return 0;
}

// At most the hard limit; RLIM_INFINITY lifts the soft limit to it.
inline void LimitAddressSpace(rlim_t Bytes) {
  rlimit Limit{};
  ::getrlimit(RLIMIT_AS, &Limit);
  Limit.rlim_cur = std::min(Bytes, Limit.rlim_max);
  ::setrlimit(RLIMIT_AS, &Limit);
}

} // namespace kest::test
