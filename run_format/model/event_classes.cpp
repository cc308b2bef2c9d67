// The class table and the class tests. The tests are written as closed ranges: the
// strict comparisons 0 < H < 12 and so on become [1, 11], and the five equality tests
// that follow pick up the boundary values the ranges leave out (99, 12, 25, 50) and 1
// once more.
#include "run_format/model/event_classes.h"

#include "console/screen/pc_palette.h"
#include "run_format/model/output_files.h"

const std::array<EventClassInfo, 5> event_classes = {{
    {pc_colour::dark_grey, 0xB0, first_list_file + 0},  // Black: light shade
    {pc_colour::blue, 0xB1, first_list_file + 1},       // Blue: medium shade
    {pc_colour::red, 0xB2, first_list_file + 2},        // Red: dark shade
    {pc_colour::green, 0xDB, first_list_file + 3},      // Green: full block
    {pc_colour::white, 0xDD, first_list_file + 4},      // White: left half block
}};

const std::array<ClassTest, 10> class_tests = {{
    {0, 0, EventClass::Black},
    {1, 11, EventClass::Blue},
    {13, 24, EventClass::Red},
    {26, 49, EventClass::Green},
    {51, 98, EventClass::White},
    {99, 99, EventClass::Black},
    {12, 12, EventClass::Red},
    {25, 25, EventClass::Green},
    {50, 50, EventClass::White},
    {1, 1, EventClass::Blue},
}};

namespace {

ReadingMarks marks_by_tests(uint16_t hundredths) {
  ReadingMarks marks;
  for (const ClassTest& test : class_tests)
    if (class_test_holds(test, hundredths) && marks.count < max_marks_per_reading)
      marks.classes[marks.count++] = test.event_class;
  return marks;
}

}  // namespace

ReadingMarks reading_marks(uint16_t hundredths) {
  constexpr uint16_t kept = 100;  // the values a clock reads
  static const std::array<ReadingMarks, kept> table = [] {
    std::array<ReadingMarks, kept> t{};
    for (uint16_t v = 0; v < kept; ++v) t[v] = marks_by_tests(v);
    return t;
  }();
  return hundredths < kept ? table[hundredths] : marks_by_tests(hundredths);
}
