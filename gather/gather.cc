// respx_gather's run: the command line (CLI11), then the files read, the record assembled, the
// outputs written whole or not at all, and the summary.
#include "gather/gather.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <sstream>

#include "gather/error.h"
#include "gather/files.h"
#include "gather/numbers.h"
#include "gather/output.h"
#include "gather/readers.h"
#include "gather/record.h"
#include "gather/text.h"

namespace gather {
namespace {

constexpr std::size_t kNameBytes = 20;  // the program reads at most 20 bytes of a file name

// The parsed command line. dt and pad stay as text so that an empty string means the option was
// not given; seconds() checks them later, with messages that name the option.
struct Options {
  std::vector<std::string> files;
  std::string output;
  std::string format = "auto";
  std::string unit = "gal";
  std::string input_unit;
  std::string dt;
  std::string pad;
  // 1 keeps the input step as it is; the parser limits the value to the range 1 to kMaxSubdivide.
  int subdivide = 1;
  bool split = false;
  bool force = false;
};

constexpr char kFooter[] = R"(Formats (--format auto recognises each file from its content):
  at2      PEER NGA (.AT2): NPTS and DT on line 4, the unit on line 3 (g)
  knet     K-NET/KiK-net ASCII: counts times the Scale Factor, the mean removed (gal)
  cosmos   COSMOS V1/V2 (format v01.20): the acceleration block
  esm      ESM ASCII: NDATA, SAMPLING_INTERVAL_S, UNITS
  columns  one value per line (give --dt), or a time and a value per line; give --input-unit
Writes OUT.csv, the record for respx_7waves (titles from the file names, the time i*dt, 33
columns, CR LF), and OUT.waves.txt, a CSV manifest of the waves. Exit status: 0 done, 1 an error
in the data or the files (nothing is written), 2 an error in the command line.)";

// Measured with tools/accuracy on the example record gathered at K = 1, 2, 4 (README, "From
// database files to a record").
constexpr char kSubdivideCost[] =
    "The cost: single-precision coefficients lose digits as the step shrinks, so the long-period "
    "error about doubles with K (Dis at 5-15 s against double precision: worst 2.1e-4, 2.7e-4, "
    "5.2e-4 at K = 1, 2, 4).";

// The command line, or the status the run ends with (help, version, a usage error).
std::optional<Options> parse_command_line(const std::vector<std::string>& arguments,
                                          std::string& out, std::string& err, int& status) {
  // A flag left off the command line keeps the member's initial value shown in Options.
  Options o;
  CLI::App app{"respx_gather: strong-motion database files into a record for respx_7waves",
               "respx_gather"};
  app.set_version_flag("--version", std::string("respx_gather ") + RESPX_VERSION);
  app.add_option("files", o.files,
                 "Record files, one wave each, in the order of the columns (1 to 33; more with "
                 "--split)")
      ->required()
      ->type_name("FILE");
  app.add_option("-o,--output", o.output, "The record to write (its manifest goes beside it)")
      ->required()
      ->type_name("OUT.csv");
  app.add_option("--format", o.format, "The files' layout")
      ->check(CLI::IsMember({"auto", "at2", "knet", "cosmos", "esm", "columns"}))
      ->capture_default_str();
  app.add_option("--unit", o.unit,
                 "The record's unit (the table prints two decimals: gal or mm/s2 keep digits)")
      ->check(CLI::IsMember({"gal", "m/s2", "mm/s2", "g"}))
      ->capture_default_str();
  app.add_option("--input-unit", o.input_unit, "The unit of columns files, which state none")
      ->check(CLI::IsMember({"gal", "m/s2", "mm/s2", "g"}))
      ->type_name("UNIT");
  app.add_option("--dt", o.dt, "The time step of one-column files")->type_name("SECONDS");
  app.add_option("--subdivide", o.subdivide,
                 "Interpolate linearly to dt/K, so that short periods get 10 steps per cycle")
      ->check(CLI::Range(1, kMaxSubdivide))
      ->type_name("K")
      ->capture_default_str();
  app.add_option("--pad", o.pad, "Zeros after the longest record, for free vibration")
      ->type_name("SECONDS");
  app.add_flag("--split", o.split, "More than 33 files: OUT_01.csv, OUT_02.csv, ... 33 waves each");
  app.add_flag("--force", o.force, "Replace existing outputs (an input file never)");
  app.footer(kFooter);
  // CLI11's own exit codes (105, 106, ...) are not ours: every parse error is a usage error.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("respx_gather: ") + e.what() + "\nRun with --help for more information.\n";
  });
  // The pointers borrow from `arguments`, which outlives the parse. CLI11 takes the first entry as
  // the program name, as the header's example passes it.
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    std::ostringstream to_out, to_err;
    // app.exit returns 0 for --help and --version, whose text goes to to_out. Every other parse
    // error becomes the usage status, 2.
    status = app.exit(e, to_out, to_err) == 0 ? 0 : static_cast<int>(ErrorKind::usage);
    out += to_out.str();
    err += to_err.str();
    return std::nullopt;
  }
  return o;
}

// A number of seconds given on the command line: finite and above 0 (or 0 too, where allowed).
std::optional<double> seconds(const std::string& text, const char* option, bool zero_allowed) {
  // An empty text means the option was absent, and nullopt lets callers fall back, as --pad does
  // with value_or(0).
  if (text.empty()) return std::nullopt;
  const std::optional<double> value = parse_number(text);
  // parse_number already refuses nan, inf and overflow. Here negatives are refused too, and 0
  // unless zero_allowed, so "--pad 0" passes and "--dt 0" throws.
  if (!value || *value < 0 || (*value == 0 && !zero_allowed)) {
    throw usage_error(std::string(option) + ": \"" + text + "\" is not a number of seconds" +
                      (zero_allowed ? "" : " above 0"));
  }
  return value;
}

struct Output {
  std::string record, manifest;
};

std::vector<Output> outputs_for(const Options& o) {
  // Without --split there is one record and one manifest, named from -o as given.
  if (!o.split) return {{o.output, manifest_name(o.output)}};
  std::vector<Output> outputs;
  // There is one part per started block of kWaves files. With 40 files, part 1 takes files 0-32
  // and part 2 takes 33-39, and the loop stops because 2 * 33 = 66 is not below 40. With --split
  // and 33 files or fewer there is still one part, named with _01.
  for (std::size_t part = 1; (part - 1) * kWaves < o.files.size(); ++part) {
    const std::string record = part_name(o.output, part);
    outputs.push_back({record, manifest_name(record)});
  }
  return outputs;
}

void check_outputs(const Options& o, const std::vector<Output>& outputs) {
  // base_name is empty when -o ends in a folder separator.
  if (base_name(o.output).empty() || files::is_folder(o.output)) {
    throw usage_error("-o " + o.output + " names a folder; give the record's file name");
  }
  std::string existing;
  for (const Output& output : outputs) {
    // Both paths of every part are compared with every input file, and this refusal holds even
    // with --force.
    for (const std::string* path : {&output.manifest, &output.record}) {
      for (const std::string& input : o.files) {
        if (files::same_file(input, *path)) {
          throw usage_error(*path + " is the input file " + input +
                            "; respx_gather never writes over an input, even with --force");
        }
      }
      // Existing outputs are collected across all parts, so one error names them all; with --force
      // none are collected.
      if (!o.force && files::exists(*path)) existing += (existing.empty() ? "" : ", ") + *path;
    }
  }
  if (!existing.empty()) {
    const bool one = existing.find(", ") == std::string::npos;
    // This is a data error (status 1), and it is thrown before any input file is read.
    throw data_error(existing + (one ? " exists and is" : " exist and are") +
                     " left untouched: give --force to replace, or another -o");
  }
}

std::vector<Wave> read_waves(const Options& o) {
  ColumnsOptions columns;
  columns.dt = seconds(o.dt, "--dt", false);
  if (!o.input_unit.empty()) columns.unit = unit_from_name(o.input_unit);
  const std::optional<Format> forced =
      o.format == "auto" ? std::nullopt : std::optional<Format>([&] {
        for (const Format f :
             {Format::at2, Format::knet, Format::cosmos, Format::esm, Format::columns}) {
          if (format_name(f) == o.format) return f;
        }
        return Format::columns;
      }());
  std::vector<Wave> waves;
  for (const std::string& name : o.files) {
    const std::string content = files::read_file(name);
    const std::optional<Format> format = forced ? forced : detect_format(content);
    if (!format) {
      throw data_error(name, 0,
                       "not recognised as AT2, K-NET, COSMOS, ESM or plain columns. If it holds "
                       "one value, or a time and a value, per line, --format columns reads it "
                       "as such and names the line that does not fit");
    }
    // Reading stops at the first file that fails, and by then nothing has been written.
    waves.push_back(read_as(*format, content, name, columns));
  }
  return waves;
}

// Writes every output to its temporary, then moves the manifests and then the records into place;
// on any failure removes what it wrote, so the run leaves everything or nothing. Each text is made
// just before it is written (text(part, manifest)), so that only one is held at a time.
template <typename Text>
void write_outputs(const std::vector<Output>& outputs, Text text, bool force) {
  // pending pairs each temporary with its final path, in commit order: all the manifests, then all
  // the records.
  std::vector<std::pair<std::string, std::string>> pending;  // temporary, final
  std::vector<std::string> committed;
  try {
    for (const bool manifest : {true, false}) {
      for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string& path = manifest ? outputs[i].manifest : outputs[i].record;
        // text(i, manifest) runs before write_temporary, and its string is dropped after the call,
        // so only one output text is in memory at a time.
        pending.emplace_back(files::write_temporary(path, text(i, manifest)), path);
      }
    }
    // Commits begin only after every temporary is written, so a failed write leaves every final
    // path as it was.
    for (const auto& [temporary, path] : pending) {
      files::commit(temporary, path, force);
      committed.push_back(path);
    }
  } catch (...) {
    // Every temporary is removed, committed or not, then every final path already committed, and
    // the original exception is rethrown to run().
    for (const auto& [temporary, path] : pending) files::remove_quietly(temporary);
    for (const std::string& path : committed) files::remove_quietly(path);
    throw;
  }
}

// `text` broken at blanks into lines of at most `width` characters, the later ones indented.
std::string wrapped(const std::string& text, std::size_t width = 100) {
  std::string out, line;
  // Words are never broken, so a word longer than width stands alone on its line. The test line ==
  // "   " keeps a blank from following the three-blank indent.
  for (const std::string_view word : fields(text, " ")) {
    // The 1 counts the blank that would go before the word.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line = "   ";
    }
    line += (line.empty() || line == "   " ? "" : " ") + std::string(word);
  }
  return out + line + "\n";
}

// A table whose columns are as wide as their widest cell; the last column is left unpadded.
std::string table(const std::vector<std::vector<std::string>>& rows) {
  // width grows to the length of the longest row, so rows may have different numbers of cells.
  std::vector<std::size_t> width;
  for (const auto& row : rows) {
    width.resize(std::max(width.size(), row.size()));
    for (std::size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], row[k].size());
  }
  std::string text;
  for (const auto& row : rows) {
    // Each row starts with one blank and each cell adds one, giving a two-blank indent. For
    // example, under a header "wave", a cell "1" gets three blanks of padding.
    std::string line = " ";
    for (std::size_t k = 0; k < row.size(); ++k) {
      line += ' ' + row[k];
      if (k + 1 < row.size()) line += std::string(width[k] - row[k].size(), ' ');
    }
    text += line + "\n";
  }
  return text;
}

std::string summary(const Options& o, const std::vector<Output>& outputs,
                    const std::vector<Wave>& waves, const Record& record, Unit unit) {
  std::string text = "respx_gather: " + std::to_string(waves.size()) +
                     (waves.size() == 1 ? " wave" : " waves") + " into ";
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    text += (i > 0 ? ", " : "") + outputs[i].record + " (manifest " + outputs[i].manifest + ")";
  }
  text += "\n";
  std::vector<std::vector<std::string>> rows = {{"wave", "title", "format", "samples", "dt_s",
                                                 "input_unit", "factor", "pga", "pga_time_s",
                                                 "source"}};
  // There is more than one output only when --split was given with more than 33 files; only then
  // does each row name its record.
  const bool split = outputs.size() > 1;
  if (split) rows[0].insert(rows[0].begin(), "record");
  for (std::size_t i = 0; i < waves.size(); ++i) {
    // record.columns is indexed like waves, one column per wave across all parts.
    const Column& c = record.columns[i];
    // The wave number restarts in each part: wave index 33 becomes wave 1 of the second record,
    // and i / kWaves picks that record's name.
    rows.push_back({std::to_string(i % kWaves + 1), c.title,
                    std::string(format_name(waves[i].format)),
                    std::to_string(waves[i].values.size()), shortest(waves[i].dt),
                    std::string(unit_name(waves[i].input_unit)), shortest(c.factor),
                    shortest(c.pga), time_text(c.pga_row, record.dt), waves[i].source});
    if (split) rows.back().insert(rows.back().begin(), base_name(outputs[i / kWaves].record));
  }
  text += table(rows);
  // This counts the waves in the last part. With 40 waves in two parts it is 40 - 33 = 7, leaving
  // 26 zero columns; without --split it is every wave.
  const std::size_t last = waves.size() - (outputs.size() - 1) * kWaves;
  text += "Each record: " + std::to_string(record.rows) + " rows at dt = " + shortest(record.dt) +
          " s (" + time_text(record.rows - 1, record.dt) + " s), values in " +
          std::string(unit_name(unit)) +
          (o.subdivide > 1 ? ", subdivided " + std::to_string(o.subdivide) + " times" : "") + "; " +
          std::to_string(kWaves - last) + " zero column" + (kWaves - last == 1 ? "" : "s") +
          " in " + outputs.back().record + ".\n";
  for (const std::string& note : record.notes) text += wrapped("note: " + note);
  return text;
}

// Where the step leaves short periods fewer than 10 steps per cycle: the smallest K that gives
// 0.05 s ten steps, and what subdividing costs.
std::string subdivide_hint(const Record& record, const Options& o, std::size_t longest) {
  // There is no hint when the step is at most kStepsPerCycleStep. The factor 1 + 1e-9 keeps a step
  // that differs from it only by rounding from raising the hint.
  if (record.dt <= kStepsPerCycleStep * (1 + 1e-9)) return {};
  const int wanted = smallest_k_for_short_periods(record.input_dt);
  const int fits = largest_fitting_subdivide(longest, record.input_dt,
                                             seconds(o.pad, "--pad", true).value_or(0));
  std::string text = "hint: at dt = " + shortest(record.dt) + " s, periods below " +
                     shortest(10 * record.dt) +
                     " s (10 dt) have fewer than 10 steps per cycle, and their peaks, taken at the "
                     "samples, can be low (up to 29 % at 0.065 s on a 0.02 s record). ";
  // The row limit caps the suggestion: wanted 4 and fits 2 give "--subdivide 2" with the row-limit
  // wording. A suggestion appears only when k exceeds the current --subdivide; otherwise the hint
  // gives just the warning and the cost.
  const int k = std::min(wanted, fits);
  if (k > o.subdivide) {
    text += "--subdivide " + std::to_string(k) +
            " interpolates to dt = " + shortest(record.input_dt / k) + " s";
    text += k == wanted ? ", 10 steps at 0.05 s" : " (the most the row limit allows)";
    text += ". ";
  }
  return wrapped(text + kSubdivideCost);
}

void warn(std::string& err, const std::string& message) {
  err += wrapped("respx_gather: warning: " + message);
}

int gather_files(const Options& o, std::string& out, std::string& err) {
  // The usage checks (file count, --pad, --dt) run before any output is checked or any input is
  // read, so a command-line fault is reported as status 2.
  if (o.files.size() > kWaves && !o.split) {
    throw usage_error(std::to_string(o.files.size()) + " files: a record holds " +
                      std::to_string(kWaves) + " waves; --split writes them into several");
  }
  // The parser limits --unit to four names, and this dereference relies on unit_from_name knowing
  // each of them.
  const Unit unit = *unit_from_name(o.unit);
  RecordOptions options{unit, o.subdivide, seconds(o.pad, "--pad", true).value_or(0)};
  // The result is unused. This call makes a bad --dt a usage error even when no file needs a step.
  seconds(o.dt, "--dt", false);
  const std::vector<Output> outputs = outputs_for(o);
  check_outputs(o, outputs);
  const std::vector<Wave> waves = read_waves(o);
  // The whole record is assembled before anything is written, so a failure during assembly leaves
  // no output.
  const Record record = assemble(waves, options);
  write_outputs(
      outputs,
      [&](std::size_t part, bool manifest) {
        // Each part slices the same record at part * kWaves. The manifest also reads the waves for
        // their source, station and input details.
        return manifest ? manifest_text(record, waves, part * kWaves, unit)
                        : record_text(record, part * kWaves);
      },
      o.force);

  // Everything below runs only after a successful write: warnings go to err, and the summary and
  // hint go to out.
  std::size_t longest = 0;
  bool any_columns = false;
  for (const Wave& wave : waves) {
    longest = std::max(longest, wave.values.size());
    any_columns = any_columns || wave.format == Format::columns;
    for (const std::string& warning : wave.warnings) warn(err, warning);
  }
  out += summary(o, outputs, waves, record, unit);
  out += subdivide_hint(record, o, longest);
  if (unit == Unit::g || unit == Unit::m_s2) {
    warn(err, "the table prints two decimals, so spectra in " + o.unit +
                  " keep a digit or two, or show as 0.00; gal (the default) keeps them, mm/s2 "
                  "one more");
  }
  for (const Output& output : outputs) {
    const std::string name = base_name(output.record);
    // Each part's file name is measured without its folder.
    if (name.size() > kNameBytes) {
      warn(err, "respx_7waves reads at most 20 bytes of a file name, and " + name + " has " +
                    std::to_string(name.size()) + ": give a shorter -o");
    }
  }
  // These are only warnings: --input-unit or --dt given without a columns file does not stop the
  // run.
  if (!any_columns && !o.input_unit.empty()) {
    warn(err, "--input-unit applies to columns files only, and none was given");
  }
  if (!any_columns && !o.dt.empty()) {
    warn(err, "--dt applies to one-column files only, and none was given");
  }
  return 0;
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::string& out, std::string& err) {
  int status = 0;
  try {
    const std::optional<Options> options = parse_command_line(arguments, out, err, status);
    // For help, version and usage errors, parse_command_line has already added their text and set
    // status.
    if (!options) return status;
    return gather_files(*options, out, err);
  } catch (const Error& e) {
    err += std::string("respx_gather: ") + e.what() + "\n";
    // The value of the error's kind is the exit status: 1 for data, 2 for usage.
    return static_cast<int>(e.kind());
  } catch (const std::bad_alloc&) {
    // Running out of memory counts as a data failure, status 1; any other exception leaves run.
    err += "respx_gather: out of memory\n";
    return static_cast<int>(ErrorKind::data);
  }
}

}  // namespace gather
