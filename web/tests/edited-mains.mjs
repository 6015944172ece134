// The learner-style edits of the five programs' mains that the step view's oracle holds to gdb
// (stepview-oracle.test.mjs): each a small change of one program's main.cpp, with inputs to run it
// on. The builds write each edited main as EDITED/NAME/main.cpp, traced for WebAssembly
// (web/stepview/stepview.cmake) and native at -O0 -g (web/tests/stepview.cmake):
// node edited-mains.mjs --names          the edits' names, one a line
// node edited-mains.mjs EDITED           writes the edited mains
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import process from "node:process";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");

// name: {program, edits: [[text of its main, what it becomes], ...], inputs}
export const EDITED_MAINS = {
  // A counter declared in the for, started at 0, with < where the program has <=.
  for_declared: {
    program: "somma_serie",
    edits: [
      [
        "for (counter = 1; counter <= size; counter++)\n        sum += counter;",
        "for (int i = 0; i < size; i++)\n        sum += i;",
      ],
    ],
    inputs: ["3\n", "1\n"],
  },
  // The counter declared again in the for, hiding main's own.
  for_hiding: {
    program: "somma_serie",
    edits: [
      [
        "for (counter = 1; counter <= size; counter++)\n        sum += counter;",
        "for (std::int64_t counter = 1; counter <= size; counter++)\n        sum += counter;",
      ],
    ],
    inputs: ["2\n"],
  },
  // An if/else in the while's body, and a PER whose test is false at once.
  if_else: {
    program: "somma_serie",
    edits: [
      [
        "    while (counter <= size) {\n        sum += counter;",
        "    while (counter <= size) {\n        if (counter % 2 == 0) {\n            sum += counter;\n        } else {\n            sum -= counter;\n        }",
      ],
      ["counter <= size; counter++)", "counter < 1; counter++)"],
    ],
    inputs: ["4\n", "1\n"],
  },
  // The search left by a break at the 0, its flag gone from the test.
  break_at_zero: {
    program: "ricerca_zero",
    edits: [
      ["    bool found = false;\n", ""],
      ["while (counter <= size && !found) {", "while (counter <= size) {"],
      ["            found = true;\n", ""],
      [
        "            position = counter;\n",
        "            position = counter;\n            break;\n",
      ],
    ],
    inputs: ["3\n4\n0\n", "2\n1\n2\n", "1\n0\n"],
  },
  // Negative values skipped with continue.
  continue_negatives: {
    program: "somma_successione",
    edits: [
      [
        '        const std::int32_t value = console::ask("Inserire un valore della SUCCESSIONE: ");\n',
        '        const std::int32_t value = console::ask("Inserire un valore della SUCCESSIONE: ");\n        if (value < 0) {\n            counter++;\n            continue;\n        }\n',
      ],
    ],
    inputs: ["3\n4\n-2\n5\n", "2\n-1\n-1\n"],
  },
  // A loop in a loop: each row's sum 1 + ... + row.
  nested: {
    program: "somma_cicli",
    edits: [
      [
        '    for (counter = first; counter <= last; counter++)\n        sum += counter;\n    console::write("CICLO PER CRESCENTE',
        '    for (std::int64_t row = 1; row <= 3; row++)\n        for (counter = first; counter <= row; counter++)\n            sum += counter;\n    console::write("CICLO PER CRESCENTE',
      ],
    ],
    inputs: [""],
  },
  // A loop in a RIPETI, whose body comes before its test.
  do_nested: {
    program: "somma_cicli",
    edits: [
      [
        "    // Loop tested after its body, upward: the body runs once before the first test.\n    sum = 0;\n    counter = first;\n    do {\n        sum += counter;\n",
        "    // Loop tested after its body, upward: the body runs once before the first test.\n    sum = 0;\n    counter = first;\n    std::int64_t round = 1;\n    do {\n        for (int i = 0; i < round; i++)\n            sum += i;\n        round++;\n        sum += counter;\n",
      ],
      ["    } while (counter <= last);\n", "    } while (counter <= 2);\n"],
    ],
    inputs: [""],
  },
  // The RIPETI written as a loop without end, left by a break.
  while_true: {
    program: "fino_a_zero",
    edits: [
      ["    do {\n", "    while (true) {\n"],
      [
        "    } while (value != 0);\n",
        "        if (value == 0)\n            break;\n    }\n",
      ],
    ],
    inputs: ["3\n-4\n0\n", "0\n"],
  },
  // The same with for (;;), and the counter's step in its last part.
  for_ever: {
    program: "fino_a_zero",
    edits: [
      ["    do {\n", "    for (;; counter++) {\n"],
      ["            counter++;\n", ""],
      [
        "    } while (value != 0);\n",
        "        if (value == 0)\n            break;\n    }\n",
      ],
    ],
    inputs: ["3\n-4\n0\n", "0\n"],
  },
  // An else if between the if and the else.
  else_if: {
    program: "ricerca_zero",
    edits: [
      [
        "        if (value != 0) {\n            sum += value;\n            counter++;\n        } else {",
        "        if (value > 0) {\n            sum += value;\n            counter++;\n        } else if (value < 0) {\n            sum -= value;\n            counter++;\n        } else {",
      ],
    ],
    inputs: ["3\n4\n-2\n0\n", "2\n-1\n1\n"],
  },
  // Two counters declared in one for, one up and one down; auto, and an array sized by its values.
  two_counters: {
    program: "somma_cicli",
    edits: [
      [
        "    for (counter = last; counter > 0; counter--)\n        sum += counter;",
        "    const int weights[] = {3, 1, 2};\n    auto scale = 2;\n    for (int up = 0, down = 2; up <= down; up++, down--)\n        sum += (weights[up] + weights[down]) * scale;",
      ],
    ],
    inputs: [""],
  },
  // A switch on the value read, its cases falling through and breaking.
  switch_cases: {
    program: "fino_a_zero",
    edits: [
      [
        "        if (value != 0) {\n            sum += value;",
        "        switch (value % 3) {\n        case 1:\n            sum += 1;\n            break;\n        case -1:\n        case -2:\n            sum += -1;\n            break;\n        default:\n            sum += 0;\n        }\n        if (value != 0) {\n            sum += value;",
      ],
    ],
    inputs: ["4\n-5\n3\n-1\n0\n"],
  },
  // Variables of each type a first course meets, changed at each pass.
  types: {
    program: "somma_serie",
    edits: [
      [
        "    for (counter = 1; counter <= size; counter++)\n        sum += counter;",
        "    unsigned steps = 0;\n    long long squares = 0;\n    bool even = false;\n    char letter = 'a';\n    double half = 0.0;\n    float tenth = 0.0f;\n    std::uint64_t wide = 18446744073709551615u;\n    std::int16_t small = 0;\n    std::uint8_t byte = 250;\n    for (counter = 1; counter <= size; counter++) {\n        sum += counter;\n        steps++;\n        squares += counter * counter;\n        even = counter % 2 == 0;\n        letter++;\n        half += 0.5;\n        tenth += 0.1f;\n        wide -= 2;\n        small--;\n        byte += 3;\n    }\n    console::write(steps + squares + even + letter + small + byte);\n    console::write(static_cast<std::int64_t>(half + tenth + static_cast<double>(wide % 8)));",
      ],
    ],
    inputs: ["3\n"],
  },
  // Counting down with --, a product with *=.
  count_down: {
    program: "somma_successione",
    edits: [
      [
        "std::int64_t counter = 1;\n    while (counter <= size) {",
        "std::int64_t counter = size;\n    std::int64_t product = 1;\n    while (counter > 0) {",
      ],
      [
        "        sum += value;\n        counter++;",
        "        sum += value;\n        product *= value;\n        counter--;",
      ],
      [
        '    console::write("\\n");\n',
        '    console::write(product);\n    console::write("\\n");\n',
      ],
    ],
    inputs: ["3\n2\n-3\n4\n"],
  },
  // The values kept in an array filled in the loop, then summed by a for over it.
  array: {
    program: "somma_successione",
    edits: [
      [
        "} while (size <= 0);",
        "} while (size <= 0 || size > 5);\n    std::int32_t values[5] = {0};",
      ],
      ["        sum += value;\n", "        values[counter - 1] = value;\n"],
      [
        '    console::write("La SOMMA',
        '    for (int i = 0; i < size; i++)\n        sum += values[i];\n    console::write("La SOMMA',
      ],
    ],
    inputs: ["3\n4\n5\n6\n", "7\n2\n1\n9\n"],
  },
  // A bound and a step written as macros.
  macros: {
    program: "somma_successione",
    edits: [
      [
        "#include <cstdint>\n",
        "#include <cstdint>\n\n#define MOST 4\n#define NEXT(c) ((c)++)\n",
      ],
      ["} while (size <= 0);", "} while (size <= 0 || size > MOST);"],
      ["        counter++;\n", "        NEXT(counter);\n"],
    ],
    inputs: ["2\n5\n6\n", "5\n4\n3\n1\n2\n3\n"],
  },
  // A table of two rows filled by two loops, one in the other.
  table: {
    program: "somma_cicli",
    edits: [
      [
        "    std::int64_t sum = 0;\n",
        "    std::int64_t sum = 0;\n    int grid[2][3] = {};\n    for (int row = 0; row < 2; row++) {\n        for (int column = 0; column < 3; column++) {\n            grid[row][column] = row * 3 + column;\n        }\n    }\n    sum = grid[1][2];\n",
      ],
    ],
    inputs: [""],
  },
};

// An edit's main: the program's main.cpp with each of its changes made, each text found once.
export const editedSource = (name) =>
  applyEdits(name, EDITED_MAINS[name].program, EDITED_MAINS[name].edits);

// A program's main.cpp with the changes made ([text, what it becomes], each text found once).
export function applyEdits(name, program, edits) {
  let source = readFileSync(join(root, program, "main.cpp"), "utf8");
  for (const [from, to] of edits) {
    const at = source.indexOf(from);
    if (at < 0 || source.indexOf(from, at + 1) >= 0)
      throw new Error(
        `${name}: ${program}'s main holds ${JSON.stringify(from)} ${at < 0 ? "nowhere" : "twice"}`,
      );
    source = source.slice(0, at) + to + source.slice(at + from.length);
  }
  return source;
}

if (process.argv[1] && basename(process.argv[1]) === "edited-mains.mjs") {
  const [where] = process.argv.slice(2);
  if (where === "--names")
    process.stdout.write(Object.keys(EDITED_MAINS).join("\n") + "\n");
  else
    for (const name of Object.keys(EDITED_MAINS)) {
      const file = join(where, name, "main.cpp");
      mkdirSync(dirname(file), { recursive: true });
      writeFileSync(file, editedSource(name));
    }
}
