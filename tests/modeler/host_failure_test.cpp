// A host service that fails inside the Modeler (memory running out) must not
// throw into the module, whose C code cannot take an exception: the module
// gets the service's refusal and goes on, and the run rethrows the failure
// once the module has returned.
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)  // the sanitizers' allocator takes no address-space limit

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <string>

#include "host/panels.h"
#include "modeler/modeler.h"
#include "modeler/panel_toolkit.h"
#include "tests/modeler/host_session.h"

namespace modeler {
namespace {

using testing::Host;

std::size_t addressSpaceInUse() {
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * std::size_t(::sysconf(_SC_PAGESIZE));
}

enum ChildExit { rethrown = 0, notRethrown = 2, otherFailure = 3, moduleStopped = 4 };

// In a child process under an address-space limit that leaves no room for the
// host's copy of a 256 MB text handed to one of its services.
TEST(HostFailure, MemoryRunningOutInAServiceIsRethrownAfterTheModuleReturns) {
  struct Case {
    const char* service;
    void (*call)(const Host& host, const char* text);
  };
  const Case cases[] = {
      {"an info message", [](const Host& host, const char* text) { host.messages()->info(text, nullptr); }},
      {"a panel's title",
       [](const Host& host, const char* text) {
         const auto* panels = static_cast<const LWPanelFuncs*>(host.global(LWPANELFUNCS_GLOBAL, 0));
         if (panels->create(text, nullptr) != nullptr) ::_exit(notRethrown);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Modeler modeler(testing::smallObject());
      const std::string huge(std::size_t(256) << 20, 'x');
      const rlimit limit{addressSpaceInUse() + (std::size_t(64) << 20), RLIM_INFINITY};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(otherFailure);
      bool wentOn = false;
      try {
        // noexcept as the module's C code is: an exception reaching it ends the process.
        testing::runAsActivation(modeler, [&](const Host& host) noexcept {
          c.call(host, huge.c_str());
          wentOn = host.stateQuery() != nullptr;  // the host still answers after the refusal
        });
        modeler.panels().rethrowDriverFailure();
      } catch (const std::bad_alloc&) {
        ::_exit(wentOn ? rethrown : moduleStopped);
      } catch (...) {
        ::_exit(otherFailure);
      }
      ::_exit(notRethrown);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the activation ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), rethrown);
  }
}

}  // namespace
}  // namespace modeler

#endif
