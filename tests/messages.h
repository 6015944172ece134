// The programs' messages, as the users see them, written once for every test that expects them:
// the prompts, the reports built from them, and every text as a program writes it in one piece.
#pragma once

#include <string>
#include <vector>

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

// The words before each number of a report, in the order the programs write them.
inline const std::vector<std::string> serie_labels = {
    "CICLO PER CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': ",
    "CICLO MENTRE CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': ",
    "CICLO RIPETI CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': ",
};
inline const std::vector<std::string> cicli_labels = {
    "CICLO PER CRESCENTE: La somma richiesta e': ",
    "CICLO PER DECRESCENTE: La somma richiesta e': ",
    "CICLO MENTRE CRESCENTE: La somma richiesta e': ",
    "CICLO MENTRE DECRESCENTE: La somma richiesta e': ",
    "CICLO RIPETI CRESCENTE: La somma richiesta e': ",
    "CICLO RIPETI DECRESCENTE: La somma richiesta e': ",
};
inline const std::string sum_label =
    "La SOMMA dei valori della SUCCESSIONE e': "; // somma_successione
inline const std::string zero_label = "Il valore 0 e' presente nella SUCCESSIONE in posizione: ";
inline const std::string no_zero = "Il valore 0 NON e' presente nella SUCCESSIONE!\n";
// ricerca_zero and fino_a_zero, without the apostrophe.
inline const std::string report_label = "La SOMMA dei valori della SUCCESSIONE e: ";

// The text `count` times over, as a prompt asked again and again comes.
inline std::string times(const std::string& text, std::size_t count)
{
    std::string all;
    all.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        all += text;
    return all;
}

// Lines, each after the one before it: "a\nb\nc", without a line break after the last.
inline std::string lines_of(const std::vector<std::string>& labels, const std::string& number)
{
    std::string all;
    for (const std::string& label : labels) {
        if (!all.empty())
            all += '\n';
        all.append(label).append(number);
    }
    return all;
}

// somma_serie's three sums, and somma_cicli's six.
inline std::string serie_sums(const std::string& sum) { return lines_of(serie_labels, sum); }
inline std::string cicli_sums(const std::string& sum) { return lines_of(cicli_labels, sum); }
// somma_successione's report.
inline std::string sum_line(const std::string& sum) { return sum_label + sum + "\n"; }
// The reports of ricerca_zero and fino_a_zero: where the 0 was, then the sum and an empty line.
inline std::string zero_at(const std::string& position) { return zero_label + position + "\n"; }
inline std::string sum_report(const std::string& sum) { return report_label + sum + "\n\n"; }

// Every text a program hands to the output in one piece, prompts first, for the tests of the
// output buffer's edge.
inline const std::vector<std::string> prompts = {serie_size, size_prompt, value_prompt,
                                                 current_prompt, next_prompt};
inline std::vector<std::string> all_texts()
{
    std::vector<std::string> texts = prompts;
    for (const auto* labels : {&serie_labels, &cicli_labels})
        for (std::size_t i = 0; i < labels->size(); ++i)
            texts.push_back((i == 0 ? "" : "\n") + (*labels)[i]);
    texts.insert(texts.end(), {sum_label, zero_label, no_zero, report_label, "\n", "\n\n"});
    return texts;
}

} // namespace messages
