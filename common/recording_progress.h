// Progress that records what a window would show, for tests.
#pragma once

#include <string>
#include <vector>

#include "common/progress.h"

namespace ostrel {

class RecordingProgress final : public Progress {
 public:
  std::vector<std::string> lines;  // the progress box, one entry a line
  std::string caption;             // the caption label
  std::vector<int> percentages;    // every percentage drawn, in order
  bool bar_visible = false;
  bool busy = false;

 protected:
  void show_line(std::string_view text) override { lines.emplace_back(text); }
  void show_caption(std::string_view text) override { caption = text; }
  void show_bar(bool visible) override { bar_visible = visible; }
  void show_percentage(int percent) override { percentages.push_back(percent); }
  void show_busy(bool on) override { busy = on; }
};

}  // namespace ostrel
