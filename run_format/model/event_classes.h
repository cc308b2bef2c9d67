#pragma once
// The five event classes and the ten class tests that pick them from a pass's
// hundredths reading. The tests run in table order on the same value and do not stop at
// a match, so a value may run more than one action: every value 0-99 matches exactly one
// test except 1, which matches two (both Blue). Values above 99 match none.
#include <array>
#include <cstddef>
#include <cstdint>

enum class EventClass : uint8_t { Black, Blue, Red, Green, White };

struct EventClassInfo {
  uint8_t colour;         // PC text colour
  uint8_t mark;           // code page 437 byte drawn for the event
  std::size_t list_file;  // index into output_files
};

// Indexed by EventClass.
extern const std::array<EventClassInfo, 5> event_classes;

inline const EventClassInfo& event_class_info(EventClass c) {
  return event_classes[static_cast<std::size_t>(c)];
}

// One class test: it holds when low <= hundredths <= high.
struct ClassTest {
  uint16_t low;
  uint16_t high;
  EventClass event_class;
};

extern const std::array<ClassTest, 10> class_tests;

constexpr bool class_test_holds(const ClassTest& test, uint16_t hundredths) {
  return test.low <= hundredths && hundredths <= test.high;
}

// A pass draws a mark per class test that holds, at most this many: two for hundredths 1.
inline constexpr std::size_t max_marks_per_reading = 2;

// The marks a hundredths reading draws: the classes of the tests that hold, in table
// order, at most max_marks_per_reading of them. The tests are run once for every value
// 0-99 and the answers kept, so a pass looks its marks up: a pass's branch on each of the
// ten tests would go one way or the other with the clock.
struct ReadingMarks {
  std::array<EventClass, max_marks_per_reading> classes{};
  std::size_t count = 0;
};
ReadingMarks reading_marks(uint16_t hundredths);
