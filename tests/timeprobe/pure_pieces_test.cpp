// Table tests of the pure pieces of a pass: the spread functions, the cursor targets,
// the class tests, the record values, the hexadecimal log field, the byte-file bytes
// and the low-memory view. Expected values are reference values worked out by hand, written
// out here, not recomputed with the code under test; where a rule covers every value
// (wrapping, reading back, which file leaves zeros out) it is checked as a property.
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "docs/help_texts.h"
#include "run_format/model/counter_log_text.h"
#include "run_format/model/event_classes.h"
#include "run_format/model/event_record.h"
#include "run_format/model/low_memory.h"
#include "run_format/model/output_files.h"
#include "run_format/model/probe_targets.h"
#include "run_format/model/sample_bytes.h"
#include "run_format/model/text_buffer.h"
#include "timeprobe/time_of_day.h"

namespace {

TEST(Spread, ReferenceValuesAndEightBitWrapping) {
  struct Row {
    uint16_t v;
    int s1352, s84, s2;
  };
  const Row rows[] = {{0, 182, 6, 208},   {1, 254, 90, 210}, {12, 22, 246, 232},
                      {23, 46, 146, 254}, {59, 78, 98, 70},  {99, 142, 130, 150}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.v);
    EXPECT_EQ(spread_1352(r.v), r.s1352);
    EXPECT_EQ(spread_84(r.v), r.s84);
    EXPECT_EQ(spread_2(r.v), r.s2);
  }
  EXPECT_EQ(spread_2(24), 0);
  // Each spread is the low byte of an affine expression: f(a) + f(b) = f(a + b) + f(0)
  // modulo 256, and only the field's low byte counts. With the reference values above
  // that fixes every value a clock field can take.
  using Spread = uint8_t (*)(uint16_t);
  for (const Spread f : {Spread{spread_1352}, Spread{spread_84}, Spread{spread_2}}) {
    for (uint16_t a = 0; a < 100; ++a) {
      ASSERT_EQ(f(a), f(static_cast<uint16_t>(a + 256))) << a;
      for (uint16_t b = 0; b < 100; ++b)
        ASSERT_EQ(static_cast<uint8_t>(f(a) + f(b)),
                  static_cast<uint8_t>(f(static_cast<uint16_t>(a + b)) + f(0)))
            << a << " + " << b;
    }
  }
}

struct ProbeCase {
  ClockSample clock;  // hour, minute, second, hundredths
  uint8_t left, right;
  CursorTarget first, second;
};

TEST(ProbeTargets, ReferenceExamples) {
  const ProbeCase cases[] = {
      {{0, 2, 0, 0}, 8, 8, {70, 6}, {182, 174}},
      {{0, 0, 0, 0}, 0, 0, {182, 54}, {182, 214}},
      {{0, 30, 15, 50}, 127, 127, {38, 242}, {198, 222}},
      {{0, 30, 15, 50}, 1, 1, {38, 138}, {198, 85}},
  };
  for (const ProbeCase& c : cases) {
    const ProbeTargets t = probe_targets(c.clock, {0, 0, c.left, c.right});
    EXPECT_EQ(t.first, c.first) << int(c.left) << " minute " << c.clock.minute;
    EXPECT_EQ(t.second, c.second) << int(c.right) << " minute " << c.clock.minute;
  }
}

TEST(ProbeTargets, ShiftsCountModulo32AndVanishFromEight) {
  const ClockSample clocks[] = {{0, 30, 15, 50}, {23, 59, 59, 99}, {14, 3, 9, 37}, {0, 2, 0, 1}};
  for (const ClockSample& clock : clocks) {
    for (unsigned shift = 0; shift < 32; ++shift) {
      const auto s = static_cast<uint8_t>(shift);
      const auto s32 = static_cast<uint8_t>(shift + 32);
      const ProbeTargets base = probe_targets(clock, {0, 0, s, s});
      const ProbeTargets wrapped = probe_targets(clock, {0, 0, s32, s32});
      EXPECT_EQ(base.first, wrapped.first) << shift;
      EXPECT_EQ(base.second, wrapped.second) << shift;
      if (shift < 8) continue;
      // A shift of 8 or more removes its term: row Y1 is spread_84(second) alone, and
      // row Y2 spread_84(minute) alone.
      EXPECT_EQ(base.first.y, spread_84(clock.second)) << shift;
      EXPECT_EQ(base.second.y, spread_84(clock.minute)) << shift;
    }
  }
}

TEST(ProbeTargets, OnlyCertainFieldValuesGiveAnOnScreenColumn) {
  const std::set<int> minutes = {2,  5,  9,  12, 16, 19, 23, 26, 27, 30,
                                 34, 37, 41, 44, 48, 51, 55, 58, 59};
  std::set<int> hundredths = minutes;
  hundredths.insert({62, 66, 69, 73, 76, 80, 83, 87, 90, 91, 94, 98});
  for (uint16_t v = 0; v < 100; ++v) {
    const ProbeTargets t = probe_targets({0, v, 0, v}, {});
    const bool first_on = t.first.x >= 1 && t.first.x <= 80;
    const bool second_on = t.second.x >= 1 && t.second.x <= 80;
    if (v < 60) {
      EXPECT_EQ(first_on, minutes.count(v) == 1) << "minute " << v;
    }
    EXPECT_EQ(second_on, hundredths.count(v) == 1) << "hundredths " << v;
  }
}

// The class of a reading by the class table: Black 0 and 99, Blue 1-11, Red 12-24,
// Green 25-49, White 50-98.
EventClass class_by_table(uint16_t h) {
  if (h == 0 || h == 99) return EventClass::Black;
  if (h <= 11) return EventClass::Blue;
  if (h <= 24) return EventClass::Red;
  if (h <= 49) return EventClass::Green;
  return EventClass::White;
}

std::vector<EventClass> matching(uint16_t h) {
  std::vector<EventClass> out;
  for (const ClassTest& test : class_tests)
    if (class_test_holds(test, h)) out.push_back(test.event_class);
  return out;
}

TEST(ClassTests, EveryReadingMatchesItsClassOnceAndOneMatchesBlueTwice) {
  for (uint16_t h = 0; h < 100; ++h) {
    const std::vector<EventClass> expected =
        h == 1 ? std::vector<EventClass>{EventClass::Blue, EventClass::Blue}
               : std::vector<EventClass>{class_by_table(h)};
    EXPECT_EQ(matching(h), expected) << "hundredths " << h;
  }
  for (uint16_t h : {uint16_t{100}, uint16_t{255}, uint16_t{65535}})
    EXPECT_TRUE(matching(h).empty()) << h;
}

// The screen and the files tell the classes apart: no two share a colour, a mark or a
// list file, and each list file is one of the five the run creates. (Which colour, mark
// and file each class has is checked where they show: the legend and the pass tests.)
TEST(EventClasses, EachClassHasItsOwnColourMarkAndListFile) {
  std::set<uint8_t> colours;
  std::set<uint8_t> marks;
  std::set<std::string_view> files;
  for (const EventClass c : {EventClass::Black, EventClass::Blue, EventClass::Red,
                             EventClass::Green, EventClass::White}) {
    const EventClassInfo& info = event_class_info(c);
    colours.insert(info.colour);
    marks.insert(info.mark);
    ASSERT_LT(info.list_file, output_files.size());
    const std::string_view name = output_files[info.list_file];
    EXPECT_EQ(name.substr(name.size() - 7), "Evn.lst") << name;
    files.insert(name);
  }
  EXPECT_EQ(colours.size(), 5u);
  EXPECT_EQ(marks.size(), 5u);
  EXPECT_EQ(files.size(), 5u);
}

TEST(EventRecordValues, ExactArithmeticAndTheWrappingMapLength) {
  struct Row {
    ClockSample clock;
    int16_t counter;
    int32_t plus, minus, map_length, delay, place;
  };
  const Row rows[] = {
      {{14, 3, 9, 37}, 5, 32, -32, -4, 18379, 9472},
      {{0, 0, 0, 0}, -32768, 32768, -32768, -32767, 51152, 0},
      {{0, 0, 0, 0}, 32767, -32767, 32767, -32766, -14383, 0},
      {{23, 59, 59, 99}, 0, 99, -99, 1, 18384, 25344},
      {{0, 0, 0, 1}, -1, 2, -2, 2, 18385, 256},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.counter);
    const EventRecordValues v = event_record_values(r.clock, r.counter, 27, 1);
    EXPECT_EQ(v[RecordField::Hundredths], r.clock.hundredths);
    EXPECT_EQ(v[RecordField::Counter], r.counter);
    EXPECT_EQ(v[RecordField::DifferencePlus], r.plus);
    EXPECT_EQ(v[RecordField::DifferenceMinus], r.minus);
    EXPECT_EQ(v[RecordField::ModelMapLength], r.map_length);
    EXPECT_EQ(v[RecordField::DelaySpeed], r.delay);
    EXPECT_EQ(v[RecordField::Place], r.place);
    EXPECT_EQ(v[RecordField::Column], 27);
    EXPECT_EQ(v[RecordField::Row], 1);
    EXPECT_EQ(v[RecordField::Hour], r.clock.hour);
    EXPECT_EQ(v[RecordField::Minute], r.clock.minute);
    EXPECT_EQ(v[RecordField::Second], r.clock.second);
  }
}

// The texts a pass writes through a text sink and the check makes in a fixed buffer are
// the same, byte for byte, up to the longest each can be: every number at its longest
// (the fixed buffer holds them without a check of its own, so its room is what is tested).
TEST(FixedBufferTexts, AreTheSinksTextsUpToTheLongest) {
  class Collected final : public TextSink {
   public:
    void text(std::string_view piece) override { all.append(piece); }
    void number(int32_t value) override { all += std::to_string(value); }
    void line_end() override { all += "\r\n"; }
    std::string all;
  };
  EventRecordValues longest;
  longest.values.fill(std::numeric_limits<int32_t>::min());
  const EventRecordValues records[] = {
      event_record_values({14, 3, 9, 37}, 5, 27, 1),
      event_record_values({0, 0, 0, 1}, -32768, 80, 25),
      event_record_values({255, 255, 255, 255}, 32767, 1, 1),
      longest,
  };
  TextBuffer buffer;
  for (const EventRecordValues& v : records) {
    Collected sink;
    format_event_record(v, sink);
    format_event_record(v, buffer);
    EXPECT_EQ(buffer.view(), sink.all);
  }
  const std::pair<int16_t, ClockSample> blocks[] = {
      {-32768, {23, 59, 59, 99}}, {0, {0, 0, 0, 0}}, {32767, {255, 255, 255, 255}}, {-1, {1, 2, 3, 4}}};
  for (const auto& [counter, clock] : blocks) {
    Collected sink;
    format_counter_log(counter, clock, sink);
    format_counter_log(counter, clock, buffer);
    EXPECT_EQ(buffer.view(), sink.all) << counter;
  }
}

TEST(FormatHex4, RightAlignedUppercaseWithoutPrefix) {
  struct Row {
    uint16_t x;
    const char* text;
  };
  const Row rows[] = {{0, "   0"},      {7, "   7"},      {10, "   A"},     {0x2D, "  2D"},
                      {0x3B, "  3B"},   {0x63, "  63"},   {0xABC, " ABC"},  {4096, "1000"},
                      {0x7FFF, "7FFF"}, {0x8000, "8000"}, {0xFFFE, "FFFE"}, {0xFFFF, "FFFF"}};
  for (const Row& r : rows) EXPECT_EQ(format_hex4(r.x).view(), r.text) << r.x;
}

// Every 16-bit value reads back from its field, which is always four characters: spaces,
// then the digits without a leading zero (a lone 0 for zero).
TEST(FormatHex4, EveryValueReadsBack) {
  for (uint32_t x = 0; x <= 0xFFFF; ++x) {
    const std::string text(format_hex4(static_cast<uint16_t>(x)).view());
    ASSERT_EQ(text.size(), 4u);
    const std::size_t digits = text.find_first_not_of(' ');
    ASSERT_NE(digits, std::string::npos) << x;
    ASSERT_TRUE(text[digits] != '0' || digits == 3) << text;
    ASSERT_EQ(text.find_first_not_of("0123456789ABCDEF", digits), std::string::npos) << text;
    ASSERT_EQ(std::strtoul(text.c_str() + digits, nullptr, 16), x) << text;
  }
}

TEST(SampleBytes, FixedSizeFilesForReferenceClocks) {
  struct Row {
    ClockSample clock;
    std::size_t file;
    std::vector<uint8_t> bytes;
  };
  const Row rows[] = {
      {{0, 0, 0, 0}, 0, {0, 0, 0, 0}},
      {{0, 0, 0, 0}, 1, {0xD0, 0xD2, 0xD4, 0xD6}},
      {{0, 0, 0, 0}, 3, {}},
      {{0, 0, 0, 0}, 7, {0xB6, 0x06, 0xD0, 0xB6}},
      {{23, 59, 59, 99}, 3, {0x17, 0x3B, 0x3B, 0x63}},
      {{23, 59, 59, 99}, 4, {0x2E, 0x4E, 0x4E, 0x8E}},
      {{23, 59, 59, 99}, 5, {0x92, 0x62, 0x62, 0x82}},
      {{23, 59, 59, 99}, 6, {0xFE, 0x46, 0x46, 0x96}},
      {{14, 3, 9, 37}, 1, {0xD0, 0xD2, 0xD4, 0xD6}},
      {{14, 3, 9, 37}, 7, {0xA6, 0x02, 0xE2, 0x1E}},
      {{0, 5, 0, 7}, 3, {0x05, 0x07}},
      {{0, 0, 0, 24}, 6, {0xD0, 0xD0, 0xD0, 0x00}},
      {{0, 0, 0, 24}, 2, {}},
  };
  for (const Row& r : rows) {
    const SampleBytes got = sample_bytes(r.file, r.clock);
    EXPECT_EQ(
        std::vector<uint8_t>(got.bytes.begin(), got.bytes.begin() + static_cast<long>(got.count)),
        r.bytes)
        << output_files[r.file] << " at " << r.clock.hour << ":" << r.clock.minute;
  }
}

// Over clocks with zero and non-zero fields in every position: the fixed-size files
// always get four bytes, "tdatheap.da2" none of its own, and "tdatheap.da3" the non-zero
// fields in order, so never a zero byte.
TEST(SampleBytes, OnlyTheFieldFileLeavesZerosOut) {
  for (const uint16_t a : {uint16_t{0}, uint16_t{1}, uint16_t{23}})
    for (const uint16_t b : {uint16_t{0}, uint16_t{59}})
      for (const uint16_t h : {uint16_t{0}, uint16_t{24}, uint16_t{99}}) {
        const ClockSample clock{a, b, a, h};
        SCOPED_TRACE(std::to_string(a) + ":" + std::to_string(b) + "." + std::to_string(h));
        std::vector<uint8_t> nonzero;
        for (const uint16_t v : {clock.hour, clock.minute, clock.second, clock.hundredths})
          if (v != 0) nonzero.push_back(static_cast<uint8_t>(v));
        const SampleBytes da3 = sample_bytes(3, clock);
        EXPECT_EQ(std::vector<uint8_t>(da3.bytes.begin(),
                                       da3.bytes.begin() + static_cast<long>(da3.count)),
                  nonzero);
        EXPECT_EQ(sample_bytes(low_memory_file, clock).count, 0u);
        for (const std::size_t f : {0u, 1u, 4u, 5u, 6u, 7u})
          EXPECT_EQ(sample_bytes(f, clock).count, 4u) << output_files[f];
      }
}

TEST(LowMemory, AddressZeroYieldsNothing) { EXPECT_EQ(read_low_memory_run(0), nullptr); }

// The help, the manual page and the README list the files from docs/run-files.txt: it
// names the program's files in the order the program makes them.
TEST(OutputFiles, TheDocumentedListIsTheProgramsOwnInItsOrder) {
  std::vector<std::string_view> made(output_files.begin(), output_files.end());
  made.push_back(input_log_file);
  const std::vector<std::string_view> documented = {RUN_FILES_IN_ORDER};
  EXPECT_EQ(documented, made);
}

TEST(LowMemory, EveryRunStopsBeforeTheFirstZeroInsideTheView) {
  for (uint32_t a = 1; a <= 0xFFFF; ++a) {
    const auto address = static_cast<uint16_t>(a);
    const uint8_t* run = read_low_memory_run(address);
    ASSERT_NE(run, nullptr) << a;
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(run));
    // The run from the next address is the rest of this one: the view is one piece.
    if (length > 0 && a < 0xFFFF) {
      ASSERT_EQ(read_low_memory_run(static_cast<uint16_t>(a + 1)), run + 1) << a;
    }
    if (a >= vector_table_size) {
      ASSERT_EQ(length, 0u) << a;
    }
  }
}

TEST(LowMemory, VectorsAreOffsetThenSegmentLowByteFirst) {
  // The system function dispatcher, interrupt 21h, at 0116:109E.
  const uint8_t expected[] = {0x9E, 0x10, 0x16, 0x01};
  const uint8_t* vector = read_low_memory_run(0x84);
  ASSERT_GE(std::strlen(reinterpret_cast<const char*>(vector)), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(vector[i], expected[i]) << i;
  // The runs this program reads start inside the vectors for interrupts 0 to 24, and
  // those are set: most runs are not empty.
  int empty = 0;
  for (uint16_t a = 1; a < 100; ++a) empty += *read_low_memory_run(a) == 0 ? 1 : 0;
  EXPECT_LT(empty, 50);
}

TEST(SystemTimeOfDay, FieldsInRangeAndAgreeWithTheLocalTime) {
  const ClockSample sample = system_time_of_day().read();
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  EXPECT_LE(sample.hour, 23);
  EXPECT_LE(sample.minute, 59);
  EXPECT_LE(sample.second, 59);
  EXPECT_LE(sample.hundredths, 99);
  const int read_at = (sample.hour * 60 + sample.minute) * 60 + sample.second;
  const int now_at = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
  const int apart = std::abs(now_at - read_at);
  EXPECT_TRUE(apart <= 1 || apart >= 24 * 3600 - 1) << read_at << " against " << now_at;
}

}  // namespace
