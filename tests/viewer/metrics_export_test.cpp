// The metrics for Prometheus against the real engine, Debian's prometheus and
// prometheus-node-exporter (installed by tools/install-deps.sh; without them these tests
// fail): every file the tests write passes `promtool check metrics`; a node exporter on a
// free loopback port with only its textfile collector serves every value of two runs,
// from one file for both and from one file each, with no scrape error and nothing in its
// log; a Prometheus server scraping it every second answers the passes done from its
// query API; and a run followed while its passes are written goes up pass by pass in
// what the exporter serves, then shows its end, as it does in a file when it is followed
// on a terminal. Every process is stopped by its id.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/viewer/folder_lock.h"
#include "tests/viewer/local_servers.h"
#include "tests/viewer/recorded_run.h"
#include "viewer/run_report.h"

namespace {

namespace fs = std::filesystem;

const std::string promtool = "/usr/bin/promtool";
const std::string node_exporter = "/usr/bin/prometheus-node-exporter";
const std::string prometheus = "/usr/bin/prometheus";

// Readings one regular gap apart, each gap a different bucket's: 18.38, 18.39, 18.4, 19,
// 25 and 78.38 s.
const std::vector<ClockSample> regular_readings = {
    {10, 0, 0, 0},   {10, 0, 18, 38}, {10, 0, 36, 77}, {10, 0, 55, 17},
    {10, 1, 14, 17}, {10, 1, 39, 17}, {10, 2, 57, 55},
};

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void expect_promtool_clean(const fs::path& file) {
  const PlainRun lint =
      run_without_terminal(promtool, ".", text_of(file), {.arguments = {"check", "metrics"}});
  EXPECT_EQ(lint.status, 0) << file << ": " << lint.output << lint.error;
  EXPECT_EQ(lint.output + lint.error, "") << file;
}

// The samples of a text in the exposition format, keyed by name and labels in sorted
// order ("timeprobe_marks{class=\"red\",run=\"/x\"}"), label values unescaped.
std::map<std::string, double> samples(const std::string& text) {
  std::map<std::string, double> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t open = line.find('{');
    const std::size_t space = line.rfind(' ');
    std::string key = line.substr(0, std::min(open, space));
    std::map<std::string, std::string> labels;
    for (std::size_t i = open + 1; open != std::string::npos && line[i] != '}';) {
      const std::size_t equals = line.find('=', i);
      const std::string name = line.substr(i, equals - i);
      std::string value;
      for (i = equals + 2; line[i] != '"'; ++i) {
        if (line[i] == '\\') ++i;
        value += line[i] == 'n' && line[i - 1] == '\\' ? '\n' : line[i];
      }
      labels[name] = value;
      i += line[i + 1] == ',' ? 2u : 1u;  // past the quotation mark and a comma
    }
    if (!labels.empty()) {
      key += "{";
      for (const auto& [name, value] : labels)
        key.append(name).append("=\"").append(value).append("\",");
      key.back() = '}';
    }
    found[key] = std::stod(line.substr(space + 1));
  }
  return found;
}

struct Expected {
  std::string key;
  double value;
};

void expect_samples(const std::map<std::string, double>& got, const std::vector<Expected>& want,
                    const std::string& where) {
  for (const Expected& e : want) {
    const auto it = got.find(e.key);
    if (it == got.end()) {
      ADD_FAILURE() << where << ": no sample " << e.key;
      continue;
    }
    EXPECT_NEAR(it->second, e.value, 1e-9) << where << ": " << e.key;
  }
}

class MetricsTest : public RecordedRunTest {
 protected:
  void SetUp() override {
    RecordedRunTest::SetUp();
    // Run "a" whole, "b" the same run cut short after three passes.
    make_recorded_run(1, 7, {}, regular_readings);
    for (const char* folder : {"a", "b"}) fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator("."))
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), fs::path("a") / entry.path().filename());
    PassWriter cut(".", "b", sizes);
    for (std::size_t pass = 1; pass <= 3; ++pass) cut.write_pass(pass);
    a = fs::absolute("a").string();
    b = fs::absolute("b").string();
  }

  // Every value of both runs, keyed as samples() keys them.
  std::vector<Expected> both_runs() const {
    std::vector<Expected> all;
    const std::vector<double> a_buckets = {0, 1, 2, 3, 3, 3, 3, 4, 4, 5, 6, 6};
    const std::vector<double> b_buckets = {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    const char* bounds[] = {"18.37", "18.38", "18.39", "18.4", "18.41",  "18.45",
                            "18.5",  "19",    "20",    "30",   "78.384", "+Inf"};
    struct Run {
      const std::string& path;
      double done, complete, last_hundredths, count, sum;
      const std::vector<double>& buckets;
    };
    for (const Run& r :
         {Run{a, 7, 1, 55, 6, 177.55, a_buckets}, Run{b, 3, 0, 77, 2, 36.77, b_buckets}}) {
      const std::string run = "run=\"" + r.path + "\"";
      const auto at = [&](std::string name, double value) {
        all.push_back({name.append("{").append(run).append("}"), value});
      };
      at("timeprobe_passes_planned", 7);
      at("timeprobe_passes_done", r.done);
      at("timeprobe_run_live", 0);
      at("timeprobe_run_complete", r.complete);
      at("timeprobe_run_consistent", 1);
      at("timeprobe_irregular_gaps", 0);
      at("timeprobe_last_pass_hundredths", r.last_hundredths);
      struct stat st {};
      EXPECT_EQ(::stat((r.path + "/bcounter.lst").c_str(), &st), 0);
      at("timeprobe_last_pass_timestamp_seconds", static_cast<double>(st.st_mtim.tv_sec));
      at("timeprobe_pass_gap_seconds_count", r.count);
      at("timeprobe_pass_gap_seconds_sum", r.sum);
      for (std::size_t i = 0; i < r.buckets.size(); ++i) {
        std::string key = "timeprobe_pass_gap_seconds_bucket{le=\"";
        key.append(bounds[i]).append("\",").append(run).append("}");
        all.push_back({key, r.buckets[i]});
      }
      for (const auto& [name, count] : marks_in_csv(r.path)) {
        std::string key = "timeprobe_marks{class=\"";
        key.append(name).append("\",").append(run).append("}");
        all.push_back({key, count});
      }
    }
    return all;
  }

  // Marks per class as the CSV of the run lists them, every class named.
  static std::map<std::string, double> marks_in_csv(const std::string& folder) {
    std::map<std::string, double> marks;
    for (int c = 0; c < 5; ++c) marks[class_key(static_cast<EventClass>(c))] = 0;
    const ModeRun csv = run_mode({ViewMode::Csv, folder, "-", 0, {}});
    EXPECT_EQ(csv.status, 0) << csv.err;
    std::istringstream rows(csv.out);
    std::string row;
    std::getline(rows, row);  // the header
    while (std::getline(rows, row)) {
      std::string name = row.substr(row.find(',', row.find(',') + 1) + 1);
      name = name.substr(0, name.find(','));
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      ++marks[name];
    }
    return marks;
  }

  ModeRun metrics(const std::string& file, std::vector<std::string> folders) {
    ViewOptions o{ViewMode::Metrics, folders.front(), file, 0, {}};
    o.more_directories.assign(folders.begin() + 1, folders.end());
    return run_mode(o);
  }

  std::string a;
  std::string b;
};

TEST_F(MetricsTest, EveryValueOfTwoRunsInTheTextFormat) {
  const ModeRun both = metrics("both.prom", {"a", "b"});
  ASSERT_EQ(both.status, 0) << both.err;
  expect_promtool_clean("both.prom");
  const std::string text = text_of("both.prom");
  expect_samples(samples(text), both_runs(), "both.prom");
  // HELP and TYPE once per family, before its samples; no timestamps.
  EXPECT_EQ(text.find("# HELP timeprobe_passes_done "),
            text.rfind("# HELP timeprobe_passes_done "));
  EXPECT_TRUE(text.starts_with("# HELP timeprobe_passes_planned "));
  EXPECT_EQ(samples(text).size(), 2u * (8 + 5 + 14)) << text;
}

// A folder name with the characters the format escapes is one label value, as given but
// absolute; promtool reads it.
TEST_F(MetricsTest, TheRunLabelIsTheAbsoluteFolderEscaped) {
  const std::string odd = "run \"q\" back\\slash";
  fs::rename("a", odd);
  ASSERT_EQ(metrics("odd.prom", {odd}).status, 0);
  expect_promtool_clean("odd.prom");
  const std::string text = text_of("odd.prom");
  const std::string escaped = (fs::current_path() / "run \\\"q\\\" back\\\\slash").string();
  EXPECT_NE(text.find("timeprobe_passes_done{run=\"" + escaped + "\"} 7\n"), std::string::npos)
      << text;
}

// The file is replaced, never rewritten in place: a reader that opened the old one still
// reads it whole; nothing else is left in the folder; a run's own file is refused.
TEST_F(MetricsTest, WrittenWholeOrNotAtAll) {
  fs::create_directory("collect");
  ASSERT_EQ(metrics("collect/runs.prom", {"a"}).status, 0);
  const std::string first = text_of("collect/runs.prom");
  std::ifstream old_reader("collect/runs.prom", std::ios::binary);
  ASSERT_EQ(metrics("collect/runs.prom", {"a", "b"}).status, 0);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old_reader), {}), first);
  EXPECT_NE(text_of("collect/runs.prom"), first);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("collect"))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"runs.prom"});
  expect_promtool_clean("collect/runs.prom");

  const std::string counter_log = text_of("a/bcounter.lst");
  const ModeRun onto_run = metrics("a/bcounter.lst", {"a"});
  EXPECT_EQ(onto_run.status, 2);
  EXPECT_EQ(onto_run.err,
            "timeprobe-view: a/bcounter.lst: is the run's own bcounter.lst; the "
            "viewer never writes a run's files\n");
  EXPECT_EQ(text_of("a/bcounter.lst"), counter_log);
  const ModeRun nowhere = metrics("missing/runs.prom", {"a"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.err, "timeprobe-view: missing/runs.prom: No such file or directory\n");
}

// On a terminal the follower draws the run and writes its metrics after every pass, the
// same as without one, and the run's end once the lock is free.
TEST_F(MetricsTest, OnATerminalTheFollowerWritesTheMetricsToo) {
  fs::create_directory("live");
  const std::string live = fs::absolute("live").string();
  const std::string file = fs::absolute("live.prom").string();
  PassWriter writer(".", live, sizes);
  ChildFolderLock lock(live);
  Pty pty(VIEWER_PATH, live, {80, 26}, {"--follow", "--metrics", file});
  const auto holds = [&](const std::vector<Expected>& want) {
    const auto got = samples(text_of(file));
    for (const Expected& e : want)
      if (const auto it = got.find(e.key); it == got.end() || it->second != e.value) return false;
    return true;
  };
  const std::string run = "{run=\"" + live + "\"}";
  for (std::size_t pass = 0; pass < sizes.size(); ++pass) {
    if (pass > 0) writer.write_pass(pass);
    ASSERT_TRUE(pty.wait_for_state([&] {
      return holds({{"timeprobe_passes_done" + run, static_cast<double>(pass)},
                    {"timeprobe_run_live" + run, 1}});
    })) << "after pass "
        << pass << ": " << text_of(file) << pty.screen_dump();
  }
  lock.release();
  ASSERT_TRUE(pty.wait_for_state([&] {
    return holds({{"timeprobe_run_live" + run, 0}, {"timeprobe_run_complete" + run, 1}}) &&
           pty.screen().row_text(26).starts_with("timeprobe has ended after 7 of 7 passes.");
  })) << text_of(file)
      << pty.screen_dump();
  expect_promtool_clean(file);
  pty.type("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

// A server that listens on a free port: started again on another when the port was
// taken between the look and its start.
template <class Argv>
std::unique_ptr<ServerProcess> start_listening(Argv&& argv, const std::string& log,
                                               const std::string& ready_target, int& port) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    port = free_loopback_port();
    auto server = std::make_unique<ServerProcess>(argv(port), log);
    bool ended = false;
    if (eventually([&] {
          ended = server->ended().has_value();
          return ended || http_get(port, ready_target).has_value();
        }) &&
        !ended)
      return server;
  }
  ADD_FAILURE() << "no server answered; its log:\n" << text_of(log);
  return nullptr;
}

class MetricsEngineTest : public MetricsTest {
 protected:
  void SetUp() override {
    MetricsTest::SetUp();
    fs::create_directory("collect");
    collect = fs::absolute("collect").string();
    exporter_log = fs::absolute("exporter.log").string();
    exporter = start_listening(
        [&](int port) {
          return std::vector<std::string>{node_exporter,
                                          "--web.listen-address=127.0.0.1:" + std::to_string(port),
                                          "--collector.disable-defaults", "--collector.textfile",
                                          "--collector.textfile.directory=" + collect};
        },
        exporter_log, "/metrics", exporter_port);
    ASSERT_NE(exporter, nullptr);
  }

  // What the exporter serves now.
  std::map<std::string, double> served() {
    const std::optional<std::string> body = http_get(exporter_port, "/metrics");
    return body ? samples(*body) : std::map<std::string, double>{};
  }

  // Waits until the exporter serves every value of `want`, then checks them all.
  void expect_served(const std::vector<Expected>& want, const std::string& where) {
    EXPECT_TRUE(eventually(
        [&] {
          const auto got = served();
          for (const Expected& e : want) {
            const auto it = got.find(e.key);
            if (it == got.end() || std::abs(it->second - e.value) > 1e-9) return false;
          }
          return true;
        },
        std::chrono::seconds(20)))
        << where;
    const auto got = served();
    expect_samples(got, want, where);
    const auto error = got.find("node_textfile_scrape_error");
    ASSERT_NE(error, got.end()) << where;
    EXPECT_EQ(error->second, 0) << where;
  }

  void TearDown() override {
    exporter.reset();
    // Nothing the exporter found wrong: a family dropped for a differing HELP, a file it
    // could not parse.
    std::istringstream log(text_of(exporter_log));
    for (std::string line; std::getline(log, line);) {
      if (line.find("is running as root user") != std::string::npos) continue;  // CI's user
      for (const char* sign : {"level=error", "level=warn", "dropped", "inconsistent"})
        EXPECT_EQ(line.find(sign), std::string::npos) << line;
    }
    MetricsTest::TearDown();
  }

  std::string collect;
  std::string exporter_log;
  int exporter_port = 0;
  std::unique_ptr<ServerProcess> exporter;
};

// Prometheus' answer to an instant query of `metric`: the value of each run's series.
std::map<std::string, std::string> queried(int port, const std::string& metric) {
  std::map<std::string, std::string> values;
  const std::optional<std::string> body = http_get(port, "/api/v1/query?query=" + metric);
  if (!body) return values;
  static const std::regex series("\"run\":\"([^\"]*)\"\\},\"value\":\\[[0-9.e+]+,\"([^\"]*)\"\\]");
  for (auto it = std::sregex_iterator(body->begin(), body->end(), series);
       it != std::sregex_iterator(); ++it)
    values[(*it)[1]] = (*it)[2];
  return values;
}

TEST_F(MetricsEngineTest, TheExporterAndPrometheusServeTwoRunsFromOneFileAndFromTwo) {
  ASSERT_EQ(metrics(collect + "/both.prom", {"a", "b"}).status, 0);
  expect_promtool_clean(collect + "/both.prom");
  expect_served(both_runs(), "one file for both runs");

  fs::remove(collect + "/both.prom");
  ASSERT_EQ(metrics(collect + "/a.prom", {"a"}).status, 0);
  ASSERT_EQ(metrics(collect + "/b.prom", {"b"}).status, 0);
  expect_promtool_clean(collect + "/a.prom");
  expect_promtool_clean(collect + "/b.prom");
  expect_served(both_runs(), "one file each");

  const std::string config = fs::absolute("prometheus.yml").string();
  std::ofstream(config) << "global:\n  scrape_interval: 1s\n"
                           "scrape_configs:\n  - job_name: timeprobe\n    static_configs:\n"
                           "      - targets: ['127.0.0.1:" +
                               std::to_string(exporter_port) + "']\n";
  int port = 0;
  const auto server = start_listening(
      [&](int p) {
        return std::vector<std::string>{prometheus, "--config.file=" + config,
                                        "--storage.tsdb.path=" + fs::absolute("tsdb").string(),
                                        "--web.listen-address=127.0.0.1:" + std::to_string(p)};
      },
      fs::absolute("prometheus.log").string(), "/-/ready", port);
  ASSERT_NE(server, nullptr);
  const std::map<std::string, std::string> expected = {{a, "7"}, {b, "3"}};
  EXPECT_TRUE(eventually([&] { return queried(port, "timeprobe_passes_done") == expected; }))
      << text_of("prometheus.log");
}

// The follower rewrites its file after every pass: the exporter serves each pass as it
// is written, and once the lock is free the run's end.
TEST_F(MetricsEngineTest, AFollowedRunGoesUpPassByPass) {
  fs::create_directory("live");
  const std::string live = fs::absolute("live").string();
  PassWriter writer(".", live, sizes);
  ChildFolderLock lock(live);
  const std::string file = collect + "/live.prom";
  ServerProcess follower({VIEWER_PATH, "--follow", "--metrics", file, live},
                         fs::absolute("follower.log").string());
  const std::string run = "{run=\"" + live + "\"}";
  for (std::size_t pass = 0; pass < sizes.size(); ++pass) {
    if (pass > 0) writer.write_pass(pass);
    expect_served({{"timeprobe_passes_done" + run, static_cast<double>(pass)},
                   {"timeprobe_run_live" + run, 1},
                   {"timeprobe_run_complete" + run, pass + 1 == sizes.size() ? 1.0 : 0.0}},
                  "after pass " + std::to_string(pass));
    expect_promtool_clean(file);
  }
  lock.release();
  expect_served({{"timeprobe_passes_done" + run, 7}, {"timeprobe_run_live" + run, 0}}, "ended");
  std::optional<int> status;
  EXPECT_TRUE(eventually([&] { return (status = follower.ended()).has_value(); }));
  EXPECT_EQ(status.value_or(-1), 0) << text_of("follower.log");
}

}  // namespace
