// Every command under an address-space limit too tight for its object, and
// looser ones: a run ends with its own outcome or with exit 3 and the one
// out-of-memory message (in its JSON report too), never by a signal.
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizers' allocator takes no address-space limit

#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "bench/hostile_objects.h"
#include "tests/cli/cli_runner.h"

namespace {

using clitest::Outcome;

// Starts the program with fork and exec by hand, because the limit has to be set in the child
// between the two; the test process itself keeps its memory.
class MemoryLimit : public clitest::Workspace {
 protected:
  // brackwen with arguments in a child whose address space is held to limit bytes (0: none).
  Outcome runWithin(std::size_t limit, const std::vector<std::string>& arguments) const {
    // Output goes to files that are read after the child has ended. With pipes, a long --values
    // listing could fill one and block the child while the parent waits for it.
    const std::string out = path("stdout").string(), err = path("stderr").string();
    const pid_t child = ::fork();
    if (child == 0) {
      const int input = ::open("/dev/null", O_RDONLY), output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                errors = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // 126 marks a setup that failed before the program started and 127 a failed exec. _exit
      // leaves at once, so the child neither returns into the test runner nor flushes the buffers
      // it copied from the parent.
      if (input < 0 || output < 0 || errors < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(errors, 2) < 0)
        ::_exit(126);
      // Soft and hard limit are the same, so an unprivileged program cannot raise its bound again.
      // The limit survives execv.
      const rlimit bound{limit, limit};
      if (limit > 0 && ::setrlimit(RLIMIT_AS, &bound) != 0) ::_exit(126);
      std::string program = BRACKWEN_CLI_FILE;
      // execv takes pointers to non-const characters, so the words are copied. argv points into
      // these strings, which must stay unchanged until the call.
      std::vector<std::string> words = arguments;
      std::vector<char*> argv{program.data()};
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    Outcome outcome;
    // A signal becomes 1000 plus its number, such as 1011 for signal 11. Exit statuses end at 255,
    // so the two ranges cannot meet.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
    outcome.out = clitest::readText(out);
    outcome.err = clitest::readText(err);
    return outcome;
  }
};

// Each command runs once without a limit to learn its own outcome, then under three limits. A
// limited run must either end with that same status or report running out of memory.
TEST_F(MemoryLimit, EveryCommandRunningOutIsExitThreeWithTheOneMessage) {
  const mesh::Object grids = bench::coincidentGrids(100'000);  // 200,000 points in all
  const std::size_t points = grids.points.size() / 2;            // the target's first
  const std::string object = save("grid.lwo", grids).string();
  const std::string out = path("out.lwo").string(), picture = path("out.png").string();
  // Half of the 200,000 points is 100,000, so this reads "points:100010-100020", a range within
  // the second grid, which is the target.
  const std::string targetPoints = "points:" + std::to_string(points + 10) + "-" + std::to_string(points + 20);
  const std::vector<std::vector<std::string>> commands = {
      {"info", object},
      {"info", object, "--values"},
      {"info", object, "--values", "--json"},
      {"info", object, object, "--values", "--json"},
      {"transfer", object, "--fg", "2", "--bg", "1", "--choose", "all", "-o", out},
      {"transfer", object, "--fg", "2", "--from", object, "--from-layers", "1", "--choose", "all", "--json", "-o", out},
      {"transfer", object, "--fg", "2", "--bg", "1", "--choose", "all", "--sample", "surface", "--json", "-o", "-"},
      {"normalize", object, "--fg", "1", "--choose", "weight:*", "--json", "-o", out},
      {"falloff", object, "--fg", "2", "--weight-map", "Falloff", "--select", targetPoints, "-o", out},
      {"show", object, "--map", "weight:Weight", "--json", "-o", picture},
  };
  const std::string message = "brackwen: out of memory: the run needed more memory than the system would give\n";
  for (const std::vector<std::string>& command : commands) {
    std::string shown;
    for (std::size_t i = 0; i < command.size(); ++i) shown += (i == 0 ? "" : " ") + command[i];
    SCOPED_TRACE(shown);
    // Status 0 or 1 is accepted as the command's own outcome. A death by signal, at 1000 or more,
    // fails here before any limit is tried.
    const Outcome free = runWithin(0, command);
    ASSERT_LE(free.status, 1) << free.err;
    const bool json = std::find(command.begin(), command.end(), "--json") != command.end();
    const bool batch = command[0] == "info" && command[2] == object;
    for (std::size_t megabytes : {48, 96, 128}) {
      SCOPED_TRACE(std::to_string(megabytes) + " MB");
      // Shifting by 20 turns megabytes into bytes: 48 becomes 50,331,648.
      const Outcome limited = runWithin(megabytes << 20, command);
      // The same status as the free run means that the memory sufficed, and there is no failure to
      // look at.
      if (limited.status == free.status) continue;
      ASSERT_EQ(limited.status, 3) << limited.err.substr(0, 500);
      const bool toStream = command.back() == "-";  // the report a line on standard error, after the message
      if (batch) {
        EXPECT_NE(limited.err.find("== " + object + " ==\n" + message), std::string::npos) << limited.err;
      } else {
        // When the report shares standard error the message has to come first. Otherwise it must
        // be the last thing there, and other lines may stand before it.
        EXPECT_TRUE(toStream ? limited.err.starts_with(message) : limited.err.ends_with(message))
            << limited.err.substr(0, 500);
      }
      if (json) {
        std::istringstream lines(toStream ? limited.err.substr(message.size()) : limited.out);
        nlohmann::json report;
        // A batch, or a report sent to standard error, is read as one JSON value per line. Any
        // other report may span lines, so it is read up to a '\0', which JSON text does not
        // contain, and thus in one piece.
        for (std::string line; std::getline(lines, line, batch || toStream ? '\n' : '\0');) {
          ASSERT_NO_THROW(report = nlohmann::json::parse(line)) << line.substr(0, 500);
          // Within a batch one object may finish while another runs out, so a report with the free
          // run's status needs no error code. A line that holds "objects" is checked for being
          // valid JSON and no more.
          if (!report.contains("objects") && report["status"] != free.status) {
            EXPECT_EQ(report["errorCode"], "memory.exhausted") << line.substr(0, 500);
          }
        }
      }
      if (megabytes == 48) {
        EXPECT_EQ(limited.status, 3);
      }
    }
  }
}

}  // namespace

#endif
