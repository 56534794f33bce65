// Requests read into word lists: only the task program, and only the two command forms.
#include "skua/task_commands.h"

#include <gtest/gtest.h>

#include "support/failure_text.h"

using namespace ostrel::skua;
using ostrel::test::failure_text;

namespace {

using Words = std::vector<std::string>;

// Builds the exact argument list a directory request turns into: find lists only the folder's own
// entries (minimum and maximum depth 1) whose names match the pattern, in -ls form, and -H follows
// a symbolic link only where it is the folder itself.
Words find_words(std::string folder, std::string pattern) {
  return {"find",      "-H", std::move(folder), "-mindepth",        "1",
          "-maxdepth", "1",  "-name",           std::move(pattern), "-ls"};
}

}  // namespace

TEST(TaskCommands, SplitsWordsAtBlanksKeepingQuotedBlanks) {
  // Leading and trailing blanks make no words and runs of blanks count as one break; a quote joins
  // text without ending the word, so d"e f"g is the single word "de fg".
  EXPECT_EQ(*split_command_words("  a  \"b c\" d\"e f\"g   "), (Words{"a", "b c", "de fg"}));
  // An empty request is no words, not a failure.
  EXPECT_EQ(*split_command_words(""), Words{});
  EXPECT_EQ(failure_text(split_command_words("a \"b")),
            "the request has a double quote without its partner");
  // The length 3 is given so that the string keeps its NUL, which a plain literal would end at.
  EXPECT_EQ(failure_text(split_command_words(std::string("a\0b", 3))),
            "the request holds a control character");
}

TEST(TaskCommands, TaskStartsOnlyTheTaskProgramWithItsWordsAsArguments) {
  // The blanks at the end, as a padded request carries them, add no empty word.
  const auto task = task_start_command(
      "pelorus_cluster_task /work/Job_000007/cluster.dat 12 111 120 OMP_NUM_THREADS=4     ");
  ASSERT_TRUE(task) << failure_text(task);
  EXPECT_EQ(task->arguments, (Words{"pelorus_cluster_task", "/work/Job_000007/cluster.dat", "12",
                                    "111", "120", "OMP_NUM_THREADS=4"}));
  // A task start writes its output to no file, so output_file stays empty.
  EXPECT_TRUE(task->output_file.empty());

  // Words are split only at blanks, so shell signs such as ";", "$(id)", backticks and "|" reach
  // the program as plain argument text and are never run.
  const auto shell_text = task_start_command("pelorus_cluster_task a;rm -rf x $(id) `id` |y");
  EXPECT_EQ(shell_text->arguments,
            (Words{"pelorus_cluster_task", "a;rm", "-rf", "x", "$(id)", "`id`", "|y"}));

  // The first word must be the program name exactly: a longer name, or the name with a sign or
  // quote joined to it, is refused.
  for (const std::string_view text :
       {"pelorus_cluster_tasks a", "pelorus_cluster_task;id", "pelorus_cluster_task\"x\""}) {
    EXPECT_EQ(failure_text(task_start_command(text)), "only pelorus_cluster_task may be started")
        << text;
  }
}

TEST(TaskCommands, DirectoryAndCopyRequestsTakeTheirTwoFormsOnly) {
  // "*.*" becomes find's pattern "*", the folder is the text before the last slash, and "> " with
  // a name says where the listing is written; trailing blanks are dropped.
  const auto listing = directory_or_copy_command("dir /work/job/*.* > /work/job/dir.lst   ");
  ASSERT_TRUE(listing) << failure_text(listing);
  EXPECT_EQ(listing->arguments, find_words("/work/job", "*"));
  EXPECT_EQ(listing->output_file, "/work/job/dir.lst");

  // Backslashes become slashes; a path ending in a slash keeps it and matches "*"; brackets are
  // escaped so they match only themselves; a relative path gets "./", so "-x" cannot pass for an
  // option; copy puts "--" before its two paths.
  const struct {
    std::string_view request;
    Words words;
  } forms[] = {
      {R"(dir \work\job\*.dat)", find_words("/work/job", "*.dat")},
      {"dir /work/job/", find_words("/work/job/", "*")},
      {"dir /no/such/name[1]", find_words("/no/such", "name\\[1\\]")},
      {"dir \"my job/*.*\"", find_words("./my job", "*")},
      {"dir -x/a*", find_words("./-x", "a*")},
      {"dir /", find_words("/", "*")},
      {"copy /work/a.dat /work/b.dat", {"cp", "--", "/work/a.dat", "/work/b.dat"}},
      {R"(copy "a b.dat" \work\)", {"cp", "--", "a b.dat", "/work/"}},
  };
  for (const auto& [request, words] : forms) {
    const auto command = directory_or_copy_command(request);
    ASSERT_TRUE(command) << request << ": " << failure_text(command);
    EXPECT_EQ(command->arguments, words) << request;
    EXPECT_TRUE(command->output_file.empty()) << request;
  }

  const std::string dir_form =
      "a directory request takes a path, and \"> \" with a file name for the listing";
  const std::string copy_form = "a copy request takes a source file and a target";
  // Anything beyond a path and one "> name" is refused with the form text: a second ">", ">"
  // without its blank, "&", "|" or switches such as /b and /Y; drive letters and names starting
  // with two backslashes are named as paths of another computer, and copy takes no wildcard.
  const struct {
    std::string_view request;
    std::string error;
  } refusals[] = {
      {"dir ", dir_form},
      {"dir a & touch x", dir_form},
      {"dir a > b > c", dir_form},
      {"dir a >b", dir_form},
      {"dir a | sh", dir_form},
      {"dir /b /s", dir_form},
      {"dir C:\\work\\*.*", "'C:\\work\\*.*' is not a path of this computer"},
      {"dir a > \\\\node07\\share\\dir.lst",
       "'\\\\node07\\share\\dir.lst' is not a path of this computer"},
      {"dir \"\"", "'' is not a path of this computer"},
      {"copy a", copy_form},
      {"copy /Y a b", copy_form},
      {"copy a b && touch x", copy_form},
      {"copy *.dat /work", "a copy request takes no wildcards"},
      {"copy D:\\a.dat b", "'D:\\a.dat' is not a path of this computer"},
      {"copy \"a b", "the request has a double quote without its partner"},
  };
  for (const auto& [request, error] : refusals) {
    EXPECT_EQ(failure_text(directory_or_copy_command(request)), error) << request;
  }
}
