// brackwen transfer tells what it will erase, skip or cannot do: warnings of
// the maps a run may change, --choose all against --choose every, counts of
// values that changed, the set of points without a partner, the layers used,
// and hints after the module's messages.
#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_runner.h"
#include "tests/cli/transfer_objects.h"

namespace {

using clitest::mapValue;
using clitest::Outcome;
using mesh::typeCode;

// Exit statuses the tests compare with Outcome::status; unscoped, so they convert to int in the
// Case tables. A run that finds every value already in place still ends with success. stopped
// covers a run that copies nothing, one that --strict refuses and one that ends in a module
// message; usage means the command line itself was refused.
enum Exit { success = 0, stopped = 1, usage = 2 };

// An empty part is found in every text, so a table entry where "" means none has to be branched on
// before this is called.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Fixture for runs inside a workspace directory. The tests of a loop share one output name, so a
// test that checks whether a run wrote it must first remove what an earlier run left there.
class TransferOutcome : public clitest::Workspace {
 protected:
  // Names the output file without creating it; it exists once a run given this path with -o has
  // written it.
  std::string out() const { return path("out.lwo").string(); }
};

// The old quads with "Arm" taken off the given points. The points themselves stay, so they still
// pair with the target, but the source has no weight to give there: {0, 1} leaves weights on
// points 2 to 5. The unchecked findMap relies on oldQuads adding "Arm".
mesh::Object withoutArmOn(std::vector<std::uint32_t> points) {
  mesh::Object object = clitest::oldQuads();
  for (std::uint32_t p : points) object.findMap(typeCode("WGHT"), "Arm")->remove(p);
  return object;
}

mesh::Object newQuads(bool weights, std::optional<bool> uvSeams, bool newPaint = false) {
  mesh::Object object = clitest::quadPair("New");
  if (weights) clitest::addWeights(object, "Arm", 0.5f);
  if (uvSeams) clitest::addUvs(object, 0.05f, *uvSeams);
  if (newPaint) clitest::addWeights(object, "NewPaint", 0.25f);
  return object;
}

// The warnings tell what the run will do with the options given: by default
// the UVs the target lacks are added, seams too, and there is no loss to warn of.
TEST_F(TransferOutcome, WarnsBeforeThePanelOfWhatTheChosenMapsLoseOrCannotHold) {
  // One run and what it must report. The warning is looked for in the text output; map, figure and
  // value pick one number from the preflight list of the JSON report.
  struct Case {
    const char* name;
    mesh::Object target, source;
    std::vector<std::string> choose;  // and further options
    const char* warning;  // "" for none
    const char* map;      // the preflight entry of the JSON report
    const char* figure;
    std::size_t value;
    // Defaults to success, so that only the case where nothing can be copied has to name a status.
    int status = success;
  };
  // The figures follow from the helpers. Without a UV map on the target, all 6 points cannot gain
  // a value unless the run may add it. Points 1 and 4 carry the seam, hence 2 flattened.
  // "NewPaint" has values on 6 points and the source on none, hence 6 removed; withoutArmOn({0,
  // 1}) makes that 2 for "Arm".
  const Case cases[] = {
      // Nothing copied: exit 1, outcome "nothing-done" (transfer_cli_test.cpp).
      {"a UV map missing on the target, not added", newQuads(false, std::nullopt), clitest::oldQuads(),
       {"uv:UV", "--no-add-missing-uvs"},
       "brackwen: warning: TXUV \"UV\": 6 selected points have no value on the target, so they cannot gain one "
       "(without --no-add-missing-uvs the run adds them)",
       "UV", "cannotGain", 6, stopped},
      {"a UV map missing on the target", newQuads(false, std::nullopt), clitest::oldQuads(), {"uv:UV"}, "", "UV",
       "cannotGain", 0},
      {"a flat UV map on the target, seams not added", newQuads(false, false), clitest::oldQuads(),
       {"uv:UV", "--no-add-missing-uvs"},
       "brackwen: warning: TXUV \"UV\": 2 points have per-polygon values in the source but only a point value on the "
       "target: each takes one polygon's value (without --no-add-missing-uvs the run adds the seams)",
       "UV", "flattened", 2},
      {"a flat UV map on the target", newQuads(false, false), clitest::oldQuads(), {"uv:UV"}, "", "UV", "flattened", 0},
      {"a map only on the target", newQuads(true, true, true), clitest::oldQuads(), {"every"},
       "brackwen: warning: WGHT \"NewPaint\": the source has no values on the 6 matched points; choosing it removes them",
       "NewPaint", "removed", 6},
      {"a map the source holds on some points", newQuads(true, true), withoutArmOn({0, 1}), {"weight:Arm"},
       "brackwen: warning: WGHT \"Arm\": the source has no values on 2 of the 6 matched points, where the target has "
       "one; choosing it removes those",
       "Arm", "removed", 2},
      {"nothing lost", newQuads(true, true), clitest::oldQuads(), {"every"}, "", "Arm", "sourceHeld", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> choose;
    for (const std::string& word : c.choose) {
      // Only a word that starts with "--" passes as it is; any other is a map to choose. So
      // {"uv:UV", "--no-add-missing-uvs"} becomes --choose uv:UV --no-add-missing-uvs.
      if (word.rfind("--", 0) == 0) choose.push_back(word);
      else choose.insert(choose.end(), {"--choose", word});
    }
    Outcome text = transferFrom(c.target, c.source, choose);
    EXPECT_EQ(text.status, c.status) << text.err;
    // With no warning expected, the word itself must be absent from the error output; searching
    // for the empty string would succeed on any text.
    if (*c.warning != '\0') EXPECT_TRUE(contains(text.err, c.warning)) << text.err;
    else EXPECT_FALSE(contains(text.err, "warning")) << text.err;

    // Repeats the same run with the same choices, so the report must agree with the text checked
    // above, exit status included.
    choose.insert(choose.end(), {"--report", "json"});
    Outcome json = transferFrom(c.target, c.source, choose);
    // An assertion that ends the test, because the parsing below needs the report of a run that
    // went as planned.
    ASSERT_EQ(json.status, c.status) << json.err;
    EXPECT_FALSE(contains(json.err, "warning")) << "the JSON report holds them: " << json.err;
    const nlohmann::json report = nlohmann::json::parse(json.out);
    // Without this flag a report that does not list the map would pass, as the checks inside the
    // loop would never run.
    bool found = false;
    for (const auto& entry : report["preflight"]) {
      // Matching by name alone is enough here, since no two maps in these objects share a name.
      if (entry["name"] != c.map) continue;
      found = true;
      EXPECT_EQ(entry[c.figure], c.value) << entry.dump();
      // Pairing goes by position and does not depend on the maps, so it is 6 even where nothing
      // can be copied.
      EXPECT_EQ(entry["matched"], 6);
      EXPECT_EQ(entry["warnings"].size(), *c.warning != '\0' ? 1u : 0u) << entry.dump();
    }
    EXPECT_TRUE(found) << report["preflight"].dump();
  }
}

// "Copy everything from the old mesh" leaves a map that only the new one has;
// ticking every listed map empties it, as the module's copy does.
TEST_F(TransferOutcome, ChooseAllCopiesWhatTheSourceHoldsAndChooseEveryTicksEveryListedMap) {
  // The target has "Arm", "UV" and "NewPaint", the source the first two. "NewPaint" is therefore
  // the one map on which the two words can differ.
  const mesh::Object target = newQuads(true, true, true);
  Outcome all = transferFrom(target, clitest::oldQuads(), {"--choose", "all", "-o", out()});
  ASSERT_EQ(all.status, success) << all.err;
  EXPECT_TRUE(contains(all.out, "left unticked, as the source holds no value on the matched points: WGHT \"NewPaint\""))
      << all.out;
  EXPECT_FALSE(contains(all.err, "NewPaint")) << "no warning for a map left alone: " << all.err;
  const mesh::Object kept = lwo::readObject(out()).object;
  // All six values remain, which shows that the map was left alone and not merely kept as an empty
  // one.
  EXPECT_EQ(kept.findMap(typeCode("WGHT"), "NewPaint")->pointValueCount(), 6u);
  // The source's 0 + 3 / 10; the target's own weight on point 3 was 0.8. The comparison is exact,
  // so the value must pass through the file unrounded.
  EXPECT_EQ(mapValue(kept, "WGHT", "Arm", 3), (std::vector<float>{0.3f}));
  // Reads the seam value of point 4 on quad B, {0.9, 0} in the source against {0.95, 0.05 less its
  // offset} before the run, so the copy has to reach per-polygon values too.
  EXPECT_EQ(mapValue(kept, "TXUV", "UV", 4, 1u), mapValue(clitest::oldQuads(), "TXUV", "UV", 4, 1u));

  Outcome json = transferFrom(target, clitest::oldQuads(), {"--choose", "all", "--report", "json"});
  ASSERT_EQ(json.status, success) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out)["leftUnticked"],
            nlohmann::json::parse(R"([{"type": "WGHT", "name": "NewPaint"}])"));

  // Removes the first run's file, so that the object read below can only come from the second run.
  std::filesystem::remove(out());
  Outcome every = transferFrom(target, clitest::oldQuads(), {"--choose", "every", "-o", out()});
  ASSERT_EQ(every.status, success) << every.err;
  EXPECT_TRUE(contains(every.out, "WGHT \"NewPaint\": 0 points set, 6 removed")) << every.out;
  const mesh::Object result = lwo::readObject(out()).object;
  const mesh::VertexMap* emptied = result.findMap(typeCode("WGHT"), "NewPaint");
  // Either form will do: the map may be gone from the file or be there without values. Both mean
  // that no point has a weight in it.
  EXPECT_TRUE(emptied == nullptr || emptied->pointValueCount() == 0);
}

// Colour maps and maps of other types stay behind: the run names each one
// with the reason, in text and JSON, and a word that asks for one says why.
TEST_F(TransferOutcome, NamesEachMapItCannotCopyWithTheReason) {
  // Adds three maps of types the transfer leaves behind to a source that also has "Arm" and "UV".
  // Those two can still be copied, so the run succeeds while it names the others.
  mesh::Object source = clitest::oldQuads();
  mesh::VertexMap& colour = source.addMap(typeCode("RGBA"), "Vertex Color 0", 4);
  const float red[4] = {1, 0, 0, 1};
  // A value on point 0 and, on the next line, one on point 4 for polygon 1 alone make the 2 source
  // points of the expected line.
  colour.set(0, red);
  colour.setOnPolygon(4, 1, red);  // on one polygon only: counted too
  const float tint[3] = {0, 1, 0};
  // A type code has four characters, so RGB is padded with a space. That is why the text output
  // shows two spaces before "Tint", while the word given to --choose further down is written
  // without the padding.
  source.addMap(typeCode("RGB "), "Tint", 3).set(2, tint);
  const float normal[3] = {0, 0, 1};
  source.addMap(typeCode("NORM"), "Normals", 3).set(1, normal);
  mesh::Object target = newQuads(false, std::nullopt);
  target.addMap(typeCode("RGBA"), "Own", 4).set(0, red);  // the target's own: nothing to copy from

  const Outcome text = transferFrom(target, source, {"--choose", "all", "-o", out()});
  ASSERT_EQ(text.status, success) << text.err;
  // Ends in a newline so that each expected line has to stop there, with nothing printed after the
  // reason.
  const std::string reason = "the transfer copies weight, selection, subpatch, morph and UV maps\n";
  for (const std::string& line : {"not copied: RGBA \"Vertex Color 0\" (2 source points): a colour map; " + reason,
                                 "not copied: RGB  \"Tint\" (1 source point): a colour map; " + reason,
                                 "not copied: NORM \"Normals\" (1 source point): a map of type NORM; " + reason})
    EXPECT_TRUE(contains(text.out, line)) << line << " in\n" << text.out;
  EXPECT_FALSE(contains(text.out, "\"Own\"")) << text.out;

  const Outcome json = transferFrom(target, source, {"--choose", "all", "--json"});
  ASSERT_EQ(json.status, success) << json.err;
  const nlohmann::json notCopied = nlohmann::json::parse(json.out)["notCopied"];
  // Exactly the three maps added above: the copyable "Arm" and "UV" are not listed, nor is the
  // target's "Own".
  ASSERT_EQ(notCopied.size(), 3u) << notCopied;
  EXPECT_EQ(notCopied[0], nlohmann::json::parse(R"({"type": "RGBA", "name": "Vertex Color 0", "points": 2,
      "reason": "a colour map; the transfer copies weight, selection, subpatch, morph and UV maps"})"));

  // Asks by a name with spaces, by a type without its padding and by a wildcard. Each is refused
  // as a usage error, where --choose all just passes such maps over. The expected text stops at "a
  // " because the reason goes on differently for colour maps and for NORM.
  for (const char* word : {"RGBA:Vertex Color 0", "RGB:Tint", "NORM:*"}) {
    const Outcome asked = transferFrom(target, source, {"--choose", word});
    EXPECT_EQ(asked.status, usage) << word;
    EXPECT_TRUE(contains(asked.err, std::string("--choose ") + word + ": not copied: a ")) << asked.err;
  }
}

// --strict: a run that falls short of what it was asked ends with exit 1,
// outcome incomplete, and writes nothing, so that exit 0 means all of it.
TEST_F(TransferOutcome, StrictRefusesARunThatFallsShort) {
  std::vector<mesh::Vec3> offsets(6, {0, 0, 0});
  // Moves point 5 from (2, 0, 0) to (2, 0, 1); the other five still coincide with their partners.
  offsets[5] = {0, 0, 1};  // point 5 has no partner
  mesh::Object oneAway = clitest::quadPair("New", offsets);
  clitest::addWeights(oneAway, "Arm", 0.5f);
  struct Case {
    const char* name;
    mesh::Object target;
    std::vector<std::string> options;
    const char* shortfall;  // "" for none
  };
  // The last two cases are the same run. It falls short in two ways, as a chosen map without
  // source values and as a warning about what choosing it removes, and each must be listed.
  const Case cases[] = {
      {"every point paired, every map held", newQuads(true, true), {"--choose", "all"}, ""},
      {"a point without a partner", oneAway, {"--choose", "all"}, "1 selected point has no partner"},
      {"a map the source holds none of", newQuads(true, true, true), {"--choose", "every"},
       "WGHT \"NewPaint\": the source holds no value on the 6 matched points"},
      {"a warning", newQuads(true, true, true), {"--choose", "every"},
       "WGHT \"NewPaint\": the source has no values on the 6 matched points; choosing it removes them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"-o", out()});
    // The same options without --strict must succeed, so that a refusal below can only come from
    // that flag.
    const Outcome lenient = transferFrom(c.target, clitest::oldQuads(), options);
    EXPECT_EQ(lenient.status, success) << lenient.err;
    // The lenient run has written the file; it has to go before its absence can show that the
    // strict run wrote nothing.
    std::filesystem::remove(out());
    options.push_back("--strict");
    const Outcome strict = transferFrom(c.target, clitest::oldQuads(), options);
    // An empty shortfall marks the case that meets everything asked, where --strict must change
    // nothing.
    const bool falls = std::string(c.shortfall).size() > 0;
    EXPECT_EQ(strict.status, falls ? stopped : success) << strict.err;
    EXPECT_EQ(std::filesystem::exists(out()), !falls) << "written only when nothing fell short";
    if (falls) {
      EXPECT_TRUE(contains(strict.err, "brackwen: incomplete (--strict): ")) << strict.err;
      EXPECT_TRUE(contains(strict.err, c.shortfall)) << strict.err;
    }
    std::filesystem::remove(out());
    // options still holds -o and --strict, so this is the strict run again, now with its report on
    // standard output. The report is printed and can be parsed even when the run is refused.
    options.push_back("--json");
    const nlohmann::json report = nlohmann::json::parse(transferFrom(c.target, clitest::oldQuads(), options).out);
    EXPECT_EQ(report["outcome"], falls ? "incomplete" : "done");
    EXPECT_EQ(report["shortfalls"].empty(), !falls) << report["shortfalls"];
    if (falls) {
      // Compares whole entries, stricter than the search in the text above: the shortfall must
      // stand in the list word for word.
      EXPECT_NE(std::find(report["shortfalls"].begin(), report["shortfalls"].end(), c.shortfall),
                report["shortfalls"].end())
          << report["shortfalls"];
    }
  }
}

// The panel shows a Shift-JIS name as UTF-8; --choose all goes by the map's own bytes.
TEST_F(TransferOutcome, ChooseAllTicksAMapWhoseNameIsNotUtf8) {
  // The byte 0x82 cannot begin a UTF-8 sequence, so the name shown in the panel must differ from
  // the bytes stored in the map.
  const std::string name = "\x82\xa0";  // a hiragana letter in Shift-JIS
  mesh::Object source = clitest::quadPair("Old");
  clitest::addWeights(source, name, 0);
  Outcome run = transferFrom(clitest::quadPair("New"), source, {"--choose", "all", "-o", out()});
  ASSERT_EQ(run.status, success) << run.err;
  // If the displayed form were looked up among the maps it would match none, and the map would
  // seem to have nothing to copy.
  EXPECT_FALSE(contains(run.out, "left unticked")) << run.out;
  // Looked up by the raw bytes, so the name must reach the output unconverted. The value is the
  // source's 0 + 4 / 10; the target had no such map.
  EXPECT_EQ(mapValue(lwo::readObject(out()).object, "WGHT", name, 4), (std::vector<float>{0.4f}));
}

TEST_F(TransferOutcome, CountsValuesThatChangedAndLeavesAFileThatWouldNotChange) {
  mesh::Object target = newQuads(false, true);
  // Base 0 gives the same weights as the source, unlike the 0.5 of newQuads. With point 2 then set
  // to 0.9 against 0.2, exactly one value differs, hence the "1 point set" below.
  clitest::addWeights(target, "Arm", 0);
  const float other = 0.9f;
  target.findMap(typeCode("WGHT"), "Arm")->set(2, &other);  // the one value that differs from the source
  Outcome first = transferFrom(target, clitest::oldQuads(), {"--choose", "weight:Arm", "-o", out()});
  ASSERT_EQ(first.status, success) << first.err;
  EXPECT_TRUE(contains(first.out, "WGHT \"Arm\": 1 point set, 0 removed")) << first.out;

  // Kept to compare with the file after the second run, which works on it in place.
  const std::string written = clitest::readText(out());
  // Feeds the first run's output back in, against the source file that run left in the workspace.
  // All six weights now agree, so there is nothing to change.
  Outcome again = run({"transfer", out(), "--from", path("old.lwo").string(), "--choose", "weight:Arm", "--in-place",
                       "--report", "json"});
  ASSERT_EQ(again.status, success) << again.err;
  const nlohmann::json report = nlohmann::json::parse(again.out);
  EXPECT_TRUE(report["written"].is_null()) << again.out;
  EXPECT_EQ(report["note"], "nothing changed; nothing written");
  EXPECT_EQ(report["outcome"], "unchanged") << "exit 0, every value as it was";
  ASSERT_EQ(report["changes"].size(), 1u);
  EXPECT_EQ(report["changes"][0]["pointsSet"], 0);
  // The two counts differ in meaning: pointsSet counts values that change, 0 here, while writes
  // counts the values the copy sets whether or not they differ, 6 here.
  EXPECT_EQ(report["changes"][0]["writes"]["pointsSet"], 6);
  EXPECT_EQ(clitest::readText(out()), written);
}

// The set of points without a partner is written whenever there are some, and only then.
TEST_F(TransferOutcome, WritesTheUnmatchedSetWheneverSomePointLacksAPartner) {
  // The added point gets index 6 and lies at (9, 9, 0), far from every source point. As the other
  // values equal the source's, the set is the only reason to write a file in this case.
  mesh::Object unchangedButOne = clitest::oldQuads();  // the same values, and a point the source lacks
  unchangedButOne.points.push_back({{9, 9, 0}, 0, false});
  struct Case {
    const char* name;
    mesh::Object target;
    int status;
    const char* line;
    std::vector<std::uint32_t> set;  // empty: no set in the output
    bool written;
  };
  // The last case ends with exit 1 and yet writes its file: no value can be copied, but the set of
  // all six points is still a result. Its offset of (10, 10, 0) takes the quads clear of the
  // source.
  const Case cases[] = {
      {"one point without, no value changes", unchangedButOne, success,
       "PICK \"Lost\": 1 point without a partner", {6}, true},
      {"every point paired", newQuads(true, true), success, "every selected point found a partner; no set \"Lost\" written",
       {}, true},
      {"no point paired", clitest::quadPair("Far", std::vector<mesh::Vec3>(6, {10, 10, 0})), stopped, "wrote",
       {0, 1, 2, 3, 4, 5}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must be judged by its own file, not by the one the case before it wrote.
    std::filesystem::remove(out());
    Outcome run = transferFrom(c.target, clitest::oldQuads(), {"--choose", "all", "--unmatched-set", "Lost", "-o", out()});
    EXPECT_EQ(run.status, c.status) << run.err << run.out;
    EXPECT_TRUE(contains(run.out, c.line)) << run.out;
    ASSERT_EQ(std::filesystem::exists(out()), c.written);
    const mesh::Object result = lwo::readObject(out()).object;
    const mesh::VertexMap* set = result.findMap(typeCode("PICK"), "Lost");
    // A set is expected exactly when the case lists points; when all are paired, not even an empty
    // one may appear.
    ASSERT_EQ(set != nullptr, !c.set.empty());
    if (set == nullptr) continue;
    // The right count together with each listed point being present proves that the set holds
    // those points and no others.
    EXPECT_EQ(set->pointValueCount(), c.set.size());
    for (std::uint32_t p : c.set) EXPECT_TRUE(set->has(p)) << p;
  }
}

TEST_F(TransferOutcome, WithoutAnyPartnerItStopsAndSaysHowFarTheSourceIs) {
  // Every point moves 3 along z, so its nearest source point is the one it started from, and the
  // largest and the median distance are both 3. The source spans 2 by 1, a diagonal of about 2.24,
  // which is less than that distance.
  const mesh::Object far = clitest::quadPair("Far", std::vector<mesh::Vec3>(6, {0, 0, 3}));
  Outcome run = transferFrom(far, clitest::oldQuads(), {"--choose", "all", "-o", out()});
  EXPECT_EQ(run.status, stopped);
  EXPECT_TRUE(contains(run.err, "brackwen: none of the 6 selected points have a partner in layer 1 \"Old\" of " +
                                    path("old.lwo").string()))
      << run.err;
  EXPECT_TRUE(contains(run.err, "point 0 at (0, 1, 3): the nearest background point, 0, is 3 away")) << run.err;
  // Five of the six points are listed one by one and the last is only counted.
  EXPECT_TRUE(contains(run.err, "and 1 more")) << run.err;
  // 3 units off a source 2.2 across: a tolerance of 3 would copy whole values that far, so the surface is offered.
  EXPECT_TRUE(contains(run.err, "3 away at most, median 3; --sample surface takes their values from the source's surface"))
      << run.err;
  EXPECT_TRUE(contains(run.out, "nothing written")) << run.out;
  EXPECT_FALSE(std::filesystem::exists(out()));

  Outcome json = transferFrom(far, clitest::oldQuads(), {"--choose", "all", "--report", "json"});
  EXPECT_EQ(json.status, stopped);
  const nlohmann::json report = nlohmann::json::parse(json.out);
  // The report still gives the pairing figures when nothing paired, so that a script can read how
  // far off the source is.
  EXPECT_EQ(report["matched"], 0);
  EXPECT_EQ(report["unmatchedNearestDistance"]["largest"], 3.0);
  EXPECT_TRUE(report["written"].is_null());
}

// Two coincident layers in the source, with different weights: --from-layers picks which one is copied.
mesh::Object twoLayerSource() {
  mesh::Object object = clitest::quadPair("Old");
  // Layer numbers are stored from 0 and shown from 1: this one is layer 2 on the command line.
  object.layers.push_back({1, 0, {}, "Other", std::nullopt});
  // The second field is the layer's place in the object's list, not its number: quadPair puts 0
  // there even for a layer numbered 3. Points 6 to 11 lie exactly on points 0 to 5.
  for (std::uint32_t p = 0; p < 6; ++p) object.points.push_back({clitest::quadPoints[p], 1, false});
  // Filled by hand because addWeights reaches just the first six points. Both weights are exact in
  // binary, so the tests can compare them without a tolerance.
  mesh::VertexMap& weight = object.addMap(typeCode("WGHT"), "Arm", 1);
  for (std::uint32_t p = 0; p < 12; ++p) {
    const float value = p < 6 ? 0.125f : 0.75f;
    weight.set(p, &value);
  }
  return object;
}

TEST_F(TransferOutcome, FromLayersPicksTheSourceLayersByTheSourcesOwnNumbers) {
  struct Case {
    std::vector<std::string> layers;
    float weight;
    const char* background;
  };
  const std::string old = path("old.lwo").string();
  // The weight tells which layer was used: 0.125 comes from the first, 0.75 from the second. With
  // no option both are in the background and each target point has two candidates at distance 0.
  const Case cases[] = {
      {{}, 0.125f, "layers 1 \"Old\", 2 \"Other\" of "},  // both: the first in scan order pairs
      {{"--from-layers", "2"}, 0.75f, "layer 2 \"Other\" of "},
      {{"--from-layers", "1"}, 0.125f, "layer 1 \"Old\" of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background);
    std::vector<std::string> more = {"--choose", "all", "-o", out()};
    more.insert(more.end(), c.layers.begin(), c.layers.end());
    Outcome run = transferFrom(newQuads(false, std::nullopt), twoLayerSource(), more);
    ASSERT_EQ(run.status, success) << run.err;
    EXPECT_TRUE(contains(run.out, std::string("background: ") + c.background + old)) << run.out;
    // Point 5 pairs with source point 5 in the first layer or with source point 11 in the second.
    EXPECT_EQ(mapValue(lwo::readObject(out()).object, "WGHT", "Arm", 5), (std::vector<float>{c.weight}));
  }
}

TEST_F(TransferOutcome, LayerOptionsThatCannotGoTogetherAreUsageErrors) {
  struct Case {
    std::vector<std::string> options;
    const char* says;
  };
  // The first two cases clash in the options alone; the last two name a layer that the object does
  // not have, the source in one and the target in the other.
  const Case cases[] = {
      {{"--from", "OLD", "--bg", "1"}, "with --from the background is"},
      {{"--from-layers", "1"}, "--from-layers picks layers of the object given with --from"},
      {{"--from", "OLD", "--from-layers", "3"}, "has no layer 3; its layers are 1 (Old), 2 (Other)"},
      {{"--from", "OLD", "--from-layers", "1", "--fg", "2"}, "the object has no layer 2; its layers are 1 (New)"},
  };
  // Saves the files itself and builds the command line by hand, as one of the cases must run
  // without --from.
  auto target = save("new.lwo", newQuads(false, std::nullopt));
  auto source = save("old.lwo", twoLayerSource());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> arguments = {"transfer", target.string(), "--choose", "all", "-o", out()};
    // OLD stands for the path of the source, which is known only once the file has been saved.
    for (const std::string& option : c.options) arguments.push_back(option == "OLD" ? source.string() : option);
    // The variable hides the fixture's method of the same name from its own initializer on, so the
    // call needs this->.
    Outcome run = this->run(arguments);
    EXPECT_EQ(run.status, usage);
    EXPECT_TRUE(contains(run.err, c.says)) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out()));
  }
}

// The default foreground is the layer first by number, which need not be layer 1.
TEST_F(TransferOutcome, ReportNamesTheLayersUsedAndSaysWhenTheForegroundIsTheDefault) {
  // Stored number 3, shown as layer 4; it is the only layer and so becomes the default foreground.
  mesh::Object target = clitest::quadPair("Body", {}, 3);
  Outcome text = transferFrom(target, clitest::oldQuads(), {"--choose", "all"});
  ASSERT_EQ(text.status, success) << text.err;
  EXPECT_TRUE(contains(text.out, "foreground: layer 4 \"Body\" (the first layer, as no --fg was given)\n")) << text.out;

  // Names the same layer with --fg. The layers in the report stay the same, and only
  // defaultForeground turns false.
  Outcome json = transferFrom(target, clitest::oldQuads(), {"--fg", "4", "--choose", "all", "--report", "json"});
  ASSERT_EQ(json.status, success) << json.err;
  const nlohmann::json layers = nlohmann::json::parse(json.out)["layers"];
  EXPECT_EQ(layers["foreground"], nlohmann::json::parse(R"([{"number": 4, "name": "Body"}])"));
  EXPECT_EQ(layers["defaultForeground"], false);
  EXPECT_EQ(layers["background"], nlohmann::json::parse(R"([{"number": 1, "name": "Old"}])"));
  EXPECT_EQ(layers["backgroundObject"], path("old.lwo").string());
}

TEST_F(TransferOutcome, TheModulesMessagesGetAHintAndNoPairingCounts) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // NEW and OLD stand for the two files
    const char* message;
    const char* hint;
  };
  // "NewPaint" gives this target a map in use. Without it, the run against the bare object would
  // end in the message that no maps were found, as BARE against BARE does, and never get as far as
  // --choose all ticking nothing.
  auto target = save("new.lwo", newQuads(false, std::nullopt, true));
  auto bare = save("bare.lwo", clitest::quadPair("Bare"));
  auto source = save("old.lwo", clitest::oldQuads());
  const Case cases[] = {
      {"no background", {"transfer", "NEW", "--choose", "all"}, "warning: not select BG Layer",
       "hint: give the source layers with --bg N, or another object with --from FILE"},
      {"no map anywhere", {"transfer", "BARE", "--from", "BARE", "--choose", "all"}, "warning: not found used vmaps",
       "hint: no map holds a value on the 6 selected points of layer 1 \"Bare\" or on the points of layer 1 \"Bare\" of "},
      {"all finds nothing the source holds", {"transfer", "NEW", "--from", "BARE", "--choose", "all"},
       "warning: not select Maps", "hint: --choose all ticked nothing: the source holds no value on the matched points"},
      {"falloff without a weight map", {"falloff", "OLD"}, "warning: not select WHGT map",
       "hint: name the weight map with --weight-map NAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments;
    for (const std::string& word : c.arguments)
      arguments.push_back(word == "NEW" ? target.string() : word == "OLD" ? source.string() : word == "BARE" ? bare.string() : word);
    Outcome text = run(arguments);
    EXPECT_EQ(text.status, stopped);
    // The hint must stand on the line right after its message.
    EXPECT_TRUE(contains(text.err, std::string(c.message) + "\n" + c.hint)) << text.err;
    EXPECT_FALSE(contains(text.out, "found a partner")) << text.out;

    arguments.insert(arguments.end(), {"--report", "json"});
    Outcome json = run(arguments);
    // These runs stop, yet the report must still parse and carry the message.
    const nlohmann::json report = nlohmann::json::parse(json.out);
    ASSERT_EQ(report["messages"].size(), 1u);
    // Drops the six characters of "hint: ", since the report keeps the hint under a key of that
    // name.
    EXPECT_TRUE(contains(report["messages"][0]["hint"], std::string(c.hint).substr(6))) << json.out;
    // The key must be absent, not 0: a count would suggest that points had been compared.
    EXPECT_FALSE(report.contains("matched")) << json.out;
  }
}

}  // namespace
