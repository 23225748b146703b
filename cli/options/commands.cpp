/*
 * Keeps the table of commands that each run one server of a module, with the functions its records
 * point to. Before parsing, a record's addOptions binds the command's own options to fields of the
 * shared line.runOptions; parsing checks the given texts and fills the fields. After that,
 * argumentOf turns the fields into the argument text for the server. The argument functions test
 * nothing themselves and rely on the checks made at parsing, so a limit changed in one place must
 * suit the other. Lookups by word and by server search the same table and return pointers into it.
 */
#include "cli/options/commands.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/options/shared_options.h"

namespace cli {
namespace {

// Each check here looks at one value on its own. Which options belong together, such as
// --max-angle with --inpaint, is told in the help texts and not tied by these calls.
void addTransferOptions(CLI::App& command, CommandLine& line) {
  // This has to be a reference. CLI11 keeps references to the bound fields and writes to them when
  // it parses, after this function has returned, so a local copy would be gone by then, and line
  // must outlive the parsing.
  RunOptions& options = line.runOptions;
  command.add_option("--from", options.from, "take the background layers from this second object, of either format (not with --bg; - reads it from standard input); only the targets are written, each with the same source");
  command.add_option("--from-layers", options.fromLayers, "the --from object's layers to take, in its own numbering, e.g. 1,3-4 (default: all)")->check(givenNumber(layerList));
  addChoiceOptions(&command, options,
                   "all (the maps the source holds values in on the matched points: copy everything) or every "
                   "(every map the panel lists, maps only on the target too, which the copy empties)");
  command.add_option("--unmatched-set", options.unmatchedSet, "write the selected points without a partner into this selection set of the output (whenever there are some)");
  command.add_option("--tolerance", options.tolerance, "pair a selected point without a partner at its place with its nearest background point within this distance (object units); positions in the output stay as they were")->check(givenNumber("a distance in object units, e.g. 0.001"));
  // The comparison is exact, so "Surface" is refused; --side of the mirror, by contrast, ignores
  // case.
  command.add_option("--sample", options.sample,
                      "surface: a selected point without a partner at its place takes its values from the closest "
                      "point of the source's polygons, interpolated from their corners; positions in the output "
                      "stay as they were")
      ->check(CLI::IsMember({"surface"}));
  // CLI11 puts a transform ahead of the checks, although it is written last here: "none" first
  // becomes "inf", and the check then sees that text. Any other text passes through the transform
  // unchanged, so 0.05 stays 0.05. Infinity serves as "no bound" without a second field.
  command.add_option("--max-distance", options.maxDistance,
                      "with --sample surface: leave points farther than this from the source's surface without a "
                      "partner (in --unmatched-set); default 5 % of the source's diagonal, none: no bound; with "
                      "--inpaint: trust no sampled value farther, filling those in")
      ->check(givenNumber("a distance in object units, e.g. 0.05, or none"))
      ->transform(CLI::Transformer(std::map<std::string, std::string>{{"none", "inf"}}));
  command.add_flag("--inpaint", options.inpaint,
                   "with --sample surface: trust a sampled value only where the source's surface is near "
                   "(--max-distance, default 5 % of its diagonal) and faces the same way (--max-angle), and fill "
                   "in the others smoothly over the target from the trusted ones");
  command.add_option("--max-angle", options.maxAngle,
                     "with --inpaint: the most a point's normal may turn from the source's there, in degrees "
                     "(default 30; a normal facing the other way counts as its opposite)")
      ->check(givenNumber("an angle in degrees, e.g. 30"));
  command.add_option("--smooth-inpainted", options.smoothInpainted,
                     "with --inpaint: smoothing steps over the filled-in points and their neighbours (default 0)")
      ->check(givenNumber("a count of steps, e.g. 3"));
  // The "!" makes the second name store false in the same field as the first. default_str sets
  // only the text shown in the help; without either flag the field keeps its own initial value, so
  // the two have to agree.
  command.add_flag("--add-missing-uvs,!--no-add-missing-uvs", options.addMissingUvs,
                    "(the default) let chosen UV maps reach points and polygons that have no value of them yet, "
                    "seams included, values the copy cannot carry aside; --no-add-missing-uvs: UVs are only "
                    "replaced where the target has them")
      ->default_str("on");
}

// Normalizing has nothing to set beyond the choice of maps, and so its record has no argumentOf
// either.
void addNormalizeOptions(CLI::App& command, CommandLine& line) {
  addChoiceOptions(&command, line.runOptions, "all or every (every map the panel lists)");
}

// A value that is a finite number, as the weight tools' argument texts hold.
CLI::Validator finiteNumber() {
  // CLI11 reads an empty returned string as a pass and any other as the error to show. The text is
  // taken by reference but left as it was given.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0;
        // from_chars ignores the locale and accepts neither leading spaces nor a plus sign, so
        // "+0.5" is refused.
        const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Three tests are needed. The first refuses text that is no number or too large for a
        // double, such as 1e999. The second refuses leftovers: in "0.01x" reading stops at the x,
        // before the end of the text. The third refuses "inf" and "nan", which from_chars reads
        // without complaint.
        if (failed != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
          return "a finite number is needed, e.g. 0.01, not " + text;
        return "";
      },
      "NUMBER");
}

// The shortest text that reads back as the same double, as the module reads it.
std::string numberText(double value) {
  // The shortest form of a double takes at most 24 characters, as -2.2250738585072014e-308 does,
  // so 32 are enough and the error code need not be read. A smaller buffer would break that.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  // to_chars writes no closing zero, so the string is built from both ends. 0.01 gives "0.01", but
  // 0.00001 gives "1e-05", as that is shorter: the reader of the argument has to take exponents.
  return std::string(buffer, end);
}

// Shared by limit, prune, smooth and quantize as the end of their choice help. Transfer, normalize
// and mirror pass wording of their own.
constexpr const char* weightChoice = "all or every (every weight map the panel lists)";

void addMirrorOptions(CLI::App& command, CommandLine& line) {
  RunOptions& options = line.runOptions;
  // ignore_case lets "+X" through, but a check never changes the value, so the field keeps the
  // case that was typed; mirrorArgument evens it out later. capture_default_str copies the field's
  // present value into the help, so the field must hold its default before this runs.
  command.add_option("--side", options.tool.side,
                     "the side copied from: +x (the default), -x, +y, -y, +z or -z")
      ->check(CLI::IsMember({"+x", "-x", "+y", "-y", "+z", "-z"}, CLI::ignore_case))
      ->capture_default_str();
  addChoiceOptions(&command, options, "all or every (every map the panel lists)");
}

void addLimitOptions(CLI::App& command, CommandLine& line) {
  RunOptions& options = line.runOptions;
  // Checks run in the order they are added: text that is no number meets givenNumber's check
  // before the range is tried. Both ends of the range are allowed, so 1 and 64 pass while 0 and 65
  // are refused.
  command.add_option("--max", options.tool.maxWeights, "the most weights kept on a point, 1 to 64")
      ->check(givenNumber("a number, 1 to 64"))
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  // A plain flag in spite of its name: without the "!" form, giving it sets noNormalize to true,
  // which makes limitArgument add "raw".
  command.add_flag("--no-normalize", options.tool.noNormalize, "keep the kept weights as they are (the argument raw)");
  addChoiceOptions(&command, options, weightChoice);
}

void addPruneOptions(CLI::App& command, CommandLine& line) {
  RunOptions& options = line.runOptions;
  // No range is set, so a negative threshold passes these number checks. Finiteness has to be
  // checked because pruneArgument writes the value out as it stands.
  command.add_option("--below", options.tool.below, "remove the weights at or below this value")
      ->check(givenNumber("a number, e.g. 0.01"))
      ->check(finiteNumber())
      ->capture_default_str();
  addChoiceOptions(&command, options, weightChoice);
}

void addSmoothOptions(CLI::App& command, CommandLine& line) {
  RunOptions& options = line.runOptions;
  // The upper end bounds the work one run can ask for; both 1 and 1000 are allowed.
  command.add_option("--iterations", options.tool.iterations, "the steps, 1 to 1000")
      ->check(givenNumber("a number, 1 to 1000"))
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  // finiteNumber is not made needless by the range: nan is neither below 0 nor above 1, so
  // comparing with the ends would not stop it. The ends are written 0.0 and 1.0 because Range
  // takes its type from them; with 0 and 1 it would read whole numbers and refuse 0.5.
  command.add_option("--factor", options.tool.factor, "how far each step moves a weight towards its neighbours' mean, 0 to 1")
      ->check(givenNumber("a number, 0 to 1"))
      ->check(finiteNumber())
      ->check(CLI::Range(0.0, 1.0))
      ->capture_default_str();
  addChoiceOptions(&command, options, weightChoice);
}

void addQuantizeOptions(CLI::App& command, CommandLine& line) {
  RunOptions& options = line.runOptions;
  // Starting at 1 keeps 1/STEPS from dividing by zero. With 1 step a weight can only be a whole
  // number; with 255 the multiples lie about 0.0039 apart.
  command.add_option("--steps", options.tool.steps, "the steps of a weight: each becomes a multiple of 1/STEPS, 1 to 65535")
      ->check(givenNumber("a number, 1 to 65535"))
      ->check(CLI::Range(1, 65535))
      ->capture_default_str();
  addChoiceOptions(&command, options, weightChoice);
}

// Makes the capital form whichever case was typed: "+x" and "+X" both give "+X". It works on a
// copy, so the options keep what the user wrote.
std::string mirrorArgument(const RunOptions& options) {
  std::string side = options.tool.side;
  // toupper is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the cast. The sign character comes through unchanged.
  for (char& c : side) c = char(std::toupper(static_cast<unsigned char>(c)));
  return side;
}
// The number comes first and the word after one space: 4 gives "4", and with --no-normalize "4
// raw".
std::string limitArgument(const RunOptions& options) {
  return std::to_string(options.tool.maxWeights) + (options.tool.noNormalize ? " raw" : "");
}
// Goes through numberText because std::to_string would keep just six decimals: a threshold of
// 0.0000001 would turn into "0.000000" and so act as 0.
std::string pruneArgument(const RunOptions& options) { return numberText(options.tool.below); }
// Steps first, then the factor, parted by one space: 3 and 0.5 give "3 0.5". The order matters, as
// nothing in the text names the two numbers.
std::string smoothArgument(const RunOptions& options) {
  return std::to_string(options.tool.iterations) + " " + numberText(options.tool.factor);
}
// A whole number needs no care for precision: 255 gives "255".
std::string quantizeArgument(const RunOptions& options) { return std::to_string(options.tool.steps); }

}  // namespace

// Built once, at the first call, and constant from then on, so references and pointers to its
// records stay valid until the program ends. Designated initializers must follow the order of the
// members in CommandRecord, and members left out keep their defaults: no argumentOf, mirrors and
// mayFindNothing false. A record may hold a null function, as falloff does for addOptions, so
// callers test before calling. The texts are views of string literals; a view of a temporary
// string would dangle.
const std::vector<CommandRecord>& moduleCommands() {
  // Each example runs as written in a folder holding arm.lwo, a copy of the project's examples/arm.lwo or of
  // its LWO3 copy examples/arm-lwo3.lwo; a result keeps the format of the object it came from.
  static const std::vector<CommandRecord> records = {
      {.word = "falloff",
       .moduleFile = "Brackwen.p",
       .server = "SetWgtByDist",
       .panel = PanelKind::none,
       .mapTypes = {"WGHT"},
       .argumentText = true,
       .argumentFlag = ArgumentFlag{"--squared", "by squared distance (the argument SQRT)", "SQRT"},
       .addOptions = nullptr,
       .summary = "SetWgtByDist: a linear falloff from the first selected point into the current weight map",
       .examples =
       "  $ brackwen falloff arm.lwo --fg 2 --select points:12-15 --weight-map Falloff -o falloff.lwo\n"
       "writes weights from 1 at point 12, the first selected, down to 0 at the farthest of points 13 to 15.\n"
       "  $ brackwen falloff - --fg 2 --select points:12-15 --weight-map Falloff -o - < arm.lwo > falloff.lwo\n"
       "the same from standard input to standard output, which then holds the object alone: the report goes to\n"
       "standard error.",
      },
      {.word = "transfer",
       .moduleFile = "Brackwen.p",
       .server = "Brackwen",
       .panel = PanelKind::transfer,
       .mapTypes = {"WGHT", "PICK", "MNVW", "MORF", "SPOT", "TXUV"},
       .argumentText = false,
       .argumentFlag = std::nullopt,
       .addOptions = addTransferOptions,
       .summary = "Brackwen: copy maps from background layers onto coincident selected points",
       .examples =
       "  $ brackwen transfer arm.lwo --fg 2 --bg 1 --choose WGHT:Shoulder --choose uv:UV -o arm-new.lwo\n"
       "copies the weight map Shoulder and the UV map UV from layer 1 onto the points of layer 2 at the same\n"
       "places; --choose all would copy every map the source holds values in on those points, \"PICK:Top Ring\"\n"
       "the selection set, MNVW:base the subpatch weights. UV values the target lacks are added, seams too\n"
       "(--no-add-missing-uvs: only replaced); a run whose chosen maps take no value ends with exit 1 and says why.\n"
       "  $ brackwen transfer arm.lwo --fg 2 --bg 1 --choose all --json\n"
       "tells the same run as JSON: its outcome (done, unchanged, nothing-done, cancelled...), partners and changes.\n"
       "  $ brackwen transfer garment.lwo --from body.lwo --sample surface --choose all -o sleeve.lwo\n"
       "copies every map of body.lwo (a copy of examples/body.lwo, an arm) onto garment.lwo (of\n"
       "examples/garment.lwo, a sleeve modelled apart over it), each point taking the values of the arm's\n"
       "surface under it.\n"
       "  $ brackwen transfer skirt.lwo --from legs.lwo --sample surface --inpaint --choose all -o skirt-new.lwo\n"
       "copies the legs' weights onto a skirt over them (copies of examples/legs.lwo and examples/skirt.lwo),\n"
       "trusting only the values sampled where a leg is near and faces the same way, and filling in the others\n"
       "smoothly over the skirt.",
      },
      {.word = "normalize",
       .moduleFile = "Brackwen.p",
       .server = "NormalizeWghtMap",
       .panel = PanelKind::weights,
       .mapTypes = {"WGHT"},
       .argumentText = false,
       .argumentFlag = std::nullopt,
       .addOptions = addNormalizeOptions,
       .summary = "NormalizeWghtMap: make chosen weight maps add up to 1 on each selected point",
       .examples =
       "  $ brackwen normalize arm.lwo --choose weight:Shoulder --choose weight:Elbow --in-place\n"
       "rescales the two weight maps on the points of layer 1 so that on each their weights add up to 1.\n"
       "  $ brackwen normalize arm.lwo body.lwo --choose \"weight:*\" -j 2 --in-place\n"
       "rescales every weight map of two objects, both at once, each replaced; a report each, then a table of how\n"
       "each ended, and the worst exit status. -o DIR/ would write each into DIR, named after its object.",
      },
      {.word = "mirror",
       .moduleFile = "BrackwenTools.p",
       .server = "BrackwenMirror",
       .panel = PanelKind::maps,
       .mapTypes = {"WGHT", "PICK", "MNVW", "MORF", "SPOT"},
       .argumentText = false,
       .argumentFlag = std::nullopt,
       .addOptions = addMirrorOptions,
       .argumentOf = mirrorArgument,
       .mirrors = true,
       .summary = "BrackwenMirror: mirror chosen maps across a side onto the selected points, into the flipped names",
       .examples =
       "  $ brackwen mirror arm.lwo --fg 2 --side +x --choose weight:Shoulder -o mirrored.lwo\n"
       "gives each point of layer 2 with x below 0 the Shoulder weight of the point at its mirrored place, x above\n"
       "0, or takes its own away where that point has none; a map named arm.L would be written into arm.R (a name\n"
       "without a side word is its own). Points on the centre plane and points without a partner are left, and\n"
       "counted. --side -x copies from the other side.",
      },
      {.word = "limit",
       .moduleFile = "BrackwenTools.p",
       .server = "BrackwenLimitWeights",
       .panel = PanelKind::weights,
       .mapTypes = {"WGHT"},
       .argumentText = false,
       .argumentFlag = std::nullopt,
       .addOptions = addLimitOptions,
       .argumentOf = limitArgument,
       .mayFindNothing = true,
       .summary = "BrackwenLimitWeights: keep the N largest weights of each selected point, then normalize them",
       .examples =
       "  $ brackwen limit arm.lwo --max 1 --choose \"weight:*\" -o limited.lwo\n"
       "keeps on each point of layer 1 its largest weight alone, which becomes 1; --no-normalize keeps it as it is.",
      },
      {.word = "prune",
       .moduleFile = "BrackwenTools.p",
       .server = "BrackwenPruneWeights",
       .panel = PanelKind::weights,
       .mapTypes = {"WGHT"},
       .argumentText = false,
       .argumentFlag = std::nullopt,
       .addOptions = addPruneOptions,
       .argumentOf = pruneArgument,
       .mayFindNothing = true,
       .summary = "BrackwenPruneWeights: remove the weights at or below a threshold on the selected points",
       .examples =
       "  $ brackwen prune arm.lwo --choose weight:Shoulder -o pruned.lwo\n"
       "removes the Shoulder weights of 0 or less from the points of layer 1 (--below 0.01 would remove those up\n"
       "to 0.01); a run that finds none to remove changes nothing and ends with exit 0.",
      },
      {.word = "smooth",
       .moduleFile = "BrackwenTools.p",
       .server = "BrackwenSmoothWeights",
       .panel = PanelKind::weights,
       .mapTypes = {"WGHT"},
       .argumentText = false,
       .argumentFlag = std::nullopt,
       .addOptions = addSmoothOptions,
       .argumentOf = smoothArgument,
       .summary = "BrackwenSmoothWeights: move each selected point's weights towards its neighbours' mean",
       .examples =
       "  $ brackwen smooth arm.lwo --iterations 3 --factor 0.5 --choose weight:Elbow -o smooth.lwo\n"
       "three times moves each Elbow weight of layer 1 half way to the mean of the points an edge joins it to.",
      },
      {.word = "quantize",
       .moduleFile = "BrackwenTools.p",
       .server = "BrackwenQuantizeWeights",
       .panel = PanelKind::weights,
       .mapTypes = {"WGHT"},
       .argumentText = false,
       .argumentFlag = std::nullopt,
       .addOptions = addQuantizeOptions,
       .argumentOf = quantizeArgument,
       .summary = "BrackwenQuantizeWeights: make each selected point's weights whole steps of 1/S that keep their sum",
       .examples =
       "  $ brackwen quantize arm.lwo --steps 255 --choose \"weight:*\" -o quantized.lwo\n"
       "makes every weight of layer 1 a multiple of 1/255, the steps of each point adding up to its sum rounded\n"
       "to steps, as 8-bit weights hold them.",
      },
  };
  return records;
}

// The word must match whole and in the same case: "limit" finds its record, while "Limit", "lim"
// and an empty word give null. Words must stay unique in the table, since the first match is
// returned.
const CommandRecord* commandOfWord(std::string_view word) {
  // The loop variable has to be a reference: its address is handed out, and that of a copy would
  // be dead on return.
  for (const CommandRecord& record : moduleCommands())
    if (record.word == word) return &record;
  return nullptr;
}

// Compares the server's name alone, without its module file, so a name used by two modules would
// find the first record. Whole names are compared: "Brackwen" finds transfer and not
// BrackwenMirror, which begins the same way.
const CommandRecord* commandOfServer(std::string_view server) {
  for (const CommandRecord& record : moduleCommands())
    if (record.server == server) return &record;
  // Reached for a server that has no command of its own, so callers must expect null here.
  return nullptr;
}

}  // namespace cli
