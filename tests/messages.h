// The prompts of the programs, as the users see them, for the tests that expect them.
#pragma once

#include <string>

namespace messages
{

inline const std::string serie_size = "Inserisci la dimensione della serie: ";
// somma_successione and ricerca_zero ask for the size with the same words.
inline const std::string size_prompt = "Inserire la dimensione della SUCCESSIONE: ";
inline const std::string value_prompt =
    "Inserire un valore della SUCCESSIONE: "; // somma_successione
inline const std::string current_prompt =
    "Inserisci il valore corrente della SUCCESSIONE: "; // ricerca_zero
inline const std::string next_prompt =
    "Inserire il valore corrente della SUCCESSIONE: "; // fino_a_zero
inline const std::string pause_prompt = "Premere un tasto per continuare . . . ";

} // namespace messages
