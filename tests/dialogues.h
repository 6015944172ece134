// Each listed program's dialogue as the tests that run every program of programs.txt need it: its
// first question, and the shortest whole dialogue, a step at a time, that takes it to its end. A
// program of the list without its row here fails those tests.
#pragma once

#include "messages.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dialogues
{

// Wait for the prompt, then type.
struct Step {
    std::string prompt;
    std::string typed;
};

struct Dialogue {
    std::string_view program;
    std::string first_question; // empty for a program that asks nothing
    std::vector<Step> steps;    // every answer on a line typed after its prompt
    std::string report;         // what it writes after the last answer, before any pause
};

inline const std::vector<Dialogue>& all()
{
    static const std::vector<Dialogue> table = {
        {"somma_serie",
         messages::serie_size,
         {{messages::serie_size, "1\n"}},
         messages::serie_sums("1")},
        {"somma_cicli", "", {}, messages::cicli_sums("15")},
        {"somma_successione",
         messages::size_prompt,
         {{messages::size_prompt, "1\n"}, {messages::value_prompt, "5\n"}},
         messages::sum_line("5")},
        {"ricerca_zero",
         messages::size_prompt,
         {{messages::size_prompt, "1\n"}, {messages::current_prompt, "0\n"}},
         messages::zero_at("1") + messages::sum_report("0")},
        {"fino_a_zero",
         messages::next_prompt,
         {{messages::next_prompt, "0\n"}},
         messages::zero_at("1") + messages::sum_report("0")},
    };
    return table;
}

inline const Dialogue& of(std::string_view program)
{
    for (const Dialogue& dialogue : all())
        if (dialogue.program == program)
            return dialogue;
    throw std::invalid_argument("tests/dialogues.h has no dialogue for " + std::string(program));
}

} // namespace dialogues
