// The step view's counted loops, under Node (web/stepview/run-traced.mjs): each program run with
// every loop's passes counted after its first tests, by the loop's untraced copy and by the traced
// loop, with reports and stops at several points, writes what the uncounted run writes, and
// shows steps that are the uncounted run's: the steps before the counting, then the loop's test
// N + 1 tests on where the passes grew by N (the test that failed, or the next one after a stop),
// with the values the uncounted run shows there, and the rest of the run as it; and so each
// learner-style edit of the programs (edited-mains.mjs). The copies' text (oneLine) and which
// loops get one are held to cases of their own.
//
// node --test web/tests/stepview-count.test.mjs, with WEB_SITE_DIR (the site folder),
// EDITED_TRACED_DIR (the edits' traced builds) and GDB_PROGRAMS_DIR (the native programs, whose
// output is compared, the edits' in edited/) set; CLANG, if set, is the clang that instruments
// loops written for the test.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { EDITED_MAINS } from "./edited-mains.mjs";
import { tracedFileRun } from "./traced.mjs";
import { instrument, mainOf, oneLine } from "../stepview/instrument.mjs";
import { dumpMain } from "../stepview/instrument-build.mjs";
import { loopOf, readTable } from "../stepview/step-table.mjs";

const site = process.env.WEB_SITE_DIR;
const native = process.env.GDB_PROGRAMS_DIR;
const editedTraced = process.env.EDITED_TRACED_DIR;
if (!site || !native || !editedTraced)
  throw new Error(
    "WEB_SITE_DIR, GDB_PROGRAMS_DIR and EDITED_TRACED_DIR must be set",
  );
const here = dirname(fileURLToPath(import.meta.url));
const DEADLINE = 60_000;

// Loops long enough for reports and stops, and ones that end at their first tests.
const INPUTS = {
  somma_serie: ["40\n", "3\n"],
  somma_cicli: [""],
  somma_successione: [
    "12\n" + Array.from({ length: 12 }, (_, i) => `${i * 7 - 30}\n`).join(""),
  ],
  ricerca_zero: [
    "20\n" +
      Array.from({ length: 15 }, (_, i) => `${i + 1}\n`).join("") +
      "0\n",
    "6\n1\n2\n3\n4\n5\n6\n",
  ],
  fino_a_zero: [
    Array.from({ length: 14 }, (_, i) => `${i - 20}\n`).join("") + "0\n",
  ],
};
// How the loops are counted: by copy or by the traced loop, the passes between two reports, and
// the report at which each counting is stopped (none: it runs to the loop's end).
const COUNTINGS = ["copy", "quiet"].flatMap((count) =>
  [
    [],
    ["--report-every=1", "--stop-at=1"],
    ["--report-every=3", "--stop-at=2"],
    ["--report-every=4"],
  ].map((more) => [`--count=${count}`, ...more]),
);

// The learner-style edits of the mains (edited-mains.mjs), on inputs whose loops run long
// enough to be counted.
const sizes = (count, value) =>
  `${count}\n` +
  Array.from({ length: count }, (_, i) => `${value(i)}\n`).join("");
const EDITED_INPUTS = {
  for_declared: ["40\n"],
  for_hiding: ["40\n"],
  if_else: ["40\n"],
  break_at_zero: [sizes(20, (i) => (i === 15 ? 0 : i + 1))],
  continue_negatives: [sizes(12, (i) => i * 7 - 30)],
  nested: [""],
  do_nested: [""],
  switch_cases: [
    Array.from({ length: 14 }, (_, i) => `${i - 20}\n`).join("") + "0\n",
  ],
  types: ["40\n"],
  count_down: [sizes(12, (i) => i - 5)],
  array: [sizes(5, (i) => i * 3 - 4)],
  table: [""],
  while_true: [
    Array.from({ length: 14 }, (_, i) => `${i - 20}\n`).join("") + "0\n",
  ],
  for_ever: [
    Array.from({ length: 14 }, (_, i) => `${i - 20}\n`).join("") + "0\n",
  ],
  else_if: [sizes(20, (i) => (i === 15 ? 0 : i * 5 - 40))],
  two_counters: [""],
  macros: [sizes(4, (i) => i * 9 - 20)],
};

// Holds the counted run's steps to the uncounted run's, as the protocol says they correspond.
function checkCounted(counted, plain, table, at) {
  let j = -1; // the uncounted step the last counted one stands for
  for (let i = 0; i < counted.length; i++) {
    const { step, values, passes } = counted[i];
    const unshown = passes - (counted[i - 1]?.passes ?? 0);
    const where = `${at}, step ${i + 1} (${step})`;
    if (!counted[i - 1]?.counts) {
      assert.equal(unshown, 0, `${where}: passes counted, none asked for`);
      j++;
    } else {
      // Counted from the last step shown, a test of the loop: its steps only go by, N of its
      // tests among them, then its next test; or, the loop left after N tests that held, the
      // first step out of it.
      const loop = loopOf(table, counted[i - 1].step);
      let tests = 0;
      for (j++; j < plain.length; j++) {
        const s = plain[j].step;
        if (s < loop.first || s > loop.last) break;
        if (s === loop.test && tests++ === unshown) break;
      }
      assert.equal(
        tests,
        unshown + (step === loop.test ? 1 : 0),
        `${where}: ${unshown} passes counted, ${tests} tests gone by`,
      );
    }
    assert.ok(j < plain.length, `${where}: past the uncounted run's end`);
    assert.equal(
      step,
      plain[j].step,
      `${where}: the uncounted run at ${plain[j].step}`,
    );
    assert.deepEqual(values, plain[j].values, `${where}: values`);
  }
  assert.equal(j, plain.length - 1, `${at}: the counted run ended early`);
}

// The traced program PROGRAM (PROGRAM.traced.wasm and PROGRAM.steps.json) counted as COUNTINGS count it, on
// each input, against its uncounted run and the native program.
function checkCountings(program, native, inputs) {
  const steps = readTable(readFileSync(`${program}.steps.json`, "utf8"));
  for (const input of inputs) {
    test(`input ${JSON.stringify(input).slice(0, 40)}: the steps and the output are the uncounted run's`, () => {
      const plain = tracedFileRun(program, input, DEADLINE);
      const nativeRun = spawnSync(native, { input, timeout: DEADLINE });
      assert.equal(plain.output, nativeRun.stdout.toString("latin1"));
      for (const options of COUNTINGS) {
        const counted = tracedFileRun(program, input, DEADLINE, options);
        const at = options.join(" ");
        assert.equal(counted.output, plain.output, `${at}: output`);
        checkCounted(counted.steps, plain.steps, steps, at);
        assert.ok(
          counted.steps.some(({ counts }) => counts),
          `${at}: nothing counted`,
        );
      }
    });
  }
}

for (const [program, inputs] of Object.entries(INPUTS))
  describe(`${program}, its loops counted`, () =>
    checkCountings(
      join(site, "programmi", program),
      join(native, program),
      inputs,
    ));
for (const [name, inputs] of Object.entries(EDITED_INPUTS))
  describe(`${EDITED_MAINS[name].program}, edited: ${name}, its loops counted`, () =>
    checkCountings(
      join(editedTraced, name),
      join(native, "edited", name),
      inputs,
    ));

describe("the copies' text on one line", () => {
  test("comments go, literals and numbers stay as written", () => {
    const cases = [
      ["a += 1; // more\nb++;", "a += 1;   b++;"],
      ['write("a // b"); /* c\nd */ e;', 'write("a // b");   e;'],
      ["x = '/'; y = 1'000'000;", "x = '/'; y = 1'000'000;"],
      ['s = "q\\"//"; // r', 's = "q\\"//";  '],
      ['t = R"(a//b)"; u = u8"//";', 't = R"(a//b)"; u = u8"//";'],
      ["v = 0x1'F; w\\\n= 2;", "v = 0x1'F; w= 2;"],
      ["a\r\nb", "a  b"],
    ];
    for (const [code, line] of cases) assert.equal(oneLine(code), line, code);
  });
  test("what would mean something else on one line has no copy", () => {
    for (const code of [
      'x = R"(a\nb)";',
      "a++;\n#if 1\nb++;\n#endif\n",
      "#define X\n",
      "line = __LINE__;",
      "auto here = std::source_location::current();",
    ])
      assert.equal(oneLine(code), null, code);
  });
});

const clang = process.env.CLANG;
describe(
  "which loops get a copy",
  { skip: !clang && "CLANG is not set" },
  () => {
    // Each loop of main, the line it is on, and whether it has a copy and asks.
    const LOOPS = `#include "console.h"
int main()
{
    int i = 0;
    int n = 0;
    while (i < 3) { i++; continue; }
    while (i < 6) { if (i == 5) break; i++; }
    for (i = 0; i < 3; i++) { for (n = 0; n < 3; n++) { if (n == 1) break; } }
    while (i < 9) { static int seen = 0; seen++; i++; }
    while (i < 12) { if (i == 99) return 1; i++; }
    do { n = console::ask("Valore: "); } while (n < 0);
    return 0;
}
`;
    test("a loop left only by its test has one; break, return or a static has none", () => {
      const folder = mkdtempSync(join(tmpdir(), "stepview-copies-"));
      try {
        const source = join(folder, "main.cpp");
        writeFileSync(source, LOOPS);
        const dump = dumpMain(
          clang,
          source,
          ["-std=c++20", `-I${join(here, "../../console")}`],
          { timeout: DEADLINE },
        );
        assert.equal(dump.status, 0, dump.stderr);
        const { table } = instrument(
          readFileSync(source),
          mainOf(dump.stdout, source),
        );
        const got = table.loops.map(({ line, copy, asks, parent }) => ({
          line,
          copy,
          asks,
          parent,
        }));
        const loop = (line, copy, parent = null, asks = false) => ({
          line,
          copy,
          asks,
          parent,
        });
        assert.deepEqual(got, [
          loop(6, true), // continue
          loop(7, false), // its own break
          loop(8, true), // a break of the nested loop's
          loop(8, false, 2), // ...which is the nested loop's own
          loop(9, false), // a static variable
          loop(10, false), // return
          loop(11, true, null, true), // asks
        ]);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    });
  },
);
