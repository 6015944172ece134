// The instrumenter's answers where the step view cannot follow a main yet: for each construct of
// a table of learner-style edits of the five mains, its Italian message at the construct's line
// and column, as a value (the program compiles and runs in the ordinary view), and the build
// stopped with it; its plain part run as a page would, with a browser's globals only; and the
// trace table's rows of nested loops, from the runs of edited mains (edited-mains.mjs); and
// Prevedi's guesses of the new kinds of value.
//
// node --test web/tests/stepview-instrument.test.mjs, with CLANG (the clang that dumps the mains'
// syntax trees) and EDITED_TRACED_DIR (the edits' traced builds) set.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { runInNewContext } from "node:vm";
import { buildSync } from "esbuild";
import { applyEdits, editedSource } from "./edited-mains.mjs";
import { tracedFileRun } from "./traced.mjs";
import { instrument } from "../stepview/instrument.mjs";
import { dumpMain } from "../stepview/instrument-build.mjs";
import { createState, guessRight, update } from "../stepview/model.mjs";
import { MOST_VALUES } from "../stepview/record.mjs";
import { readTable } from "../stepview/step-table.mjs";
import { UNTRACEABLE } from "../stepview/strings.mjs";

const clang = process.env.CLANG;
if (!clang) throw new Error("CLANG must be set");
const here = dirname(fileURLToPath(import.meta.url));
const FLAGS = ["-std=c++20", `-I${join(here, "../../console")}`];
const DEADLINE = 60_000;

// [what, program, edits, the text the message stands at (found once in the edited main), the
// message]
const UNTRACEABLE_EDITS = [
  [
    "a string",
    "somma_serie",
    [
      ["#include <cstdint>\n", "#include <cstdint>\n#include <string>\n"],
      [
        "{\n    std::int32_t size",
        '{\n    std::string name = "serie";\n    std::int32_t size',
      ],
    ],
    "std::string name",
    UNTRACEABLE.variableType("std::string"),
  ],
  [
    "a pointer",
    "somma_successione",
    [
      [
        "    std::int64_t sum = 0;\n",
        "    std::int64_t sum = 0;\n    std::int64_t* where = &sum;\n    *where = 0;\n",
      ],
    ],
    "std::int64_t* where",
    UNTRACEABLE.variableType("std::int64_t *"),
  ],
  [
    "a long double",
    "somma_cicli",
    [
      [
        "    std::int64_t sum = 0;\n",
        "    std::int64_t sum = 0;\n    long double mean = 0;\n    mean += 1;\n",
      ],
    ],
    "long double mean",
    UNTRACEABLE.variableType("long double"),
  ],
  [
    "an array of more values than the record holds",
    "somma_successione",
    [
      [
        "    std::int64_t sum = 0;\n",
        "    std::int64_t sum = 0;\n    std::int32_t values[40] = {};\n    values[0] = 1;\n",
      ],
    ],
    "std::int32_t values[40]",
    UNTRACEABLE.tooManyValues(MOST_VALUES),
  ],
  [
    "two arrays of more values together than the record holds",
    "somma_successione",
    [
      [
        "    std::int64_t sum = 0;\n",
        "    std::int64_t sum = 0;\n    std::int32_t evens[20] = {};\n    std::int32_t odds[20] = {};\n    evens[0] = odds[0];\n",
      ],
    ],
    "std::int32_t odds[20]",
    UNTRACEABLE.tooManyValues(MOST_VALUES),
  ],
  [
    "a lambda",
    "somma_serie",
    [
      [
        "    std::int64_t sum = 0;\n",
        "    std::int64_t sum = 0;\n    auto twice = [](std::int64_t value) { return 2 * value; };\n    sum = twice(sum);\n",
      ],
    ],
    "auto twice",
    UNTRACEABLE.variableType("lambda"),
  ],
  [
    "a macro that writes a block",
    "somma_cicli",
    [
      [
        "#include <cstdint>\n",
        "#include <cstdint>\n\n#define SWAP(a, b) { const std::int64_t kept = a; a = b; b = kept; }\n",
      ],
      [
        "    // Counted loop, downward.\n",
        "    SWAP(sum, counter);\n    // Counted loop, downward.\n",
      ],
    ],
    "SWAP(sum, counter);",
    UNTRACEABLE.macroStatement,
  ],
  [
    "a try, which nothing else covers",
    "somma_serie",
    [
      [
        "    // Counted loop.\n",
        "    try {\n        sum = 0;\n    } catch (...) {\n    }\n    // Counted loop.\n",
      ],
    ],
    "try {",
    UNTRACEABLE.statement,
  ],
  [
    "a for over a range",
    "somma_cicli",
    [
      [
        "    // Counted loop, upward.\n",
        "    for (std::int64_t step : {1, 2, 3})\n        sum += step;\n    // Counted loop, upward.\n",
      ],
    ],
    "for (std::int64_t step",
    UNTRACEABLE.rangeFor,
  ],
  [
    "an if that declares",
    "ricerca_zero",
    [
      [
        "    if (position == 0) {",
        "    if (std::int64_t twice = sum * 2; twice > 10)\n        sum = 0;\n    if (position == 0) {",
      ],
    ],
    "if (std::int64_t twice",
    UNTRACEABLE.declaredCondition("if"),
  ],
  [
    "a while that declares",
    "somma_successione",
    [
      [
        "    while (counter <= size) {",
        "    while (bool more = counter < 0)\n        counter = more ? 1 : 2;\n    while (counter <= size) {",
      ],
    ],
    "while (bool more",
    UNTRACEABLE.declaredCondition("while"),
  ],
  [
    "a goto, after a string with accents on its line (columns in characters)",
    "fino_a_zero",
    [
      [
        '    console::write("\\n\\n");\n',
        '    console::write("più è"); goto fine;\n    console::write("\\n\\n");\nfine:\n',
      ],
    ],
    "goto fine",
    UNTRACEABLE.jump,
  ],
];

// The edited main in a file of its own, and clang's dump of it.
function dumped(folder, program, edits, name) {
  const source = applyEdits(name, program, edits);
  const file = join(folder, "main.cpp");
  writeFileSync(file, source);
  const dump = dumpMain(clang, file, FLAGS, { timeout: DEADLINE });
  return { source, file, dump };
}

// Line and column (from 1, the column in characters) of a text found once in the source.
function placeOf(source, text) {
  const at = source.indexOf(text);
  assert.ok(at >= 0 && source.indexOf(text, at + 1) < 0, `${text} not once`);
  const before = source.slice(0, at);
  return {
    line: before.split("\n").length,
    column: at - before.lastIndexOf("\n"),
  };
}

describe("what the step view cannot follow yet, said in Italian at the construct", () => {
  for (const [what, program, edits, at, message] of UNTRACEABLE_EDITS)
    test(`${program} with ${what}`, () => {
      const folder = mkdtempSync(join(tmpdir(), "stepview-untraceable-"));
      try {
        const { source, file, dump } = dumped(folder, program, edits, what);
        // clang takes it: the program runs in the ordinary view.
        assert.equal(dump.status, 0, dump.stderr);
        const traced = instrument(readFileSync(file), dump.stdout, { file });
        assert.deepEqual(traced, {
          error: { ...placeOf(source, at), message },
        });
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    });

  test("the build of a main stops at it, with the file, line and column", () => {
    const folder = mkdtempSync(join(tmpdir(), "stepview-untraceable-"));
    try {
      const [what, program, edits, at, message] = UNTRACEABLE_EDITS[0];
      const { source, file } = dumped(folder, program, edits, what);
      const built = spawnSync(
        process.execPath,
        [
          join(here, "../stepview/instrument-build.mjs"),
          clang,
          file,
          join(folder, "copy.cpp"),
          join(folder, "table.json"),
          ...FLAGS,
        ],
        { encoding: "utf8", timeout: DEADLINE },
      );
      const { line, column } = placeOf(source, at);
      assert.equal(built.status, 1);
      assert.equal(built.stderr, `${file}:${line}:${column}: ${message}\n`);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe("the instrumenter's plain part, as a page runs it", () => {
  test("bundled for a browser, it makes of a main's text and dump what it makes under Node", () => {
    const bundle = buildSync({
      entryPoints: [join(here, "../stepview/instrument.mjs")],
      bundle: true,
      platform: "browser",
      format: "iife",
      globalName: "instrumenter",
      write: false,
      logLevel: "silent",
    });
    const folder = mkdtempSync(join(tmpdir(), "stepview-plain-"));
    try {
      const { source, dump } = dumped(
        folder,
        "ricerca_zero",
        [
          [
            "while (counter <= size && !found) {",
            "while (counter <= size && !found) { // più",
          ],
        ],
        "an accent",
      );
      assert.equal(dump.status, 0, dump.stderr);
      // A browser's globals alone: no Buffer, no process, no require.
      const context = { TextEncoder, TextDecoder, source, dump: dump.stdout };
      runInNewContext(
        `${bundle.outputFiles[0].text}\nresult = instrumenter.instrument(source, dump, { program: "ricerca_zero" });`,
        context,
      );
      const underNode = instrument(source, dump.stdout, {
        program: "ricerca_zero",
      });
      assert.ok(underNode.table.loops.length === 2, "the main's two loops");
      assert.match(underNode.copy, /\/\/ più/);
      assert.equal(context.result.copy, underNode.copy);
      assert.equal(
        JSON.stringify(context.result.table),
        JSON.stringify(underNode.table),
      );
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});

const editedTraced = process.env.EDITED_TRACED_DIR;
describe(
  "a nested loop's rows, by the pass of its enclosing loop",
  { skip: !editedTraced && "EDITED_TRACED_DIR is not set" },
  () => {
    // The edited mains' runs, step by step, through the step view's model.
    function modelAfter(name, input) {
      const program = join(editedTraced, name);
      const table = readTable(readFileSync(`${program}.steps.json`, "utf8"));
      const state = createState(name, table);
      for (const { step, values, passes } of tracedFileRun(
        program,
        input,
        DEADLINE,
      ).steps)
        update(state, {
          type: "step",
          record: {
            step,
            passes: BigInt(passes),
            values: table.variables.map(({ name }) => values[name] ?? null),
          },
        });
      return state;
    }
    // The entries of the loop whose line holds `text`: for each, the enclosing loop's pass it
    // came in and the rows of its passes, as [the value of the variable `name`, whether the
    // test held].
    function entries(state, text, name) {
      const { line } = placeOf(editedSource(state.name), text);
      const loop = state.loops.find((loop) => loop.line === line);
      assert.ok(loop, `a loop at line ${line}`);
      const column = loop.columns.indexOf(
        state.table.variables.findIndex((variable) => variable.name === name),
      );
      return loop.entries.map(({ outerPass, rows }) => [
        outerPass,
        rows.map((row) => [row.values[column], row.held]),
      ]);
    }

    test("a PER in a PER: the inner's entries come in the outer's passes 1, 2, 3", () => {
      const state = modelAfter("nested", "");
      assert.deepEqual(
        entries(state, "for (counter = first; counter <= row", "counter"),
        [
          [
            1n,
            [
              ["1", true],
              ["2", false],
            ],
          ],
          [
            2n,
            [
              ["1", true],
              ["2", true],
              ["3", false],
            ],
          ],
          [
            3n,
            [
              ["1", true],
              ["2", true],
              ["3", true],
              ["4", false],
            ],
          ],
        ],
      );
      assert.deepEqual(entries(state, "for (std::int64_t row = 1;", "row"), [
        [
          null,
          [
            ["1", true],
            ["2", true],
            ["3", true],
            ["4", false],
          ],
        ],
      ]);
    });

    test("a RIPETI's nested loop: its first entry in the RIPETI's first pass", () => {
      const state = modelAfter("do_nested", "");
      assert.deepEqual(
        entries(state, "for (int i = 0; i < round", "i").map(
          ([outerPass, rows]) => [outerPass, rows.length],
        ),
        [
          [1n, 2],
          [2n, 3],
        ],
      );
    });
  },
);

describe("Prevedi's guesses of the values of each kind", () => {
  test("a char by its code or itself, a float or a double by its number, a comma for its point", () => {
    // [kind, value as the view shows it, guess, right]
    const cases = [
      ["char", "65 'A'", "65", true],
      ["char", "65 'A'", "A", true],
      ["char", "65 'A'", "'A'", true],
      ["char", "65 'A'", "66", false],
      ["char", "65 'A'", "B", false],
      ["char", "10 '\\n'", "\\n", true],
      ["f64", "0.5", "0,5", true],
      ["f64", "0.5", ".5", true],
      ["f64", "0.1", "0.10000000000000001", true],
      ["f64", "0.5", "0.4", false],
      ["f64", "0.5", "", false],
      ["f32", "0.3", "0.30000001", true],
      ["f32", "0.3", "0.3001", false],
      ["u64", "18446744073709551615", "18446744073709551615", true],
      ["u64", "18446744073709551615", "-1", false],
      ["i32", "-2", "-2", true],
    ];
    for (const [kind, value, guess, right] of cases)
      assert.equal(
        guessRight(guess, value, kind),
        right,
        `${kind} ${value}: ${guess}`,
      );
  });
});
