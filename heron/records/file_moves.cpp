/*
 * Makes a list of renames as one step. It renames in order, and on the first failure renames the
 * finished ones back, newest first, adding any failed move-back after the first cause.
 */
#include "heron/records/file_moves.h"

#include <exception>

namespace ostrel::heron {

std::string move_together(const std::vector<FileMove>& moves, const FileRename& rename) {
  size_t made = 0;
  std::string stopped;
  for (; made < moves.size(); ++made) {
    try {
      rename(moves[made].from, moves[made].to);
    } catch (const std::exception& failure) {
      stopped = failure.what();
      break;
    }
  }
  if (stopped.empty()) return {};
  // `made` counts only the moves that succeeded, so the failed move itself is never undone.
  while (made > 0) {
    const FileMove& move = moves[--made];
    try {
      rename(move.to, move.from);
    } catch (const std::exception& failure) {
      stopped += "; " + move.from.filename().string() + " stays as " + move.to.filename().string() +
                 ", since it could not be moved back: " + failure.what();
    }
  }
  return stopped;
}

}  // namespace ostrel::heron
