// The learner-style edits that the compile errors' explanations are tested on: each a small change
// of one program's main.cpp, with what the explanation must put forward for it. capture.mjs
// compiles each edit and keeps clang's output beside this file; diagnostics.test.mjs reads both.
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const fixturesDir = dirname(fileURLToPath(import.meta.url));
// The repository: the nearest folder above that holds programs.txt (a copy of web/ made
// under build/, as Stryker makes, finds the programs all the same).
export let root = fixturesDir;
while (!existsSync(join(root, "programs.txt")) && dirname(root) !== root)
  root = dirname(root);

// name: the fixture's file name; program: whose main.cpp is changed; edits: [text, replacement]
// pairs, each text found exactly once; first: the diagnostic put forward (line, column as the
// editor counts, kind, severity, and endColumn where clang points at a word or literal);
// italian: words its Italian text must hold; others: entries the list holds after it (place,
// kind, words); errors: how many errors the list holds, where that is the point; compilers: the
// ones whose output has the error, where not all.
export const CASES = [
  {
    name: "semicolon-dropped",
    program: "somma_serie",
    edits: [["    counter = 1;\n    while", "    counter = 1\n    while"]],
    first: {
      line: 26,
      column: 16,
      kind: "missing-semicolon",
      severity: "error",
    },
    italian: ["';'", "riga 26"],
  },
  {
    name: "semicolon-dropped-do-while",
    program: "somma_successione",
    edits: [["} while (size <= 0);", "} while (size <= 0)"]],
    first: {
      line: 11,
      column: 24,
      kind: "missing-semicolon",
      severity: "error",
    },
    italian: ["';'", "RIPETI"],
    // clang then loses the declarations after the loop.
    errors: 3,
  },
  {
    name: "parenthesis-dropped",
    program: "somma_cicli",
    edits: [["counter > 0; counter--)\n", "counter > 0; counter--\n"]],
    // clang points at the token after, on the next line; the ')' belongs after "counter--".
    first: {
      line: 22,
      column: 48,
      kind: "missing-parenthesis",
      severity: "error",
    },
    italian: ["')'", "'('", "riga 22"],
  },
  {
    name: "brace-dropped",
    program: "somma_successione",
    edits: [["        counter++;\n    }\n", "        counter++;\n"]],
    // clang finds the missing '}' at the end of the file; the '{' its note names is main's.
    first: { line: 7, column: 1, kind: "missing-brace", severity: "error" },
    italian: ["'}'", "'{'", "riga 7", "fine del file"],
    errors: 1,
  },
  {
    name: "name-misspelt",
    program: "fino_a_zero",
    edits: [["            sum += value;", "            summ += value;"]],
    first: {
      line: 17,
      column: 13,
      endColumn: 17,
      kind: "undeclared-name",
      severity: "error",
    },
    italian: ["'summ'", "'sum'"],
    errors: 1,
  },
  {
    name: "string-initializes-int",
    program: "somma_serie",
    edits: [["std::int32_t size = 0;", 'std::int32_t size = "0";']],
    first: {
      line: 8,
      column: 18,
      endColumn: 22,
      kind: "type-mismatch",
      severity: "error",
    },
    italian: ["'size'", "testo"],
  },
  {
    name: "string-assigned-to-int",
    program: "ricerca_zero",
    edits: [["            sum += value;", '            sum = "0";']],
    first: {
      line: 23,
      column: 19,
      endColumn: 22,
      kind: "type-mismatch",
      severity: "error",
    },
    italian: ["testo fra virgolette", "numero intero ('std::int64_t')"],
  },
  {
    name: "missing-return",
    program: "somma_successione",
    edits: [
      [
        "int main()",
        "std::int64_t twice(std::int64_t value)\n{\n    if (value > 0)\n        return value * 2;\n}\n\nint main()",
      ],
    ],
    first: { line: 10, column: 1, kind: "missing-return", severity: "warning" },
    italian: ["return", "'twice'"],
    errors: 0,
  },
  {
    name: "namespace-misspelt",
    program: "somma_successione",
    edits: [
      [
        '= console::ask("Inserire un valore',
        '= consol::ask("Inserire un valore',
      ],
    ],
    first: {
      line: 18,
      column: 36,
      endColumn: 42,
      kind: "undeclared-name",
      severity: "error",
    },
    italian: ["'consol'", "'console'"],
    errors: 1,
  },
  {
    name: "console-function-misspelt",
    program: "fino_a_zero",
    edits: [["value = console::ask_fresh(", "value = console::ask_frehs("]],
    first: {
      line: 15,
      column: 26,
      endColumn: 35,
      kind: "unknown-function",
      severity: "error",
    },
    italian: ["'ask_frehs'", "console::ask_fresh", "console::pause"],
    errors: 1,
  },
  {
    name: "console-namespace-left-out",
    program: "ricerca_zero",
    edits: [["size = console::ask_fresh(", "size = ask_fresh("]],
    first: {
      line: 10,
      column: 16,
      endColumn: 25,
      kind: "unknown-function",
      severity: "error",
    },
    italian: ["'ask_fresh'", "console::ask_fresh"],
    errors: 1,
  },
  {
    name: "console-call-without-prompt",
    program: "somma_serie",
    edits: [
      [
        'console::ask("Inserisci la dimensione della serie: ")',
        "console::ask()",
      ],
    ],
    first: {
      line: 10,
      column: 29,
      kind: "no-matching-call",
      severity: "error",
    },
    italian: ["'ask'", "console::ask"],
    errors: 1,
  },
  {
    name: "assignment-as-condition",
    program: "fino_a_zero",
    edits: [["} while (value != 0);", "} while (value = 0);"]],
    first: {
      line: 22,
      column: 20,
      kind: "assignment-as-condition",
      severity: "warning",
    },
    italian: ["'=='", "'='"],
    errors: 0,
  },
  {
    // A message without an Italian text of its own: said as clang says it.
    name: "constant-assigned",
    program: "ricerca_zero",
    edits: [["if (value != 0) {", "if (value = 0) {"]],
    first: { line: 22, column: 19, kind: "general", severity: "error" },
    italian: ["Errore del compilatore: cannot assign to variable 'value'"],
    errors: 1,
  },
  {
    name: "for-with-commas",
    program: "somma_serie",
    edits: [
      [
        "for (counter = 1; counter <= size; counter++)",
        "for (counter = 1, counter <= size, counter++)",
      ],
    ],
    // clang says it twice at one place: one entry.
    first: {
      line: 19,
      column: 49,
      kind: "missing-semicolon",
      severity: "error",
    },
    italian: ["for (inizio; condizione; passo)"],
    errors: 1,
  },
  {
    name: "loop-with-semicolon",
    program: "somma_serie",
    edits: [
      ["    while (counter <= size) {", "    while (counter <= size); {"],
    ],
    first: {
      line: 27,
      column: 28,
      kind: "empty-loop-body",
      severity: "warning",
    },
    italian: ["while", "non finire mai"],
    errors: 0,
  },
  {
    name: "step-not-assigned",
    program: "somma_serie",
    edits: [["counter <= size; counter++)", "counter <= size; counter + 1)"]],
    first: {
      line: 19,
      column: 23,
      endColumn: 30,
      kind: "loop-condition-unchanged",
      severity: "warning",
    },
    italian: ["'counter' e 'size'"],
    others: [
      { line: 19, column: 48, kind: "unused-result", italian: "counter++" },
    ],
    errors: 0,
  },
  {
    name: "comparison-as-statement",
    program: "somma_serie",
    edits: [["    counter = 1;\n    while", "    counter == 1;\n    while"]],
    first: {
      line: 26,
      column: 13,
      kind: "comparison-as-statement",
      severity: "warning",
    },
    italian: ["'='"],
    errors: 0,
  },
  {
    name: "total-plus-int",
    program: "fino_a_zero",
    edits: [["            sum += value;", "            sum = sum + value;"]],
    first: { line: 17, column: 23, kind: "type-mismatch", severity: "error" },
    italian: ["'console::Total'", "+="],
    errors: 1,
  },
  {
    // clang's first error is the statement after, outside main: the '}' that closed main is put forward.
    name: "brace-too-many",
    program: "somma_serie",
    edits: [
      [
        '        sum += counter;\n    console::write("CICLO PER',
        '        sum += counter;\n    }\n    console::write("CICLO PER',
      ],
    ],
    first: { line: 21, column: 5, kind: "extra-brace", severity: "error" },
    italian: ["riga 21", "riga 7"],
  },
  {
    // A '}' too many inside the loop, below a function of the learner's: the loop's own '}' then
    // closes main, the last '}' at the top level before clang's first error.
    name: "brace-too-many-after-function",
    program: "somma_successione",
    edits: [
      [
        "int main()",
        "std::int64_t twice(std::int64_t value)\n{\n    return value * 2;\n}\n\nint main()",
      ],
      ["        sum += value;\n", "        sum += twice(value);\n        }\n"],
    ],
    first: { line: 27, column: 5, kind: "extra-brace", severity: "error" },
    italian: ["riga 27", "riga 12"],
  },
  {
    // The loop's head commented out, its '}' left: the '{' in the comment opens nothing.
    name: "loop-commented-out",
    program: "somma_cicli",
    edits: [
      ["    while (counter <= last) {", "    // while (counter <= last) {"],
    ],
    first: { line: 33, column: 5, kind: "extra-brace", severity: "error" },
    italian: ["riga 33", "riga 7"],
  },
  {
    // The loop's '}' closes main.
    name: "brace-left-out",
    program: "somma_cicli",
    edits: [["    while (counter <= last) {", "    while (counter <= last)"]],
    first: { line: 33, column: 5, kind: "extra-brace", severity: "error" },
    italian: ["riga 33", "riga 7"],
    // clang also sees the loop's second statement indented as if in its body.
    others: [
      {
        line: 32,
        column: 9,
        kind: "misleading-indentation",
        italian: "while della riga 30",
      },
    ],
  },
  {
    // A RIPETI's '}' dropped: clang finds the do without its while at the end of the file.
    name: "do-loop-left-open",
    program: "somma_serie",
    edits: [["    } while (size <= 0);", "    while (size <= 0);"]],
    first: {
      line: 9,
      column: 5,
      endColumn: 7,
      kind: "unfinished-do-loop",
      severity: "error",
    },
    italian: ["riga 9", "} while (condizione);"],
    others: [{ line: 7, column: 1, kind: "missing-brace", italian: "riga 7" }],
    errors: 2,
  },
  {
    // At the top level after main, with every brace matched: not a brace closing main early.
    name: "error-after-main",
    program: "somma_successione",
    edits: [
      [
        "    console::pause();\n    return 0;\n}\n",
        "    console::pause();\n    return 0;\n}\n\nstd::int64 twice(std::int64_t value)\n{\n    return value * 2;\n}\n",
      ],
    ],
    first: {
      line: 31,
      column: 6,
      endColumn: 11,
      kind: "undeclared-name",
      severity: "error",
    },
    italian: ["'std::int64'"],
    errors: 1,
  },
  {
    // Only the linker finds that there is no main; the function in its place is named. clang 21's
    // wasm-ld (@yowasp/clang 21.1.4-3) links it without a word: its output is empty.
    name: "main-misspelt",
    compilers: ["clang-14"],
    program: "somma_cicli",
    edits: [["int main()", "int mian()"]],
    first: {
      line: 6,
      column: 5,
      endColumn: 9,
      kind: "undefined-function",
      severity: "error",
    },
    italian: ["main", "'mian'"],
    errors: 1,
  },
  {
    // The warning comes first in the file, the error after it: the error is put forward.
    name: "error-after-warning",
    program: "fino_a_zero",
    edits: [
      ["if (value != 0) {", "if (value = 0) {"],
      ["        counter++;\n", "        counter++\n"],
    ],
    first: {
      line: 18,
      column: 22,
      kind: "missing-semicolon",
      severity: "error",
    },
    errors: 1,
  },
  {
    // Each error's line: the first of the two is put forward.
    name: "two-errors",
    program: "somma_cicli",
    edits: [
      ["    std::int64_t sum = 0;\n", "    std::int64_t sum = 0\n"],
      ["while (counter > 0) {", "while (counter > 0 {"],
    ],
    first: {
      line: 11,
      column: 25,
      kind: "missing-semicolon",
      severity: "error",
    },
    errors: 2,
  },
  {
    // 'è' is two bytes in UTF-8 and one code unit in the editor.
    name: "accented-letter-before-semicolon",
    program: "somma_serie",
    edits: [
      [
        'size = console::ask("Inserisci la dimensione della serie: ");',
        'size = console::ask("Quanto è lunga la serie? ")',
      ],
    ],
    first: {
      line: 10,
      column: 57,
      kind: "missing-semicolon",
      severity: "error",
    },
  },
  {
    // A character outside the Basic Multilingual Plane: four bytes, two code units.
    name: "emoji-before-misspelt-name",
    program: "somma_successione",
    edits: [
      [
        '    console::write("La SOMMA dei valori della SUCCESSIONE e\': ");\n    console::write(sum);',
        '    console::write("La SOMMA 🙂 è: "); console::write(somma);',
      ],
    ],
    first: {
      line: 23,
      column: 55,
      endColumn: 60,
      kind: "undeclared-name",
      severity: "error",
    },
    italian: ["'somma'"],
    errors: 1,
  },
  {
    name: "type-misspelt",
    program: "somma_serie",
    edits: [["    std::int64_t sum = 0;\n", "    std::int64 sum = 0;\n"]],
    first: {
      line: 15,
      column: 10,
      endColumn: 15,
      kind: "undeclared-name",
      severity: "error",
    },
    italian: ["'std::int64'"],
  },
  {
    // A counter that never got its start: the loop's first step reads it.
    name: "counter-not-started",
    program: "fino_a_zero",
    edits: [["std::int64_t counter = 1;", "std::int64_t counter;"]],
    first: {
      line: 18,
      column: 13,
      endColumn: 20,
      kind: "uninitialized",
      severity: "warning",
    },
    italian: ["'counter'"],
    errors: 0,
  },
  {
    // Java's name for bool.
    name: "type-from-another-language",
    program: "ricerca_zero",
    edits: [["    bool found = false;", "    boolean found = false;"]],
    first: {
      line: 17,
      column: 5,
      endColumn: 12,
      kind: "undeclared-name",
      severity: "error",
    },
    italian: ["'boolean'"],
  },
  {
    name: "write-given-two",
    program: "somma_successione",
    edits: [["    console::write(sum);", '    console::write(sum, "\\n");']],
    first: {
      line: 24,
      column: 5,
      endColumn: 12,
      kind: "no-matching-call",
      severity: "error",
    },
    italian: ["'write'", "console::write(x)"],
    errors: 1,
  },
  {
    name: "ask-given-a-number",
    program: "somma_successione",
    edits: [
      [
        'console::ask("Inserire un valore della SUCCESSIONE: ")',
        "console::ask(5)",
      ],
    ],
    first: {
      line: 18,
      column: 49,
      endColumn: 50,
      kind: "type-mismatch",
      severity: "error",
    },
    italian: ["testo fra virgolette", "numero intero ('int')"],
    errors: 1,
  },
  {
    name: "cout-without-console",
    program: "somma_successione",
    edits: [["    console::write(sum);", "    std::cout << sum;"]],
    first: {
      line: 24,
      column: 10,
      endColumn: 14,
      kind: "undeclared-name",
      severity: "error",
    },
    italian: ["'std::cout'", "console::write"],
  },
  {
    // A template's error inside <algorithm>, reached from main's call: put at the call.
    name: "error-inside-header",
    program: "somma_cicli",
    edits: [
      ["#include <cstdint>\n", "#include <algorithm>\n#include <cstdint>\n"],
      [
        "    for (counter = first; counter <= last; counter++)\n        sum += counter;",
        "    for (counter = first; counter <= last; counter++)\n        sum = std::max(sum, counter, last);",
      ],
    ],
    first: {
      line: 17,
      column: 20,
      endColumn: 23,
      kind: "in-header",
      severity: "error",
    },
    italian: ["std::max", "riga 17"],
    errors: 1,
  },
  {
    // A line left unfinished above the includes breaks the headers after it: the error in main
    // comes first, the headers' errors are put at the include.
    name: "unfinished-line-above-includes",
    program: "somma_cicli",
    edits: [
      ["// Sums 1 to 5 six times", "int total\n// Sums 1 to 5 six times"],
    ],
    first: {
      line: 1,
      column: 10,
      kind: "missing-semicolon",
      severity: "error",
    },
  },
  {
    // Declared, called, never defined: only the linker sees it.
    name: "undefined-function",
    program: "somma_successione",
    edits: [
      ["int main()", "std::int64_t twice(std::int64_t value);\n\nint main()"],
      ["        sum += value;", "        sum += twice(value);"],
    ],
    first: {
      line: 6,
      column: 14,
      endColumn: 19,
      kind: "undefined-function",
      severity: "error",
    },
    italian: ["'twice'"],
    errors: 1,
  },
];

// The case's edited main.cpp.
export function editedSource(testCase) {
  let source = readFileSync(join(root, testCase.program, "main.cpp"), "utf8");
  for (const [text, replacement] of testCase.edits) {
    const at = source.indexOf(text);
    if (at < 0 || source.indexOf(text, at + 1) >= 0)
      throw new Error(
        `${testCase.name}: "${text}" is not in ${testCase.program}/main.cpp once`,
      );
    source = source.slice(0, at) + replacement + source.slice(at + text.length);
  }
  return source;
}

// The clangs whose output is kept, and the two ways each prints it.
export const COMPILERS = ["clang-14", "clang-21"];
export const STYLES = [
  ["carets", []],
  ["plain", ["-fno-caret-diagnostics"]],
];
export const fixturePath = (compiler, style, name) =>
  join(fixturesDir, compiler, `${name}.${style}.txt`);
