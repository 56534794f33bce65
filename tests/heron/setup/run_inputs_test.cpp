// What an earlier matrix was made from, over the fakes: a Start whose inputs (the cluster
// input, a file it names, the cluster data file) differ from those of an earlier complete or
// partial matrix sets that matrix aside and computes anew; a matrix without a record of its
// inputs is taken as before, saying that its input cannot be checked; an unchanged input
// confirms or goes on as before.
#include <cerrno>
#include <map>

#include "fileio/file_error.h"
#include "fileio/run_files.h"
#include "tests/heron/run/run_fixture.h"

using namespace ostrel;
using namespace ostrel::heron;
using namespace ostrel::test;

namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view kInput = "mesh\nmag.obs\ntopo.dat\nndata 200\n";

class HeronInputs : public HeronRun {
 protected:
  HeronInputs() {
    values.max_tasks.set_text("20");
    write_file(inversion() / "pelorus.inp", kInput);
    write_file(inversion() / "mesh", "10 8 4\n0 0 0\n10*10.0\n8*10.0\n4*5.0\n");
    write_file(inversion() / "mag.obs", "55000 70 0\n70 0 1\n2\n0 0 1 10 1\n5 5 1 12 1\n");
    write_file(inversion() / "topo.dat", "1\n0 0 0\n");
  }

  // An earlier run of 20 tasks of job 3: complete, or stopped once its first 10 tasks were
  // assembled, with tasks 12 and 13 finished and kept for the next Start when `kept`.
  void make_earlier_result(bool complete, bool kept = false) {
    forget_earlier_jobs();
    fs::remove(inversion() / "corvex.mtx");
    fs::remove(inversion() / "corvex.mtx.inputs");
    prompt().clear();
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    ASSERT_EQ(job_text(), "000003");
    if (complete) {
      ASSERT_TRUE(run_to_end());
    } else {
      const auto finishes = [&](int task) {
        return task <= 10 || (kept && (task == 12 || task == 13));
      };
      ASSERT_TRUE(step_until([&] {
        for (const auto& slot : state.task_slots) {
          if (slot.use.busy() && slot.use.phase() != SlotPhase::starting &&
              finishes(slot.use.task()))
            finish_task(slot.use.task());
        }
        return view.field(RunField::tasks_done) == (kept ? "12" : "10");
      }));
      prompt().queue_answer(Answer::yes);
      run.stop();
      ASSERT_TRUE(step_until([&] {
        answer_assemblies();
        return run.phase() == RunPhase::idle;
      }));
      ASSERT_EQ(read_file(inversion() / "corvex.mtx").find("91 100\n101"), std::string::npos);
    }
    forget_assemblies();
    prompt().clear();
    view.messages.clear();
  }

  // Returns how often task `task` was started since the `since`th task start.
  int starts_of(int task, size_t since = 0) const {
    const auto sent = starter.sent("pelorus_cluster_task ");
    int count = 0;
    for (size_t i = since; i < sent.size(); ++i) {
      count += sent[i].text.find(".dat " + std::to_string(task) + " ") != std::string::npos;
    }
    return count;
  }

  int messages_holding(std::string_view text) const {
    return static_cast<int>(std::count_if(
        view.messages.begin(), view.messages.end(),
        [&](const std::string& message) { return message.find(text) != std::string::npos; }));
  }
};

// Each case changes one input of an earlier matrix, complete or partial; the set-asides of
// the cases before stay, and each case's takes the next free ending.
TEST_F(HeronInputs, AStartOverAMatrixOfOtherInputSetsItAsideAndComputesAnew) {
  const struct {
    const char* file;
    const char* content;
    const char* differs;
  } changes[] = {
      {"pelorus.inp", "mesh\nmag.obs\ntopo.dat\n2 1 0\nndata 200\n", "pelorus.inp differs"},
      {"mesh", "10 8 4\n0 0 0\n10*12.0\n8*10.0\n4*5.0\n", "mesh differs"},
      {"topo.dat", "1\n0 0 25\n", "topo.dat differs"},
  };
  int ending = 0;
  for (const bool complete : {true, false}) {
    for (const auto& change : changes) {
      SCOPED_TRACE(std::string(complete ? "complete, " : "partial, ") + change.file);
      const std::string original = read_file(inversion() / change.file);
      make_earlier_result(complete);
      const std::string earlier_matrix = read_file(inversion() / "corvex.mtx");
      const std::string earlier_lines = read_file(inversion() / "pelorus_job_000003_assembly.dat");
      write_file(inversion() / change.file, change.content);

      prompt().queue_answer(Answer::yes);  // were it asked to go on from the earlier matrix
      const size_t started = starter.sent("pelorus_cluster_task").size();
      start();
      ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
      EXPECT_EQ(prompt().texts(), Lines{});
      EXPECT_EQ(view.field(RunField::tasks_assembled), "0");
      const std::string aside = ".other_input_" + std::to_string(++ending);
      const std::string line = "The mtx file corvex.mtx was made from other input (" +
                               std::string(change.differs) +
                               "): corvex.mtx, corvex.mtx.inputs and "
                               "pelorus_job_000003_assembly.dat are set aside with the ending " +
                               aside + ", and the matrix is computed anew";
      EXPECT_EQ(messages_holding(line), 1) << ::testing::PrintToString(view.messages);
      EXPECT_EQ(log_count(line), 1);
      EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx"));
      EXPECT_EQ(read_file(inversion() / ("corvex.mtx" + aside)), earlier_matrix);
      EXPECT_TRUE(fs::exists(inversion() / ("corvex.mtx.inputs" + aside)));
      EXPECT_EQ(read_file(inversion() / ("pelorus_job_000003_assembly.dat" + aside)),
                earlier_lines);

      ASSERT_TRUE(run_to_end());
      EXPECT_EQ(starter.sent("pelorus_cluster_task").size() - started, 20u);
      const std::string matrix = read_file(inversion() / "corvex.mtx");
      EXPECT_EQ(std::count(matrix.begin(), matrix.end(), '\n'), 20);
      EXPECT_EQ(matrix.substr(0, 5), "1 10\n");

      // The matrix made anew is confirmed by a Start over the same input.
      forget_assemblies();
      prompt().clear();
      prompt().queue_answer(Answer::yes);
      start();
      EXPECT_EQ(run.phase(), RunPhase::idle);
      EXPECT_EQ(prompt().texts(), (Lines{"Use the existing mtx file?",
                                         "The mtx file has already been generated correctly"}));
      EXPECT_FALSE(
          fs::exists(inversion() / ("corvex.mtx.other_input_" + std::to_string(ending + 1))));
      write_file(inversion() / change.file, original);
    }
  }
}

// A batch run's Start over the matrix that an ended batch run set aside, of another mesh:
// it is set aside once more, under its own name, and the batch run computes the matrix anew.
TEST_F(HeronInputs, ABatchRunDoesNotGoOnFromAPartialMatrixOfOtherInput) {
  make_earlier_result(false);
  const std::string earlier = read_file(inversion() / "corvex.mtx");
  fs::rename(inversion() / "corvex.mtx", inversion() / "corvex.mtx.partial");
  write_file(inversion() / "mesh", "10 8 4\n0 0 0\n10*12.0\n8*10.0\n4*5.0\n");
  start(1, true);
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  EXPECT_TRUE(prompt().entries().empty());
  EXPECT_EQ(view.field(RunField::tasks_assembled), "0");
  EXPECT_EQ(messages_holding("The mtx file corvex.mtx.partial was made from other input (mesh "
                             "differs): corvex.mtx.partial, corvex.mtx.inputs and "
                             "pelorus_job_000003_assembly.dat are set aside with the ending "
                             ".other_input_1, and the matrix is computed anew"),
            1)
      << ::testing::PrintToString(view.messages);
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx.partial"));
  EXPECT_EQ(read_file(inversion() / "corvex.mtx.partial.other_input_1"), earlier);
  ASSERT_TRUE(run_to_end());
  EXPECT_EQ(view.ends, std::vector<int>{0});
  const std::string matrix = read_file(inversion() / "corvex.mtx");
  EXPECT_EQ(std::count(matrix.begin(), matrix.end(), '\n'), 20);
}

// A matrix made before records of inputs were kept is taken as before, whatever its input,
// with a line that says its input cannot be checked.
TEST_F(HeronInputs, AMatrixWithoutARecordIsTakenSayingItsInputCannotBeChecked) {
  const std::string line =
      "The mtx file corvex.mtx has no record of the input it was made from (corvex.mtx.inputs): "
      "its input cannot be checked";
  for (const bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "complete" : "partial");
    make_earlier_result(complete);
    fs::remove(inversion() / "corvex.mtx.inputs");
    write_file(inversion() / "mesh", "another mesh\n");
    prompt().queue_answer(Answer::yes);
    start();
    EXPECT_EQ(messages_holding(line), 1) << ::testing::PrintToString(view.messages);
    if (complete) {
      EXPECT_EQ(run.phase(), RunPhase::idle);
      EXPECT_EQ(prompt().texts(), (Lines{"Use the existing mtx file?",
                                         "The mtx file has already been generated correctly"}));
    } else {
      ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
      EXPECT_EQ(prompt().texts(), Lines{"Use the existing mtx file?"});
      EXPECT_EQ(view.field(RunField::tasks_assembled), "10");
      EXPECT_EQ(log_count(line), 1);
      ASSERT_TRUE(run_to_end());
      // Its first parts are of an input nobody knows: it stays without a record.
      EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx.inputs"));
    }
    EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx.other_input_1"));
  }
}

// An unchanged input goes on from its partial matrix, and confirms its complete one, as
// before: the record made with the matrix names the inputs, and no line is said of them.
TEST_F(HeronInputs, AnUnchangedInputGoesOnFromItsMatrixAsBefore) {
  for (const bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "complete" : "partial");
    make_earlier_result(complete);
    const fs::path record = inversion() / "corvex.mtx.inputs";
    ASSERT_TRUE(fs::exists(record));
    const std::string recorded = read_file(record);
    for (const std::string_view name :
         {"pelorus.inp", "mesh", "mag.obs", "topo.dat", "pelorus_job_000003.dat"}) {
      EXPECT_NE(recorded.find(" " + std::string(name) + "\r\n"), std::string::npos) << name;
    }
    prompt().queue_answer(Answer::yes);
    start();
    EXPECT_EQ(messages_holding("input"), 0) << ::testing::PrintToString(view.messages);
    if (complete) {
      EXPECT_EQ(run.phase(), RunPhase::idle);
      EXPECT_EQ(prompt().texts(), (Lines{"Use the existing mtx file?",
                                         "The mtx file has already been generated correctly"}));
    } else {
      ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
      EXPECT_EQ(view.field(RunField::tasks_assembled), "10");
      ASSERT_TRUE(run_to_end());
    }
    EXPECT_EQ(read_file(record), recorded);
    EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx.other_input_1"));
  }
}

// A matrix of other input whose record cannot be renamed is not set aside in part: what was
// renamed is moved back, the message names the file and the cause, and the Start ends
// without replacing any of them. Once the record can be renamed, the set-aside is whole.
TEST_F(HeronInputs, ASetAsideThatCannotRenameTheRecordMovesNothing) {
  make_earlier_result(true);
  const std::vector<std::string> names{"corvex.mtx", "corvex.mtx.inputs",
                                       "pelorus_job_000003_assembly.dat"};
  std::map<std::string, std::string> earlier;
  for (const auto& name : names) earlier[name] = read_file(inversion() / name);
  write_file(inversion() / "mesh", "10 8 4\n0 0 0\n10*12.0\n8*10.0\n4*5.0\n");
  run.context().services.rename_file = [](const fs::path& from, const fs::path& to) {
    if (from.filename() == "corvex.mtx.inputs") {
      throw FileError("set aside", from, EPERM, " as '" + to.string() + "'");
    }
    run_record::set_aside(from, to);
  };
  prompt().queue_answer(Answer::yes);
  start();
  EXPECT_EQ(run.phase(), RunPhase::idle);
  const fs::path record = inversion() / "corvex.mtx.inputs";
  EXPECT_EQ(prompt().texts(),
            Lines{"An error occurred while setting up the cluster run: The mtx file corvex.mtx "
                  "was made from other input (mesh differs), but corvex.mtx, corvex.mtx.inputs and "
                  "pelorus_job_000003_assembly.dat cannot be set aside with the ending "
                  ".other_input_1: cannot set aside '" +
                  record.string() + "' as '" + record.string() +
                  ".other_input_1': Operation not permitted at stage 20 while performing "
                  "action: Check if the existing mtx should be used"});
  for (const auto& name : names) {
    EXPECT_EQ(read_file(inversion() / name), earlier[name]) << name;
    EXPECT_FALSE(fs::exists(inversion() / (name + ".other_input_1"))) << name;
  }

  run.context().services.rename_file = run_record::set_aside;
  prompt().clear();
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  for (const auto& name : names) {
    EXPECT_EQ(read_file(inversion() / (name + ".other_input_1")), earlier[name]) << name;
  }
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx"));
}

// Kept tasks are judged by their own record of the inputs they were made from, whatever
// became of the matrix: a Start that set the matrix aside and ended before it judged them
// (no server reachable) leaves them to the next Start, which sets them aside as it did the
// matrix; kept tasks without a record are set aside too, their input unknown. Neither is
// taken over, and neither is deleted.
TEST_F(HeronInputs, KeptTasksOfOtherOrUnknownInputAreSetAsideNotTakenOver) {
  const fs::path list = inversion() / "Pelorus_job_000003_finished.lst";
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "recorded" : "without a record");
    const std::string observations = read_file(inversion() / "mag.obs");
    make_earlier_result(false, true);
    const fs::path kept_folder = job();
    ASSERT_TRUE(fs::exists(list));
    ASSERT_TRUE(fs::exists(kept_folder / (task_name("000003", 12) + ".log")));
    const std::string earlier_list = read_file(list);
    write_file(inversion() / "mag.obs", "55000 70 0\n70 0 1\n2\n0 0 1 10 1\n5 5 1 99 1\n");
    std::string ending;
    std::string said;
    std::string listed = earlier_list;
    if (recorded) {
      // A Start that reaches no server: it sets the matrix aside, then ends.
      values.use_rpc.set_checked(true);
      values.server_list.set_text("gamma/2");
      starter.unreachable.insert("gamma");
      start();
      ASSERT_EQ(run.phase(), RunPhase::idle);
      EXPECT_EQ(prompt().last_text().rfind("Setup appears to be correct, but no task servers were "
                                           "opened",
                                           0),
                0u)
          << prompt().last_text();
      EXPECT_TRUE(fs::exists(inversion() / "corvex.mtx.other_input_1"));
      EXPECT_EQ(read_file(list), earlier_list);
      values.use_rpc.set_checked(false);
      values.server_list.set_text("heronhost/2");
      prompt().clear();
      view.messages.clear();
      ending = ".other_input_1";
      said = "were made from other input (mag.obs differs)";
    } else {
      // As a run before records were kept left them: no matrix, no record anywhere.
      std::string text;
      for (size_t at = 0, end; at < earlier_list.size(); at = end + 2) {
        end = earlier_list.find("\r\n", at);
        const std::string line = earlier_list.substr(at, end - at);
        if (!line.starts_with("Inputs ") && !line.starts_with("input ") &&
            !line.starts_with("named ") && !line.starts_with("data ")) {
          text += line + "\r\n";
        }
      }
      write_file(list, text);
      listed = text;
      for (const char* name :
           {"corvex.mtx", "corvex.mtx.inputs", "pelorus_job_000003_assembly.dat"}) {
        fs::remove(inversion() / name);
      }
      ending = ".unchecked_input_1";
      said = "have no record of the input they were made from: their input cannot be checked";
    }
    const size_t started = starter.sent("pelorus_cluster_task ").size();
    start();
    ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
    EXPECT_EQ(
        messages_holding("The kept tasks of job 000003 (Pelorus_job_000003_finished.lst) " + said +
                         ", and they are not taken over: the list is set aside with the "
                         "ending " +
                         ending + ", their job folder " + kept_folder.string() + " stays as it is"),
        1)
        << ::testing::PrintToString(view.messages);
    EXPECT_EQ(view.run_log.find("they are taken over"), std::string::npos) << view.run_log;
    EXPECT_FALSE(fs::exists(list));
    EXPECT_EQ(read_file(list.string() + ending), listed);
    ASSERT_TRUE(run_to_end());
    for (const int task : {12, 13}) EXPECT_EQ(starts_of(task, started), 1) << task;
    const std::string matrix = read_file(inversion() / "corvex.mtx");
    EXPECT_EQ(std::count(matrix.begin(), matrix.end(), '\n'), 20);
    // Nothing of their work is lost.
    EXPECT_TRUE(fs::exists(kept_folder / (task_name("000003", 12) + ".log")));
    write_file(inversion() / "mag.obs", observations);
  }
}

// A stop signal during the set-up of a run that goes on from a partial matrix leaves no
// matrix under its name, batch run or window alike: found set aside it stays so, found under
// its name it is set aside.
TEST_F(HeronInputs, ASignalDuringAResumedSetUpLeavesNoPartialMatrixUnderItsName) {
  for (const bool batch : {true, false}) {
    for (const bool found_aside : {true, false}) {
      SCOPED_TRACE(std::string(batch ? "batch, " : "window, ") +
                   (found_aside ? "found set aside" : "found under its name"));
      make_earlier_result(false);
      const std::string earlier = read_file(inversion() / "corvex.mtx");
      if (found_aside) fs::rename(inversion() / "corvex.mtx", inversion() / "corvex.mtx.partial");
      starter.held.insert("heronhost");  // the servers' test waits
      run.start(1, values.boxes(), folder_text(), batch);
      ASSERT_TRUE(step_until([&] { return !state.tasks.empty(); }, 50));
      ASSERT_EQ(run.phase(), RunPhase::setting_up);
      EXPECT_TRUE(run.end_at_signal("SIGTERM"));
      EXPECT_EQ(run.phase(), RunPhase::idle);
      EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx"));
      EXPECT_EQ(read_file(inversion() / "corvex.mtx.partial"), earlier);
      EXPECT_TRUE(fs::exists(inversion() / "corvex.mtx.inputs"));
      starter.release("heronhost", 0);
      fs::rename(inversion() / "corvex.mtx.partial", inversion() / "corvex.mtx");
    }
  }
}

// A window's run that goes on from a partial matrix and is ended by a stop signal while its
// tasks run sets the matrix aside, as a batch run does: the next Start takes it back.
TEST_F(HeronInputs, AWindowRunEndedByASignalLeavesNoPartialMatrixUnderItsName) {
  make_earlier_result(false);
  const std::string earlier = read_file(inversion() / "corvex.mtx");
  prompt().queue_answer(Answer::yes);  // were it asked to go on from the earlier matrix
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  const size_t shown = prompt().texts().size();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(run.end_at_signal("SIGTERM"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.phase(), RunPhase::idle);
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx"));
  EXPECT_EQ(read_file(inversion() / "corvex.mtx.partial"), earlier);
  // Said where it cannot hold the end: no message box waits for a click.
  EXPECT_NE(said.find("is set aside as corvex.mtx.partial until a Start goes on from it"),
            std::string::npos)
      << said;
  EXPECT_EQ(prompt().texts().size(), shown);

  // The next Start goes on from it.
  forget_assemblies();
  prompt().queue_answer(Answer::yes);
  start();
  ASSERT_EQ(run.phase(), RunPhase::running) << prompt().last_text();
  ASSERT_TRUE(run_to_end());
  const std::string matrix = read_file(inversion() / "corvex.mtx");
  EXPECT_EQ(matrix.substr(0, earlier.size()), earlier);
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx.partial"));
}

// A batch Start that fails before it has judged the matrix (its initialisation fails) leaves
// a complete matrix as it found it, and calls it nothing.
TEST_F(HeronInputs, ABatchStartThatFailsBeforeTheMatrixCheckLeavesTheMatrixAsItIs) {
  make_earlier_result(true);
  const std::string earlier = read_file(inversion() / "corvex.mtx");
  starter.hold_init = true;
  run.start(1, values.boxes(), folder_text(), true);
  starter.release("<init>", 1);
  ASSERT_TRUE(step_until([&] { return run.phase() == RunPhase::idle; }, 50));
  EXPECT_EQ(view.ends, std::vector<int>{1});
  EXPECT_EQ(read_file(inversion() / "corvex.mtx"), earlier);
  EXPECT_FALSE(fs::exists(inversion() / "corvex.mtx.partial"));
  EXPECT_EQ(messages_holding("set aside"), 0) << ::testing::PrintToString(view.messages);
}

}  // namespace
