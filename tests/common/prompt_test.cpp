#include "common/error_message.h"
#include "common/recording_progress.h"
#include "common/recording_prompt.h"
#include "support/test_support.h"

namespace ostrel {
namespace {

TEST(RecordingPrompt, RecordsMessagesAndAnswersFromTheQueueThenWithDefaults) {
  RecordingPrompt prompt;
  Prompt& shown = prompt;
  shown.show_message("Output complete");
  prompt.queue_answer(Answer::no);
  EXPECT_EQ(shown.ask("Overwrite?", Buttons::yes_no, Answer::yes), Answer::no);
  // The queue is empty by now, so the default answer, cancel, is given.
  EXPECT_EQ(shown.ask("Again?", Buttons::yes_no_cancel, Answer::cancel, "Title"), Answer::cancel);
  prompt.queue_input(std::nullopt);
  EXPECT_EQ(shown.input_text("Name?", "Specify Name", "x"), std::nullopt);
  // Once the queued nullopt is used up, the default text "1" comes back.
  EXPECT_EQ(shown.input_text("Component?", "Read model component", "1"), "1");

  EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"Output complete", "Overwrite?", "Again?",
                                                      "Name?", "Component?"}));
  const auto& entries = prompt.entries();
  // Entries keep the order of the calls, so index 1 is the first question and index 4 the second
  // input.
  EXPECT_EQ(entries[1].kind, RecordingPrompt::Kind::question);
  EXPECT_EQ(entries[1].buttons, Buttons::yes_no);
  EXPECT_EQ(entries[1].answer, Answer::no);
  EXPECT_EQ(entries[2].title, "Title");
  EXPECT_EQ(entries[4].input, "1");
  EXPECT_EQ(prompt.last_text(), "Component?");
}

TEST(ErrorMessage, JoinsActionAndDescription) {
  EXPECT_EQ(error_message("reading the mesh file", "File not found"),
            "An error occurred while reading the mesh file: File not found");
  RecordingPrompt prompt;
  show_error(prompt, "starting the program", "boom");
  ASSERT_EQ(prompt.entries().size(), 1u);
  EXPECT_EQ(prompt.last_text(), "An error occurred while starting the program: boom");
  // show_error shows the joined text once, with the critical icon.
  EXPECT_EQ(prompt.entries()[0].icon, MessageIcon::critical);
}

TEST(Progress, DrawsTheBarOnlyWhenTheWholePercentageGrows) {
  RecordingProgress progress;
  progress.add_line("Creating inversion parameter files");
  progress.set_caption("Write mesh file");
  progress.start_bar();
  // The 1001 fractions from 0/1000 to 1000/1000 draw only 101 times, once per whole percentage
  // from 0 to 100.
  for (int i = 0; i <= 1000; ++i) progress.update_fraction(i, 1000);
  progress.update_percentage(50);  // smaller: not drawn
  progress.update_fraction(5, 0);  // no total: not drawn
  EXPECT_EQ(progress.percentages.size(), 101u);
  EXPECT_EQ(progress.percentages.front(), 0);
  EXPECT_EQ(progress.percentages.back(), 100);
  EXPECT_TRUE(progress.bar_visible);
  progress.hide_bar();
  EXPECT_FALSE(progress.bar_visible);
  progress.start_bar();
  // start_bar resets the shown percentage to 0 but leaves the lines and caption alone.
  EXPECT_EQ(progress.shown_percentage(), 0);
  EXPECT_EQ(progress.lines, std::vector<std::string>{"Creating inversion parameter files"});
  EXPECT_EQ(progress.caption, "Write mesh file");
}

}  // namespace
}  // namespace ostrel
