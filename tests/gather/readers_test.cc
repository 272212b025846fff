// Tests of the readers on small synthetic fixtures: each layout's main path and dialects, the
// recognition of a file's layout, and broken files, whose error must name the file and the line.
#include "gather/readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gather/error.h"
#include "tests/gather/gather_fixtures.h"

namespace {

using gather::Format;
using gather::Unit;
using gather::Wave;
using gather_test::fixture;

constexpr char kWest2[] = "west2.AT2";
constexpr char kOld[] = "old.AT2";
constexpr char kKnet[] = "SYN0010301020304.NS";
constexpr char kCosmos[] = "synthetic.v2";
constexpr char kEsm[] = "XX.SYN.00.HGE.D.SYN-20030102_0001.ACC.MP.ASC";
constexpr char kTwoColumns[] = "two_columns.txt";
constexpr char kOneColumn[] = "one_column.txt";

// The two fields are no --dt and m/s2 as --input-unit, the unit that the columns fixtures are read
// in.
const gather::ColumnsOptions kMetres{std::nullopt, Unit::m_s2};

Wave read(const std::string& name, const gather::ColumnsOptions& options = kMetres) {
  const std::string content = fixture(name);
  // value() throws when no layout is recognised, so a fixture that no reader takes fails the test.
  return gather::read_as(gather::detect_format(content).value(), content, name, options);
}

// The message of the gather::Error that reading `content` throws, or "" when none is thrown.
std::string error_of(Format format, const std::string& content, const std::string& name,
                     const gather::ColumnsOptions& options = kMetres) {
  // Only gather::Error is caught; any other exception escapes and fails the test.
  try {
    gather::read_as(format, content, name, options);
  } catch (const gather::Error& e) {
    return e.what();
  }
  return "";
}

struct MainPath {
  const char* file;
  Format format;
  double dt;
  Unit unit;
  std::vector<double> first;  // the first samples, times the scale (counts for K-NET)
  std::size_t count;
  const char* station;
  const char* component;
  const char* event;
};

// There is one row per fixture: AT2 in two dialects, K-NET, COSMOS, ESM and a two-column file. The
// two-column row's dt of 1/300 comes from its rounded times, and its station, component and event
// are empty.
const MainPath kMainPaths[] = {
    {kWest2,
     Format::at2,
     0.01,
     Unit::g,
     {0.0, 0.0125, -0.025},
     12,
     "Synthetic Station #1",
     "090",
     "Synthetic Quake, Region-01, 1/2/2003"},
    {kOld,
     Format::at2,
     0.005,
     Unit::g,
     {0.1, 0.2, -0.3, 0.04},
     7,
     "SYNTHETIC STATION",
     "180",
     "SYNTHETIC 01/02/03"},
    {kKnet,
     Format::knet,
     0.01,
     Unit::gal,
     {100, 120, -80},
     16,
     "SYN001",
     "NS",
     "2003/01/02 03:04:00 JST, M5.5"},
    {kCosmos,
     Format::cosmos,
     0.01,
     Unit::gal,
     {0.0, 12.5, -123.45678, -234.56789, 200.0},
     10,
     "Synthetic Station C",
     "90",
     "Synthetic event \"two\""},
    {kEsm,
     Format::esm,
     0.005,
     Unit::gal,
     {0.0, 10.5, -20.25, -300.0},
     10,
     "Synthetic Station E",
     "HGE",
     "Synthetic_Quake"},
    {kTwoColumns, Format::columns, 1.0 / 300, Unit::m_s2, {0.0, 0.25, -0.5, 1.0}, 5, "", "", ""},
};

TEST(GatherReaders, EachLayoutAndDialect) {
  for (const MainPath& c : kMainPaths) {
    SCOPED_TRACE(c.file);
    const std::string content = fixture(c.file);
    // ASSERT stops this fixture when its layout is misrecognised, before any reading.
    ASSERT_EQ(gather::detect_format(content), c.format);
    const Wave wave = read(c.file);
    EXPECT_EQ(wave.source, c.file);
    EXPECT_EQ(wave.format, c.format);
    EXPECT_EQ(wave.dt, c.dt);  // exactly: 0.0100 is 0.01, 100Hz is 1/100, 10 ms is 0.01
    EXPECT_EQ(wave.input_unit, c.unit);
    ASSERT_EQ(wave.values.size(), c.count);
    // Only the first samples are compared; the count check covers the rest.
    for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_DOUBLE_EQ(wave.values[i], c.first[i]);
    EXPECT_EQ(wave.station, c.station);
    EXPECT_EQ(wave.component, c.component);
    EXPECT_EQ(wave.event, c.event);
    // front() is evaluated only when the expectation fails, that is, when there is at least one
    // warning.
    EXPECT_TRUE(wave.warnings.empty()) << wave.warnings.front();
  }
}

TEST(GatherReaders, KnetScalesCountsAndRemovesTheMean) {
  const Wave wave = read(kKnet);
  // The counts are multiplied by the Scale Factor from the header, 7845/8223790, and the mean is
  // then removed.
  EXPECT_DOUBLE_EQ(wave.scale, 7845.0 / 8223790.0);
  EXPECT_TRUE(wave.remove_mean);
  // KiK-net numbers its six sensors' directions.
  std::string kiknet = fixture(kKnet);
  // Replacing N-S with the number 5 makes it a KiK-net header, whose component then comes from the
  // file name after the dot: "X.EW2" gives EW2.
  kiknet.replace(kiknet.find("Dir.              N-S"), 21, "Dir.              5");
  EXPECT_EQ(gather::read_knet(kiknet, "X.EW2").component, "EW2");
}

TEST(GatherReaders, KnetPeakUnlikeMaxAccIsADoubt) {
  std::string content = fixture(kKnet);
  content.replace(content.find("0.935"), 5, "9.350");
  const Wave wave = gather::read_knet(content, "X.NS");
  ASSERT_EQ(wave.warnings.size(), 1u);
  EXPECT_NE(wave.warnings[0].find("X.NS:15: Max. Acc. is 9.35 gal but the counts give 0.93"),
            std::string::npos)
      << wave.warnings[0];
}

TEST(GatherReaders, OneColumnTakesDtAndUnitFromTheCommandLine) {
  const Wave wave = read(kOneColumn, {0.02, Unit::gal});
  EXPECT_EQ(wave.dt, 0.02);
  EXPECT_EQ(wave.values, (std::vector<double>{0.0, 1.5, -2.25, 3.0, 0.0}));
  // Without them it is the command line that is wrong: a usage error.
  const std::string content = fixture(kOneColumn);
  // Each set of options lacks one of the two, and the message must name the option that is
  // missing.
  for (const gather::ColumnsOptions& options : {gather::ColumnsOptions{std::nullopt, Unit::gal},
                                                gather::ColumnsOptions{0.02, std::nullopt}}) {
    try {
      gather::read_columns(content, "one.txt", options);
      ADD_FAILURE() << "no error";
    } catch (const gather::Error& e) {
      EXPECT_EQ(e.kind(), gather::ErrorKind::usage);
      EXPECT_NE(std::string(e.what()).find(options.dt ? "--input-unit" : "--dt"),
                std::string::npos);
    }
  }
}

TEST(GatherReaders, TimeColumnGivesTheStepTheTimesWerePrintedFrom) {
  const auto dt_of = [](const std::string& content) {
    return gather::read_columns(content, "t.txt", kMetres).dt;
  };
  // Times 0.00 to 0.03 give exactly 0.01.
  EXPECT_EQ(dt_of("0.00 1\n0.01 2\n0.02 3\n0.03 4\n"), 0.01);
  // Times rounded to four decimals still give exactly 1/300, the step they were printed from.
  EXPECT_EQ(dt_of("0.0033,1\n0.0067,2\n0.0100,3\n"), 1.0 / 300);        // rounded times
  EXPECT_EQ(dt_of("5.000\t1\n5.024\t2\n5.048\t3\n5.072\t4\n"), 0.024);  // no whole rate fits
  std::string long_record;
  // std::to_string prints six decimals (11.996000 for i = 2999), and 3000 such rows separated by
  // ';' still give exactly 0.004.
  for (int i = 0; i < 3000; ++i) long_record += std::to_string(i * 0.004) + ";1\n";
  EXPECT_EQ(dt_of(long_record), 0.004);
  // --dt beside a time column must agree with it.
  EXPECT_NE(error_of(Format::columns, "0 1\n0.01 2\n", "t.txt", {0.02, Unit::gal})
                .find("t.txt: its time column gives dt = 0.01 s, --dt gives 0.02 s"),
            std::string::npos);
}

TEST(GatherReaders, CosmosTakesTheAccelerationBlockOnly) {
  const std::string content = fixture(kCosmos);
  // The fixture's acceleration block is followed by a velocity block.
  const std::size_t velocity = content.find("Velocity data");
  ASSERT_NE(velocity, std::string::npos);
  // A second acceleration block is a second wave: refused.
  std::string two = content;
  two.replace(velocity, 13, "Corrected acceleration");
  two.replace(two.find("10 velocity pts"), 15, "10 acceleration pts");
  EXPECT_NE(error_of(Format::cosmos, two, "two.v2")
                .find("two.v2:49: a second acceleration block (the first starts on line 1)"),
            std::string::npos);
  // A file of velocity only has no wave to give.
  EXPECT_EQ(error_of(Format::cosmos, content.substr(velocity), "v.v2"),
            "v.v2: no acceleration block");
}

TEST(GatherReaders, RecognisesNothingElse) {
  EXPECT_EQ(gather::detect_format("just some words\nand more\n"), std::nullopt);
  // A header and three columns of numbers match no layout.
  EXPECT_EQ(gather::detect_format("t a b\n0 1 2\n0.01 2 3\n"), std::nullopt);  // three columns
  EXPECT_EQ(gather::detect_format(""), std::nullopt);
}

// A fixture with one line replaced, and the start of the error it must give.
struct Broken {
  const char* file;
  Format format;
  int line;  // 1-based; its line end is kept
  const char* text;
  const char* error;
};

const Broken kBroken[] = {
    {kWest2, Format::at2, 4, "NPTS 12 DT .01", "w:4: line 4 gives neither \"NPTS= n, DT= dt SEC\""},
    {kWest2, Format::at2, 4, "NPTS=     13, DT=   .0100 SEC,",
     "w:7: 12 values, fewer than NPTS gives (13)"},
    {kWest2, Format::at2, 4, "NPTS=     11, DT=   .0100 SEC,",
     "w:7: more values than NPTS gives (11)"},
    {kWest2, Format::at2, 4, "NPTS=     12, DT=   0 SEC,", "w:4: NPTS must be 1 or more"},
    // A count far beyond the values is only a claim: no room is taken for it.
    {kWest2, Format::at2, 4, "NPTS= 4000000000000, DT=   .0100 SEC,",
     "w:7: 12 values, fewer than NPTS gives (4000000000000)"},
    {kWest2, Format::at2, 3, "VELOCITY TIME SERIES IN UNITS OF CM/S",
     "w:3: not an acceleration record"},
    {kWest2, Format::at2, 3, "ACCELERATION TIME SERIES IN UNITS OF FURLONGS",
     "w:3: unit \"FURLONGS\" is not one of"},
    {kWest2, Format::at2, 6, "  0.1  nan  0.2  0.3  0.4", "w:6: 'nan' is not a number"},
    {kKnet, Format::knet, 11, "Sampling Freq(Hz) fastHz", "w:11: Sampling Freq \"fastHz\""},
    {kKnet, Format::knet, 14, "Scale Factor      7845/8223790",
     "w:14: Scale Factor \"7845/8223790\""},
    {kKnet, Format::knet, 14, "Scale Factor      7845(m/s2)/8223790",
     "w:14: Scale Factor gives the unit \"m/s2\""},
    {kKnet, Format::knet, 13, "Direction         N-S", "w:13: expected the header line \"Dir.\""},
    {kKnet, Format::knet, 18, "      100      1.5", "w:18: '1.5' is not a whole number"},
    {kCosmos, Format::cosmos, 1, "Corrected acceleration    (Format v01.20 with text lines)",
     "w:1: not the first line of a COSMOS block"},
    {kCosmos, Format::cosmos, 14, " 100 Integer-header values",
     "w:14: expected the line announcing"},
    {kCosmos, Format::cosmos, 15,
     "       2       1       7    -999    -999    -999    -999    -999    -999    -999",
     "w:1: the unit, units code 7 (integer-header value 3), is not one of"},
    {kCosmos, Format::cosmos, 15,
     "       2       1       2    -999    -999    -999    -999    -999    -999    -999",
     "w:1: units code 2 (integer-header value 3) says g but the data line says cm/sec2"},
    {kCosmos, Format::cosmos, 36,
     "  -999.000000  -999.000000     0.100000  -999.000000  -999.000000  -999.000000",
     "w:1: real-header value 62, the sampling interval in milliseconds, is unknown"},
    {kCosmos, Format::cosmos, 45,
     "      11 acceleration pts, approx    0 secs, units=cm/sec2(04),Format=(5F10.5)",
     "w:48: field 1 of the data values (\"End-of-dat\") is not a number"},
    {kCosmos, Format::cosmos, 45,
     "       9 acceleration pts, approx    0 secs, units=cm/sec2(04),Format=(5F10.5)",
     "w:47: more on the line than the 4 fields of 10 characters"},
    {kCosmos, Format::cosmos, 46, "   0.00000  12.50000-123.45678-234.5x789 200.00000",
     "w:46: field 4 of the data values (\"-234.5x789\") is not a number"},
    {kCosmos, Format::cosmos, 48, "End of record", "w:48: expected \"End-of-data ...\""},
    {kEsm, Format::esm, 30, "NDATA: 11", "w:74: 10 values, fewer than NDATA gives (11)"},
    {kCosmos, Format::cosmos, 45,
     "4000000000000 acceleration pts, approx    0 secs, units=cm/sec2(04),Format=(5F10.5)",
     "w:48: field 1 of the data values (\"End-of-dat\") is not a number"},
    {kEsm, Format::esm, 30, "NDATA_TYPO: 10", "w:64: the header gives no NDATA"},
    {kEsm, Format::esm, 33, "UNITS: furlongs", "w:33: UNITS \"furlongs\" is not one of"},
    {kEsm, Format::esm, 50, "DATA_TYPE: VELOCITY", "w:50: DATA_TYPE is VELOCITY, not ACCELERATION"},
    {kEsm, Format::esm, 29, "SAMPLING_INTERVAL_S: -0.005", "w:29: SAMPLING_INTERVAL_S \"-0.005\""},
    {kTwoColumns, Format::columns, 3, "1 2 3", "w:3: 3 values: a columns file holds one value"},
    {kTwoColumns, Format::columns, 5, "0.0067; -0.5; 7", "w:5: expected a time and a value"},
    {kTwoColumns, Format::columns, 6, "0.0133; 1", "w:6: time 0.0133 is not t0 + 3"},
    {kTwoColumns, Format::columns, 6, "0.0067; 1", "w:6: time 0.0067 is not t0 + 3"},
};

std::string with_line(const std::string& content, int line, const std::string& text) {
  std::size_t start = 0;
  // The start of `line` is found by skipping line - 1 LF ends. The replaced text stops before a CR
  // that precedes the LF, so a CRLF file stays CRLF.
  for (int i = 1; i < line; ++i) start = content.find('\n', start) + 1;
  std::size_t end = content.find('\n', start);
  if (end != std::string::npos && end > start && content[end - 1] == '\r') --end;
  return content.substr(0, start) + text + content.substr(end);
}

TEST(GatherReaders, BrokenFilesNameTheFileAndLine) {
  for (const Broken& c : kBroken) {
    SCOPED_TRACE(std::string(c.file) + " line " + std::to_string(c.line) + ": " + c.text);
    const std::string content = with_line(fixture(c.file), c.line, c.text);
    // The file name "w" makes every message start with "w:". Only that many characters are
    // compared, so the message may go on.
    const std::string message = error_of(c.format, content, "w");
    EXPECT_EQ(message.substr(0, std::string(c.error).size()), c.error) << message;
  }
}

TEST(GatherReaders, TruncatedHeadersNameTheLastLine) {
  const std::string knet = fixture(kKnet);
  EXPECT_EQ(error_of(Format::knet, knet.substr(0, knet.find("Dir.")), "k"),
            "k:12: the file ends within the 17 header lines of a K-NET file");
  const std::string at2 = fixture(kWest2);
  // Cutting before the NPTS line leaves the 3 lines before it.
  EXPECT_EQ(error_of(Format::at2, at2.substr(0, at2.find("NPTS")), "a"),
            "a:3: the file ends within the 4 header lines of an AT2 file");
  const std::string cosmos = fixture(kCosmos);
  // Only the "c:24: " prefix is checked, naming the last line left before the real header's
  // announcement.
  EXPECT_EQ(error_of(Format::cosmos, cosmos.substr(0, cosmos.find(" 100 Real")), "c").substr(0, 6),
            "c:24: ");
}

}  // namespace
