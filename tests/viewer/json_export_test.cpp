// The JSON export for programs: its string escaping case by case, and documents of runs
// the real timeprobe made, read back by Python's strict JSON parser, validated against the
// schema in docs/ and held against the CSV of the same run row for row
// (tests/viewer/json_check.py). Python and its jsonschema module are Debian's, installed
// by tools/install-deps.sh; without them the check fails.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/utc_time_zone.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/file_times.h"
#include "viewer/json_text.h"

namespace {

const std::string python = "/usr/bin/python3";
const std::string schema = SOURCE_DIR "/docs/timeprobe-run.schema.json";
const std::string checker = SOURCE_DIR "/tests/viewer/json_check.py";

TEST(JsonText, EveryTextIsOneValidJsonString) {
  struct Case {
    std::string text;
    std::string json;
  };
  const std::string replacement = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"runs/1", "\"runs/1\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\x01\n\x1f\x7f", 4), "\"\\u0001\\u000a\\u001f\\u007f\""},
      {std::string(1, '\0'), "\"\\u0000\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xff", "\"" + replacement + "\""},
      {"\xC3", "\"" + replacement + "\""},                                      // cut short
      {"\xC0\xAF", "\"" + replacement + replacement + "\""},                    // overlong
      {"\xED\xA0\x80", "\"" + replacement + replacement + replacement + "\""},  // surrogate
      {"\xC2\x85", "\"\xC2\x85\""},  // a C1 control is a character in JSON
  };
  for (const Case& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

// The checker's verdict on a document and the CSVs of its runs.
PlainRun json_check(const std::string& document, const std::vector<std::string>& csvs) {
  std::vector<std::string> arguments{checker, schema, document};
  arguments.insert(arguments.end(), csvs.begin(), csvs.end());
  return run_without_terminal(python, ".", "", {.arguments = arguments});
}

ViewOptions options(ViewMode mode, const std::string& output, std::vector<std::string> folders) {
  ViewOptions o{mode, folders.front(), output, 0, {}};
  o.more_directories.assign(folders.begin() + 1, folders.end());
  return o;
}

// The README's table of the fields and the schema name the same fields.
TEST(JsonFields, TheReadmeDocumentsEveryFieldOfTheSchema) {
  const PlainRun checked = run_without_terminal(
      python, ".", "", {.arguments = {checker, "--fields", schema, SOURCE_DIR "/README.md"}});
  EXPECT_EQ(checked.status, 0) << checked.output << checked.error;
}

class JsonExportTest : public ViewerRunTest {
 protected:
  // The JSON of the run in the test's folder, once the checker has found it valid and in
  // agreement with the run's CSV.
  static std::string checked_document() {
    EXPECT_EQ(run_mode(options(ViewMode::Json, "run.json", {"."})).status, 0);
    EXPECT_EQ(run_mode(options(ViewMode::Csv, "run.csv", {"."})).status, 0);
    const PlainRun checked = json_check("run.json", {"run.csv"});
    EXPECT_EQ(checked.status, 0) << checked.output << checked.error;
    std::ifstream in("run.json");
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

TEST_F(JsonExportTest, ARunIsValidAndItsRecordsAreTheCsvRows) {
  const UtcTimeZone utc;
  ASSERT_EQ(make_run(-3, 20).status, 0);
  // The dialogue ended at 00:00:40 on the first day of 2027: the first pass, read at
  // 00:00:43.27, came 3.27 s later.
  const timespec ended[2] = {{1'798'761'640, 0}, {1'798'761'640, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "Inputval.lst", ended, 0), 0);
  const std::string document = checked_document();
  const char* first_pass =
      "{\"pass\": 1, \"counter\": -3, \"clock\": \"00:00:43.27\", \"hundredths\": 27, "
      "\"gap_ms\": null, \"time\": \"2027-01-01T00:00:43.27+00:00\", \"records\": [{\"class\": "
      "\"green\",";
  for (const char* field :
       {"\"format\": \"timeprobe-run\",\n", "\"folder\": \".\",\n",
        "\"parameters\": {\"first\": -3, \"last\": 20, \"left_shift\": 0, \"right_shift\": 1},\n",
        "\"passes_planned\": 24,\n", "\"passes_done\": 24,\n", "\"state\": \"complete\",\n",
        "\"started\": \"2027-01-01T00:00:40+00:00\",\n",
        "\"check\": {\"consistent\": true, \"first_difference\": null},\n", first_pass})
    EXPECT_NE(document.find(field), std::string::npos) << field << "\n" << document;
}

// Several folders make one document of several runs (and several summaries), the damaged one told
// as such, and the status is the worst of them; a folder that holds no run is left out with its
// message.
TEST_F(JsonExportTest, SeveralRunsInOneDocumentWithTheWorstStatus) {
  ASSERT_EQ(make_run(-3, 2).status, 0);
  namespace fs = std::filesystem;
  for (const char* copy : {"whole", "damaged"}) {
    fs::create_directory(copy);
    for (const auto& entry : fs::directory_iterator("."))
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), fs::path(copy) / entry.path().filename());
  }
  {
    std::fstream f("damaged/tdatheap.da3", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(5);
    f.put('\x7f');
  }
  fs::create_directory("empty");
  const ModeRun whole = run_mode(options(ViewMode::Csv, "whole.csv", {"whole"}));
  ASSERT_EQ(whole.status, 0) << whole.err;
  const ModeRun several =
      run_mode(options(ViewMode::Json, "runs.json", {"whole", "empty", "damaged"}));
  EXPECT_EQ(several.status, 2);
  EXPECT_EQ(several.err,
            "timeprobe-view: empty/Inputval.lst: missing: not a complete run directory\n");
  const PlainRun checked = json_check("runs.json", {"whole.csv"});
  EXPECT_EQ(checked.status, 0) << checked.output << checked.error;
  std::ifstream in("runs.json");
  const std::string document{std::istreambuf_iterator<char>(in), {}};
  EXPECT_TRUE(document.starts_with("{\n  \"format\": \"timeprobe-runs\",\n  \"version\": 1,\n"))
      << document;
  EXPECT_NE(document.find("\"folder\": \"damaged\""), std::string::npos);
  // The pass is the one the difference's text names.
  EXPECT_NE(document.find("\"check\": {\"consistent\": false, \"first_difference\": {\"file\": "
                          "\"tdatheap.da3\", \"pass\": 6, \"text\": \"expected 0E 03 09 25, "
                          "found 7F 03 09 25 (pass 6, counter 2)\", \"offset\": 5}},\n"),
            std::string::npos)
      << document;
  // Without the folder that cannot be read, the status is the damaged run's; so it is
  // for the summaries, one after the other.
  EXPECT_EQ(run_mode(options(ViewMode::Json, "-", {"whole", "damaged"})).status, 1);
  const ModeRun summaries = run_mode(options(ViewMode::Summary, "", {"whole", "damaged"}));
  EXPECT_EQ(summaries.status, 1);
  EXPECT_TRUE(summaries.out.starts_with("Run in whole\n")) << summaries.out;
  EXPECT_NE(summaries.out.find("  Check: ok: 6 passes, 7 records\n\nRun in damaged\n"),
            std::string::npos)
      << summaries.out;
}

// A clock set back an hour between two passes is an irregular gap for both exports: listed
// with its whole gap and left out of the regular gaps' figures and the histogram.
TEST_F(JsonExportTest, AClockSetBackIsAnIrregularGapInBothExports) {
  const std::vector<ClockSample> set_back = {
      {10, 0, 0, 0}, {10, 0, 18, 38}, {9, 0, 36, 77}, {9, 0, 55, 15}, {9, 1, 13, 53}};
  ASSERT_EQ(make_run(1, 5, {}, set_back).status, 0);
  const std::string document = checked_document();
  for (const char* field :
       {"\"gaps\": {\"count\": 3, \"min_ms\": 18380, \"median_ms\": 18380, \"p99_ms\": 18380, "
        "\"max_ms\": 18380},\n",
        "\"irregular_gaps\": [{\"pass\": 3, \"gap_ms\": -3581610}],\n", "\"gap_ms\": -3581610, "})
    EXPECT_NE(document.find(field), std::string::npos) << field << "\n" << document;
  const ModeRun metrics = run_mode(options(ViewMode::Metrics, "-", {"."}));
  ASSERT_EQ(metrics.status, 0) << metrics.err;
  const std::string run = "{run=\"" + std::filesystem::current_path().string();
  for (const std::string& sample : {run + "\",le=\"18.37\"} 0\n", run + "\",le=\"18.38\"} 3\n",
                                    run + "\",le=\"+Inf\"} 3\n", run + "\"} 55.140\n"})
    EXPECT_NE(metrics.out.find(sample), std::string::npos) << sample << "\n" << metrics.out;
  EXPECT_NE(metrics.out.find("timeprobe_irregular_gaps" + run + "\"} 1\n"), std::string::npos);
  EXPECT_NE(metrics.out.find("timeprobe_pass_gap_seconds_count" + run + "\"} 3\n"),
            std::string::npos);
}

}  // namespace

namespace {

// The zone set by a POSIX rule (no zone files needed) for as long as the object lives.
class ZoneRule {
 public:
  explicit ZoneRule(const char* rule) {
    setenv("TZ", rule, 1);
    tzset();
  }
  ~ZoneRule() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ZoneRule(const ZoneRule&) = delete;
  ZoneRule& operator=(const ZoneRule&) = delete;
};

long offset_at(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

}  // namespace

// A pass's moment is written through an offset looked up once an hour: across every
// change of a zone's offset in a year (whole hours, a half hour, a change at a half
// hour of UTC), each moment reads as the time zone itself gives it.
TEST(JsonText, PassMomentsAcrossEveryChangeOfOffsetReadAsTheZoneGivesThem) {
  const UtcTimeZone saved;
  constexpr std::time_t year_start = 1767225600;  // 2026-01-01T00:00:00Z
  for (const char* rule : {"CET-1CEST,M3.5.0,M10.5.0/3", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                           "NST3:30NDT,M3.2.0,M11.1.0", "UTC0"}) {
    SCOPED_TRACE(rule);
    const ZoneRule zone(rule);
    std::vector<std::time_t> changes;
    for (std::time_t t = year_start; t < year_start + 366 * 86400; t += 1800)
      if (offset_at(t) != offset_at(t + 1800)) changes.push_back(t);
    EXPECT_EQ(changes.size(), std::string_view(rule) == "UTC0" ? 0u : 2u);
    changes.push_back(year_start);  // and a stretch with no change at all
    for (const std::time_t change : changes) {
      IsoLocalTimes times;
      for (int64_t at = (int64_t{change} - 6 * 3600) * 100 + 37; at < (change + 6 * 3600) * 100;
           at += 1838) {
        char text[IsoLocalTimes::text_max];
        const std::string written(text, times.put(text, at));
        ASSERT_EQ(written, iso_local_time(at, true)) << at;
      }
    }
  }
}

// The calendar date of a moment is worked out without the library's lock: over five
// centuries, across the epoch, 1900, 2000 and 2100 (leap years and not), each moment reads
// as the library's own calendar gives it.
TEST(JsonText, PassMomentsReadAsTheLibraryDatesThemOverCenturies) {
  const UtcTimeZone saved;
  for (const char* rule : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    SCOPED_TRACE(rule);
    const ZoneRule zone(rule);
    IsoLocalTimes times;
    constexpr int64_t stride = (86400 + 3600 + 37) * 100 + 11;  // a day, an hour and more
    for (int64_t at = int64_t{-2208988800} * 100; at < int64_t{13569465600} * 100; at += stride) {
      char text[IsoLocalTimes::text_max];
      const std::string written(text, times.put(text, at));
      ASSERT_EQ(written, iso_local_time(at, true)) << at;
    }
  }
}
