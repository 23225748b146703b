// The batch's own order and sums, with runs made up to end out of order,
// and the real runs of a batch on threads of one process over one source
// object that none of them may write (the sanitizer build runs these too).
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bench/realistic_objects.h"
#include "cli/batch/batch.h"
#include "cli/options/exit_status.h"
#include "cli/run/driver.h"
#include "lwo/file_io.h"
#include "lwo/new_object.h"
#include "lwo/reader.h"
#include "tests/cli/json_schema_check.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs that end in the reverse of their order, each telling its number.
cli::ObjectEnd madeUpRun(std::size_t index, std::size_t count, std::ostream& out, std::ostream& err,
                         const std::vector<int>& statuses) {
  // Of five runs the first sleeps 25 ms and the last 5 ms, so once several run at a time the later
  // ones tend to end first.
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * (count - index)));
  // The document is spread over several lines with a space after each colon, so the batch has to
  // rewrite it to give one compact line per object. In text form the same words simply serve as
  // the report.
  out << "{\n  \"command\": \"info\",\n  \"object\": \"o" << index << "\",\n  \"outcome\": \"done\",\n  \"status\": "
      << statuses[index] << "\n}\n";
  if (statuses[index] != 0) err << "brackwen: o" << index << ": failed\n";
  // A status of 1 writes a message but returns no error text or code, since such a run stopped
  // rather than failed. From 2 upwards both are filled in.
  if (statuses[index] < 2) return {statuses[index], nullptr, std::nullopt, "", nullptr};
  return {statuses[index], nullptr, std::nullopt, "o" + std::to_string(index) + ": failed", "object.damaged"};
}

TEST(BatchOrder, TellsEachObjectInTheOrderGivenWhateverOrderTheyEndIn) {
  const std::vector<std::string> objects = {"o0", "o1", "o2", "o3", "o4"};
  // The worst status stands second, so neither the first nor the last object's status would pass
  // for it.
  const std::vector<int> statuses = {0, 3, 1, 0, 2};
  for (bool json : {false, true}) {
    // One job, fewer jobs than objects, and more jobs than objects.
    for (unsigned jobs : {1u, 3u, 8u}) {
      SCOPED_TRACE(std::to_string(jobs) + (json ? " json" : " text"));
      std::ostringstream out, err;
      cli::BatchSetting setting{"info", json, jobs, nullptr, false};
      const int status = cli::runBatch(
          objects, setting,
          [&](std::size_t index, std::ostream& o, std::ostream& e) { return madeUpRun(index, objects.size(), o, e, statuses); },
          out, err);
      EXPECT_EQ(status, 3) << "the worst: the highest";
      // Each search starts where the last heading was found, so a heading that came too early is
      // not found and the order is proved along with the presence.
      std::size_t at = 0;
      for (std::size_t k = 0; k < objects.size(); ++k) {
        const std::size_t next = out.str().find(json ? "\"object\":\"o" + std::to_string(k) + "\"" : "== o" + std::to_string(k) + " ==", at);
        ASSERT_NE(next, std::string::npos) << out.str();
        at = next;
      }
      // The text is the same for each number of jobs and for both forms. o0 and o3 wrote no
      // message, so they get no heading here.
      EXPECT_EQ(err.str(), "== o1 ==\nbrackwen: o1: failed\n== o2 ==\nbrackwen: o2: failed\n== o4 ==\nbrackwen: o4: failed\n");
      if (json) {
        std::istringstream lines(out.str());
        std::size_t count = 0;
        // Parsing with exceptions turned off gives a discarded value for a bad line, so the test
        // can show that line instead of ending in a throw.
        for (std::string line; std::getline(lines, line); ++count)
          EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line;
        EXPECT_EQ(count, objects.size() + 1) << "a line per object, then the summary";
      }
    }
  }
}

// On one terminal the heading on standard output serves the messages too.
TEST(BatchOrder, OneTerminalShowsEachHeadingOnce) {
  // One stream stands for both outputs, so the text shows how the two are interleaved.
  std::ostringstream both;
  cli::BatchSetting setting{"info", false, 2, nullptr, true};
  cli::runBatch({"a", "b"}, setting,
                [](std::size_t index, std::ostream& out, std::ostream& err) {
                  out << "report " << index << "\n";
                  err << "message " << index << "\n";
                  return cli::ObjectEnd{};
                },
                both, both);
  // The comparison stops at the empty line before the summary table, whose times change. Within an
  // object the messages come before the report, although the run wrote them after it.
  EXPECT_EQ(both.str().substr(0, both.str().find("\nobject")),
            "== a ==\nmessage 0\nreport 0\n\n== b ==\nmessage 1\nreport 1\n");
}

TEST(BatchOrder, TheSummaryDocumentKeepsTheDocumentedShape) {
  // The byte 0xff cannot occur in UTF-8, so the fourth name does not fit into a JSON string as it
  // is.
  std::vector<cli::ObjectTold> told = {{"a.lwo", {0, "unchanged", std::nullopt, "", nullptr}, 2ms},
                                       {"b.lwo", {1, "nothing-done", std::nullopt, "", nullptr}, 3ms},
                                       {"c.lwo", {1, "cancelled", std::nullopt, "", nullptr}, 1ms},
                                       {"d\xff.lwo", {0, nullptr, "out/d.lwo", "", nullptr}, 1ms},
                                       {"e.lwo", {1, "cancelled", std::nullopt, "", nullptr}, 1ms}};
  const nlohmann::json summary = cli::summaryDocument("transfer", told, 9ms);
  EXPECT_EQ(clitest::shapeErrors(clitest::documentedReportShape(), summary), "") << summary.dump(2);
  EXPECT_EQ(summary["status"], 1);
  // The worst status is 1, held by three objects. b.lwo is the first of them, so its outcome
  // counts, although "cancelled" occurs more often.
  EXPECT_EQ(summary["outcome"], "nothing-done") << "the first object's of the worst status";
  EXPECT_EQ(summary["counts"], nlohmann::json::parse(R"({"unchanged": 1, "nothing-done": 1, "cancelled": 2, "done": 1})"));
  EXPECT_FALSE(summary["objects"][1].contains("errorCode")) << "a run that stopped did not fail";
  // The name's bytes in hexadecimal: 64 for "d", ff, 2e for the dot, then 6c 77 6f for "lwo".
  EXPECT_EQ(summary["objects"][3]["objectBytes"], "64ff2e6c776f");
  // An outcome given as null is worked out from the status: 0 becomes "done", and 3 below becomes
  // "file".
  EXPECT_EQ(summary["objects"][3]["outcome"], "done");
  EXPECT_EQ(summary["objects"][3]["written"], "out/d.lwo");
  EXPECT_EQ(summary["objects"][0]["written"], nullptr);

  // One more object with status 3 lifts the worst from 1 to 3, so the summary's outcome must
  // change with it, although this object comes last.
  told.push_back({"f.lwo", {3, nullptr, std::nullopt, "f.lwo: cannot open: No such file or directory", "object.unreadable"}, 1ms});
  const nlohmann::json failed = cli::summaryDocument("transfer", told, 9ms);
  EXPECT_EQ(clitest::shapeErrors(clitest::documentedReportShape(), failed), "") << failed.dump(2);
  EXPECT_EQ(failed["outcome"], "file");
  EXPECT_EQ(failed["counts"]["file"], 1);
  EXPECT_EQ(failed["objects"][5]["errorCode"], "object.unreadable");
  EXPECT_EQ(failed["objects"][5]["error"], "f.lwo: cannot open: No such file or directory");
}

// Real transfers on threads of one process, each with its own Modeler and
// loaded module, all over one source object read once: each result is the
// one a run alone gives, and the source is as it was read.
TEST(BatchInProcess, ParallelRunsOverOneSourceGiveWhatEachRunAloneGives) {
  // The clock's count in the name keeps the files of separate runs of this test apart.
  const fs::path folder =
      fs::temp_directory_path() / ("brackwen-batch-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(folder);
  // The module is looked for beside the command's own program file, so both must have been built
  // into one folder.
  const std::string module = (fs::path(BRACKWEN_CLI_FILE).parent_path() / "Brackwen.p").string();
  const mesh::Object sourceObject = bench::realisticSource(900);
  const lwo::Surfaces surfaces{{std::string(bench::surfaceName)}, {}};
  const std::string sourcePath = (folder / "source.lwo").string();
  lwo::replaceFile(sourcePath, lwo::writeNewObject(sourceObject, surfaces));
  std::vector<std::string> objects;
  for (std::uint64_t k = 0; k < 6; ++k) {
    objects.push_back((folder / ("target-" + std::to_string(k) + ".lwo")).string());
    lwo::replaceFile(objects.back(), lwo::writeNewObject(bench::shuffledTarget(sourceObject, 77 + k), surfaces));
  }
  auto options = [&](const std::string& object, const std::string& output) {
    cli::RunOptions given;
    given.command = "transfer";
    given.object = object;
    given.from = sourcePath;
    given.choices = {"all"};
    given.output = output;
    return given;
  };
  // These runs go one after another before the batch starts. Their reports and ".alone" files are
  // what the parallel runs are measured by.
  std::vector<std::string> alone;
  for (const std::string& object : objects) {
    std::ostringstream out, err;
    ASSERT_EQ(cli::runCommand(module, "Brackwen", options(object, object + ".alone"), {out, err}), 0) << err.str();
    alone.push_back(out.str());
  }
  const lwo::LoadedObject source = lwo::readObject(sourcePath);
  // The object is kept in its written form, so one comparison of bytes after the batch covers all
  // that the writer puts into a file.
  const std::vector<std::uint8_t> sourceBytes = lwo::writeNewObject(source.object, surfaces);
  std::ostringstream out, err;
  // Six jobs for six objects, so all the runs may overlap on the shared source.
  cli::BatchSetting setting{"transfer", false, 6, nullptr, false};
  const int status = cli::runBatch(
      objects, setting,
      [&](std::size_t index, std::ostream& o, std::ostream& e) {
        // Each call has its own end, which runCommand fills in through the pointer. The source is
        // handed over already read, and it must outlive the batch because all the threads look at
        // the same object.
        cli::ObjectEnd end;
        cli::runCommand(module, "Brackwen", options(objects[index], objects[index] + ".batch"), {o, e}, nullptr,
                        {&source, &end});
        return end;
      },
      out, err);
  EXPECT_EQ(status, 0) << err.str();
  for (std::size_t k = 0; k < objects.size(); ++k) {
    // The report names its result file, and this is put right before the comparison. Both endings
    // have 6 characters, and only the first place is replaced, so the report must name the file
    // once.
    std::string told = alone[k];
    told.replace(told.find(".alone"), 6, ".batch");
    EXPECT_NE(out.str().find("== " + objects[k] + " ==\n" + told), std::string::npos) << out.str();
    EXPECT_EQ(lwo::readFileBytes(objects[k] + ".batch"), lwo::readFileBytes(objects[k] + ".alone"));
  }
  EXPECT_EQ(lwo::writeNewObject(source.object, surfaces), sourceBytes) << "the shared source is never written";
  fs::remove_all(folder);
}

}  // namespace
