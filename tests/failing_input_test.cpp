// Standard input whose reads fail with something other than "try again": a directory, or a
// descriptor open for writing only (one not open at all is in transcript_test). That is the end of
// the input: the program ends at once with status 0, after the prompt it was answering, and does
// not spin on the failed read until it is killed.
#include "dialogues.h"
#include "process.h"
#include "programs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testing_support::Outcome;
using testing_support::Programs;
using namespace std::chrono_literals;

struct FailingInput {
    const char* name;
    const char* redirection; // applied by the shell to the program's descriptor 0
};

const FailingInput failing_inputs[] = {
    {"a directory", "exec \"$@\" </"},
    {"open for writing only", "exec \"$@\" 0>/dev/null"},
};

TEST(FailingInput, EndsTheProgramAtOnce)
{
    for (const FailingInput& input : failing_inputs) {
        for (const programs::Program& program : programs::all) {
            // Written up to its first question; one that asks nothing reads nothing.
            const std::string& question = dialogues::of(program.name).first_question;
            if (question.empty())
                continue;
            SCOPED_TRACE(std::string(program.name) + ", standard input " + input.name);
            std::vector<std::string> command = Programs::current().command(program.name);
            command.insert(command.begin(), {"/bin/sh", "-c", input.redirection, "sh"});
            const Outcome outcome = testing_support::run(command, "", 10s);
            ASSERT_TRUE(testing_support::ended_well(outcome));
            EXPECT_TRUE(testing_support::same_bytes(outcome.out, question));
        }
    }
}

} // namespace
