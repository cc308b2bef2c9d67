#pragma once
// timeprobe's dialogue answered in a pseudo terminal as a user types it: each answer only
// once its prompt is shown with the cursor on the prompt's row, so that the terminal
// driver never echoes a key itself, and then the notice's prompt waited for.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_harness.h"

inline constexpr std::string_view timeprobe_notice_prompt = "Press any key continue to research...";

// Whether the prompt on `row` is shown and waits: its text ends in "?:" and the cursor
// stands on its row.
inline bool prompt_waits(Pty& pty, int row) {
  const std::string text = pty.screen().row_text(row);
  return text.ends_with("?:") && pty.screen().cursor_row() == row;
}

// Types answers[i] at the prompt on row 4 + i, each once that prompt waits for it.
inline testing::AssertionResult answer_prompts(Pty& pty, const std::vector<std::string>& answers) {
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const int row = 4 + static_cast<int>(i);
    testing::AssertionResult shown = pty.wait_for([&pty, row] { return prompt_waits(pty, row); });
    if (!shown) return shown << "\nwaiting for the prompt on row " << row;
    pty.type(answers[i] + "\r");
  }
  return testing::AssertionSuccess();
}

// The four answers, then the notice's prompt on row 24.
inline testing::AssertionResult answer_dialogue(Pty& pty, const std::vector<std::string>& answers) {
  if (testing::AssertionResult typed = answer_prompts(pty, answers); !typed) return typed;
  return pty.wait_for(
      [&pty] { return pty.screen().row_text(24).rfind(timeprobe_notice_prompt, 0) == 0; });
}
