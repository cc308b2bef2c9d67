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

const EventClassInfo& event_class_info(EventClass c);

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
