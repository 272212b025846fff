// Tests of the record's assembly (one step, units, subdivision, padding, the row limit, titles,
// peaks) and of the texts written from it.
#include "gather/record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gather/error.h"
#include "gather/numbers.h"
#include "gather/output.h"
#include "gather/text.h"

namespace {

using gather::Record;
using gather::Unit;
using gather::Wave;

// Builds a wave with only the source, samples, step and input unit set; tests that need scale,
// mean removal, format or metadata set those fields on the result afterwards.
Wave wave(const std::string& source, std::vector<double> values, double dt = 0.01,
          Unit unit = Unit::gal) {
  Wave w;
  w.source = source;
  w.values = std::move(values);
  w.dt = dt;
  w.input_unit = unit;
  return w;
}

// Expects assemble to throw a gather::Error of kind data and returns its message. When assemble
// succeeds it returns an empty string, so the comparison with the expected text fails; other
// exception types propagate and fail the test.
std::string error_of(const std::vector<Wave>& waves, const gather::RecordOptions& options) {
  try {
    gather::assemble(waves, options);
  } catch (const gather::Error& e) {
    EXPECT_EQ(e.kind(), gather::ErrorKind::data);
    return e.what();
  }
  return "";
}

TEST(GatherRecord, OneStepForAllOrNothing) {
  // Steps that differ by a relative 5e-7 count as one step, and the record takes 0.01.
  EXPECT_EQ(gather::common_dt({wave("a", {1}, 0.01), wave("b", {1}, 0.01 * (1 + 5e-7))}), 0.01);
  // A single odd step refuses the whole record, and the message lists the step of every wave, not
  // only the one that differs.
  const std::string message =
      error_of({wave("a.AT2", {1}, 0.01), wave("b.AT2", {1}, 0.01), wave("c.AT2", {1}, 0.02)}, {});
  EXPECT_EQ(message,
            "the waves have different time steps; a record has one, and respx_gather does not "
            "resample:\n  a.AT2: dt = 0.01 s\n  b.AT2: dt = 0.01 s\n  c.AT2: dt = 0.02 s");
}

// Midpoints worked by hand: between 0 and 1 at K = 2, 0.5; between 1 and 3 at K = 4, 1.5, 2, 2.5.
TEST(GatherRecord, SubdivisionInterpolatesBetweenTheSamples) {
  // The output has (n - 1) * k + 1 samples: three samples at k = 2 give 5, and one sample gives 1
  // whatever k is.
  struct Case {
    std::vector<double> in;
    int k;
    std::vector<double> out;
  };
  const Case cases[] = {
      {{0, 1, 3}, 2, {0, 0.5, 1, 2, 3}},
      {{1, 3}, 4, {1, 1.5, 2, 2.5, 3}},
      {{-2, 2, -2}, 4, {-2, -1, 0, 1, 2, 1, 0, -1, -2}},
      {{0.3, 0.6}, 3, {0.3, 0.4, 0.5, 0.6}},
      {{5}, 3, {5}},  // one sample: nothing between
      {{1, 2}, 1, {1, 2}},
  };
  for (const Case& c : cases) {
    const std::vector<double> out = gather::subdivide(c.in, c.k);
    ASSERT_EQ(out.size(), c.out.size());
    // The tolerance allows for thirds such as 0.4 and 0.5 between 0.3 and 0.6, which are not exact
    // in binary.
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-15) << i;
  }
  // The options are the output unit, the subdivision and the padding in seconds.
  const Record record =
      gather::assemble({wave("a", {0, 1, 3}), wave("b", {10, 20})}, {Unit::gal, 2, 0});
  // The step is divided by K (0.01 / 2). The rows follow the longest wave, (3 - 1) * 2 + 1 = 5;
  // b's three subdivided values are followed by zeros.
  EXPECT_EQ(record.dt, 0.005);
  ASSERT_EQ(record.rows, 5u);
  EXPECT_EQ(record.columns[0].values, (std::vector<float>{0, 0.5F, 1, 2, 3}));
  EXPECT_EQ(record.columns[1].values, (std::vector<float>{10, 15, 20, 0, 0}));  // zeros after
}

TEST(GatherRecord, UnitsConvertAndKnetRemovesItsMean) {
  const Record record = gather::assemble(
      {wave("g", {0.1, -0.25}, 0.01, Unit::g), wave("m", {0.5, 1.0}, 0.01, Unit::m_s2)},
      {Unit::mm_s2, 1, 0});
  // g to mm/s^2 is 9806.65, so 0.1 g gives 980.665; m/s^2 to mm/s^2 is 1000.
  EXPECT_EQ(record.columns[0].factor, 9806.65);
  EXPECT_EQ(record.columns[0].values, (std::vector<float>{980.665F, -2451.6625F}));
  EXPECT_EQ(record.columns[1].factor, 1000.0);
  // The scale is applied first (100, 300, 200 become 50, 150, 100), then the mean of 100 is
  // removed. With gal in and gal out, the reported factor is the scale alone.
  Wave knet = wave("k", {100, 300, 200});
  knet.scale = 0.5;
  knet.remove_mean = true;
  const Record gal = gather::assemble({knet}, {});
  EXPECT_EQ(gal.columns[0].factor, 0.5);
  EXPECT_EQ(gal.columns[0].values, (std::vector<float>{-50, 50, 0}));  // 50, 150, 100 less 100
  EXPECT_EQ(gal.columns[0].pga, 50.0F);
  EXPECT_EQ(gal.columns[0].pga_row, 0u);  // the first row where the peak is reached
}

TEST(GatherRecord, ValuesBeyondSinglePrecisionAreRefused) {
  // 1e36 g times 980.665 exceeds the largest float, so the value is refused and the message names
  // its source.
  EXPECT_EQ(error_of({wave("big", {1e36}, 0.01, Unit::g)}, {}).substr(0, 18), "big: a value becom");
  EXPECT_EQ(error_of({wave("a", {1, 2}, 1e-50)}, {}),
            "dt = 1e-50 s is beyond the single-precision times the program reads");
  // Five samples at 1e38 s end at 4 * 1e38, which is past the float range.
  EXPECT_EQ(error_of({wave("a", {1, 2, 3, 4, 5}, 1e38)}, {}),
            "the record's last time, 4e+38 s, is beyond the single-precision times the program "
            "reads");
  // A padding this large makes the row count exceed the limit before anything is built.
  EXPECT_EQ(error_of({wave("a", {1, 2})}, {Unit::gal, 1, 1e300}).substr(0, 28),
            "the record would have 100000");
}

TEST(GatherRecord, PaddingAddsZeroRows) {
  // The padding is counted in whole steps, rounded up, yet a quotient that is a whole number gives
  // exactly that number: 0.025 / 0.01 = 2.5 becomes 3, while 10 s at 0.01 s stays 1000.
  EXPECT_EQ(gather::pad_rows(10, 0.01), 1000u);  // though 10 / 0.01 is not 1000 in binary
  EXPECT_EQ(gather::pad_rows(0.025, 0.01), 3u);  // part of a step is a whole one
  EXPECT_EQ(gather::pad_rows(0, 0.01), 0u);
  // Three samples at K = 2 give 5 rows at dt 0.005, and 0.02 s of padding adds 4 zero rows.
  const Record record = gather::assemble({wave("a", {1, 2, 3})}, {Unit::gal, 2, 0.02});
  EXPECT_EQ(record.rows, 5u + 4u);
  EXPECT_EQ(record.columns[0].values.back(), 0.0F);
}

TEST(GatherRecord, RowLimitNamesDurationStepAndTheLargestK) {
  // (2000 - 1) * 2 + 1 = 3999 rows, plus 1.0 s of padding counted at the subdivided step 0.005,
  // which is 200 rows.
  EXPECT_EQ(gather::rows_needed(2000, 2, 0.01, 1.0), 3999u + 200u);
  EXPECT_EQ(gather::largest_fitting_subdivide(5000, 0.01, 0), 6);  // 29995 rows; 7 gives 34993
  // 0 means even K = 1 is over the 33,000-row limit.
  EXPECT_EQ(gather::largest_fitting_subdivide(33001, 0.01, 0), 0);
  const std::vector<double> samples(5000, 1.0);
  // 49.99 s is 4999 steps of 0.01; the message gives the subdivided step 0.01 / 7 and the largest
  // K that fits.
  EXPECT_EQ(error_of({wave("a", samples)}, {Unit::gal, 7, 0}),
            "the record would have 34994 rows (49.99 s at dt = 0.0014285714285714286 s after "
            "--subdivide 7); the program holds 33000 rows at most. The largest --subdivide that "
            "fits is 6.");
  EXPECT_EQ(error_of({wave("a", std::vector<double>(33001, 1.0))}, {}),
            "the record would have 33001 rows (330 s at dt = 0.01 s); the program holds 33000 "
            "rows at most. Even --subdivide 1 does not fit: shorten the records or the padding.");
  // 32000 rows plus 1001 padding rows (10.01 / 0.01) gives 33001; the 330 s duration includes the
  // padding.
  EXPECT_EQ(
      error_of({wave("a", std::vector<double>(32000, 1.0))}, {Unit::gal, 1, 10.01}).substr(0, 78),
      "the record would have 33001 rows (330 s at dt = 0.01 s, with --pad 10.01 s); t");
  // The limit is inclusive: exactly 33,000 rows are accepted.
  EXPECT_EQ(gather::assemble({wave("a", std::vector<double>(33000, 1.0))}, {}).rows, 33000u);
}

TEST(GatherRecord, StepsPerCycleHint) {
  // In these cases K is dt / 0.005 rounded up (0.02 gives 4, 1/300 gives 1), and 0.1 s gives 10
  // rather than 20.
  EXPECT_EQ(gather::smallest_k_for_short_periods(0.02), 4);
  EXPECT_EQ(gather::smallest_k_for_short_periods(0.01), 2);
  EXPECT_EQ(gather::smallest_k_for_short_periods(0.005), 1);
  EXPECT_EQ(gather::smallest_k_for_short_periods(1.0 / 300), 1);
  EXPECT_EQ(gather::smallest_k_for_short_periods(0.1), 10);  // as far as it goes
}

TEST(GatherRecord, TitlesFromFileNames) {
  // The directory and the last extension are dropped, and spaces, commas and semicolons become
  // '_'. A name made only of an extension gives an empty title.
  const std::pair<const char*, const char*> cases[] = {
      {"data/RSN 6_H1.AT2", "RSN_6_H1"},
      {"a.b.AT2", "a.b"},
      {"x-1,2;3.txt", "x-1_2_3"},
      {"\xE6\xB3\xA2\xE5\xBD\xA2_\xC3\xA9.AT2", "____"},  // 波形_é: one '_' per character
      {".AT2", ""},
      {"noext", "noext"},
  };
  for (const auto& [source, title] : cases) {
    SCOPED_TRACE(source);
    EXPECT_EQ(gather::title_of(source), title);
  }
  std::vector<std::string> notes;
  // An empty title becomes wave_ followed by the wave's 1-based position, and no note is added.
  EXPECT_EQ(gather::titles_for({"a.AT2", ".AT2"}, notes),
            (std::vector<std::string>{"a", "wave_2"}));
  EXPECT_TRUE(notes.empty());
}

// K-NET's X.NS and X.EW would both be titled X: each takes its whole name instead, and the rule
// holds for every file whose name is its own.
TEST(GatherRecord, TitlesStayApart) {
  // Files sharing a stem keep their whole base name. An identical base name, or a title already
  // taken, gets _2. Each such change adds one note, five here; "other" keeps its stem.
  std::vector<std::string> notes;
  const std::vector<std::string> titles =
      gather::titles_for({"k/IWT0100806140843.NS", "k/IWT0100806140843.EW", "other.AT2",
                          "d1/same.AT2", "d2/same.AT2", "IWT0100806140843.NS.txt"},
                         notes);
  EXPECT_EQ(titles, (std::vector<std::string>{"IWT0100806140843.NS", "IWT0100806140843.EW", "other",
                                              "same.AT2", "same.AT2_2", "IWT0100806140843.NS_2"}));
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[0],
            "wave 1 (k/IWT0100806140843.NS) is titled IWT0100806140843.NS, not "
            "IWT0100806140843, which another file gives too");
}

TEST(GatherOutput, RecordTextIsTheProgramsLayout) {
  // Lines end in CRLF, and the columns are always filled out to 33 waves, titled zero and holding
  // 0. Values are written in their shortest form (1e-06, -245.31).
  const Record record = gather::assemble(
      {wave("w/a.AT2", {0, 0.1, -245.31}), wave("b.txt", {1e-6, 2})}, {Unit::gal, 1, 0});
  const std::string text = gather::record_text(record, 0);
  std::string header = "time(s),a,b";
  for (int j = 3; j <= 33; ++j) header += ",zero";
  std::string zeros;
  for (int j = 3; j <= 33; ++j) zeros += ",0";
  EXPECT_EQ(text, header + "\r\n0,0,1e-06" + zeros + "\r\n0.01,0.1,2" + zeros +
                      "\r\n0.02,-245.31,0" + zeros + "\r\n");
}

// The program forms DT = time(2) - time(1) from the floats it reads: that must be the float
// nearest dt, whatever dt is.
TEST(GatherOutput, FirstTwoTimesGiveBackTheStep) {
  for (const double dt : {0.01, 0.005, 0.02, 1.0 / 300, 0.0025, 1.0 / 7, 0.024, 1e-4}) {
    SCOPED_TRACE(dt);
    const float t1 = static_cast<float>(*gather::parse_number(gather::time_text(0, dt)));
    const float t2 = static_cast<float>(*gather::parse_number(gather::time_text(1, dt)));
    // The difference is taken in double and rounded to float, and it must equal float(dt) even for
    // steps such as 1/7.
    EXPECT_EQ(static_cast<float>(static_cast<double>(t2) - static_cast<double>(t1)),
              static_cast<float>(dt));
  }
  // 342 * 0.01 is written in its shortest decimal form, 3.42.
  EXPECT_EQ(gather::time_text(342, 0.01), "3.42");
}

TEST(GatherOutput, ManifestQuotesAndPeaks) {
  // The quoting follows CSV: a field with a comma is quoted, and inner quotes are doubled.
  Wave a = wave("d/a.AT2", {0, 0.1, -0.25}, 0.01, Unit::g);
  a.format = gather::Format::at2;
  a.station = "Station, North";
  a.component = "H1";
  a.event = "Quake \"A\"";
  const std::vector<Wave> waves{a};
  const Record record = gather::assemble(waves, {Unit::gal, 2, 0});
  // The manifest gives the input count 3 and step 0.01, not the subdivided ones. The peak 0.25 g *
  // 980.665 is written from its float value, and it falls at input sample 3, subdivided row 4 *
  // 0.005 = 0.02 s.
  EXPECT_EQ(gather::manifest_text(record, waves, 0, Unit::gal),
            std::string(gather::kManifestHeader) +
                "\r\n1,a,d/a.AT2,at2,\"Station, North\",H1,\"Quake \"\"A\"\"\",3,0.01,g,980.665,"
                "gal,245.16624,0.02\r\n");
}

TEST(GatherOutput, Names) {
  // Only the file name's last extension is replaced by .waves.txt, so the dot in data.v1 stays.
  // part_name puts a two-digit index before the extension.
  EXPECT_EQ(gather::manifest_name("data/quake.csv"), "data/quake.waves.txt");
  EXPECT_EQ(gather::manifest_name("quake"), "quake.waves.txt");
  EXPECT_EQ(gather::manifest_name("data.v1/quake"), "data.v1/quake.waves.txt");
  EXPECT_EQ(gather::part_name("quake.csv", 2), "quake_02.csv");
  EXPECT_EQ(gather::part_name("quake", 11), "quake_11");
  EXPECT_EQ(gather::base_name("a/b/quake.csv"), "quake.csv");
}

}  // namespace
