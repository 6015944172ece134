// The step view's oracle: for each program and a table of inputs, the steps the traced program
// shows (its lines, and the values of the variables in scope, as the step recorder reads them
// from the program's memory) are what gdb shows stepping the native program built at -O0 -g
// through its main (next, line by line; info locals at each stop). tests/README.md says how the
// two correspond.
//
// node --test web/tests/stepview-oracle.test.mjs, with WEB_SITE_DIR (the site folder, with its
// programmi/NAME.traced.wasm and NAME.steps.json) and GDB_PROGRAMS_DIR (the -O0 -g programs) set.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { jsonLines, tracedSteps } from "./traced.mjs";
import { readTable } from "../stepview/step-table.mjs";

const site = process.env.WEB_SITE_DIR;
const gdbPrograms = process.env.GDB_PROGRAMS_DIR;
if (!site || !gdbPrograms)
  throw new Error("WEB_SITE_DIR and GDB_PROGRAMS_DIR must be set");
const here = dirname(fileURLToPath(import.meta.url));
const DEADLINE = 60_000;

// Sizes 1 and 3, a 0 among the values, bad entries, and the end of the input.
const INPUTS = {
  somma_serie: ["1\n", "3\n", "0\n-1\nabc\n2\n", "", "x\n"],
  somma_cicli: [""],
  somma_successione: ["1\n7\n", "3\n4\n0\n-5\n", "x\n2\n1\nzz\n3\n", "3\n1\n"],
  ricerca_zero: [
    "1\n5\n",
    "1\n0\n",
    "3\n4\n0\n",
    "3\n1\n2\n3\n",
    "-1\nq\n2\n7\n",
    "3\n1\n",
  ],
  fino_a_zero: ["0\n", "3\n-4\n0\n", "a\n5\n0\n", "-5\n0\n", "2\n"],
};

// A value as gdb prints it, as the step view shows it: a Total's two words as one number.
function gdbValue(text) {
  const total = /^\{low_ = (\d+), high_ = (\d+)\}$/.exec(text);
  if (!total) return text;
  let value = (BigInt(total[2]) << 64n) | BigInt(total[1]);
  if (value >> 127n) value -= 1n << 128n;
  return value.toString();
}

function parseLocals(text) {
  const locals = {};
  for (const line of text.split("\n")) {
    const match = /^(\w+) = (.*)$/.exec(line);
    if (match) locals[match[1]] = gdbValue(match[2]);
  }
  return locals;
}

// The traced program's steps, as stops: the steps one after the other on one line make one stop
// of gdb's (next runs to the next line), at the first of them, with the lines they cover and the
// steps it stands for.
function tracedStops(steps, table) {
  const stops = [];
  for (const { step, values } of steps) {
    const { begin, end } = table.steps[step];
    if (stops.at(-1)?.line === begin.line) {
      stops.at(-1).last = Math.max(stops.at(-1).last, end.line);
      stops.at(-1).steps.push(step);
    } else
      stops.push({ line: begin.line, last: end.line, values, steps: [step] });
  }
  return stops;
}

// gdb's stops, from its first in main to the end of the run, less a last stop at the closing
// brace of main (its return's epilogue), which no step stands for. A run that ends inside a call
// (at the end of the input) ends at that call's stop.
function gdbStops(stops, table) {
  const inMain = stops.at(-1)?.line === table.end ? stops.slice(0, -1) : stops;
  return inMain.map(({ line, locals }) => ({
    line,
    locals: parseLocals(locals),
  }));
}

// What gdb cannot tell apart but its stops still bound, for the steps of one stop: between two
// stops the line's code runs once from its start, so no step comes twice; and gdb leaves the line
// of a loop's test only through the test, to the body or past the loop, so there the test comes
// last (a for's first part, or its last part, then its test).
function checkStepsOfStop({ line, steps }, table, at) {
  assert.equal(
    new Set(steps).size,
    steps.length,
    `${at}, line ${line}: a step twice in one stop (steps ${steps})`,
  );
  for (const { test } of table.loops)
    if (table.steps[test].begin.line === line)
      assert.equal(
        steps.at(-1),
        test,
        `${at}, line ${line}: the stop ends at step ${steps.at(-1)}, not at the loop's test (steps ${steps})`,
      );
}

function run(program, input, folder) {
  const inputFile = join(folder, "input");
  writeFileSync(inputFile, input);
  const traced = tracedSteps(site, program, input, DEADLINE);
  const gdbFile = join(folder, "gdb");
  const gdb = spawnSync(
    "gdb",
    [
      "-q",
      "-batch",
      "-nx",
      "-x",
      join(here, "gdb-steps.py"),
      join(gdbPrograms, program),
    ],
    {
      timeout: DEADLINE,
      env: { ...process.env, STEPS_INPUT: inputFile, STEPS_OUTPUT: gdbFile },
    },
  );
  assert.equal(gdb.status, 0, gdb.stderr.toString());
  return { traced, gdb: jsonLines(gdbFile) };
}

for (const [program, inputs] of Object.entries(INPUTS)) {
  describe(program, () => {
    const table = readTable(
      readFileSync(join(site, "programmi", `${program}.steps.json`), "utf8"),
    );
    for (const input of inputs) {
      test(`input ${JSON.stringify(input)}: the steps are gdb's`, () => {
        const folder = mkdtempSync(join(tmpdir(), "stepview-oracle-"));
        try {
          const { traced, gdb } = run(program, input, folder);
          const mine = tracedStops(traced, table);
          const theirs = gdbStops(gdb, table);
          assert.ok(theirs.length > 0, "gdb stopped nowhere in main");
          const rows = Math.max(mine.length, theirs.length);
          for (let i = 0; i < rows; i++) {
            const at = `stop ${i + 1} of ${mine.length} (gdb: ${theirs.length})`;
            assert.ok(mine[i] && theirs[i], `${at}: one side has ended`);
            // A statement on two lines: gdb stops at the line where its code begins.
            const { line, last } = mine[i];
            assert.ok(
              theirs[i].line >= line && theirs[i].line <= last,
              `${at}: gdb at line ${theirs[i].line}, the step at ${line}-${last}`,
            );
            checkStepsOfStop(mine[i], table, at);
            for (const [name, value] of Object.entries(mine[i].values))
              assert.equal(
                value,
                theirs[i].locals[name],
                `${at}, line ${line}: ${name}`,
              );
            // And none is left out: each of gdb's locals declared on a line before the stop.
            for (const { name, line: declared } of table.variables)
              if (name in theirs[i].locals && declared < line)
                assert.ok(
                  name in mine[i].values,
                  `${at}, line ${line}: ${name} left out`,
                );
          }
        } finally {
          rmSync(folder, { recursive: true, force: true });
        }
      });
    }
  });
}
