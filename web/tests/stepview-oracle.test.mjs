// The step view's oracle: for each program, and each learner-style edit of one
// (edited-mains.mjs), and a table of inputs, the steps the traced program shows (its lines, and
// the values of the variables in scope, as the step recorder reads them from the program's
// memory) are what gdb shows stepping the native program built at -O0 -g through its main (next,
// line by line; info locals at each stop). tests/README.md says how the two correspond.
//
// node --test web/tests/stepview-oracle.test.mjs, with WEB_SITE_DIR (the site folder, with its
// programmi/NAME.traced.wasm and NAME.steps.json), EDITED_TRACED_DIR (the edits' traced builds,
// NAME.traced.wasm and NAME.steps.json) and GDB_PROGRAMS_DIR (the -O0 -g programs, the edits' in
// edited/) set.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { EDITED_MAINS, editedSource } from "./edited-mains.mjs";
import { jsonLines, tracedFileRun } from "./traced.mjs";
import { readTable } from "../stepview/step-table.mjs";

const site = process.env.WEB_SITE_DIR;
const gdbPrograms = process.env.GDB_PROGRAMS_DIR;
const editedTraced = process.env.EDITED_TRACED_DIR;
if (!site || !gdbPrograms || !editedTraced)
  throw new Error(
    "WEB_SITE_DIR, GDB_PROGRAMS_DIR and EDITED_TRACED_DIR must be set",
  );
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

// The items of an array as gdb prints it ({1, 2, {3, 4}}): at its top level, split at the
// commas outside braces and quotes.
function items(text) {
  const found = [];
  let depth = 0;
  let quote = null;
  let start = 1;
  for (let i = 1; i < text.length - 1; i++) {
    const c = text[i];
    if (quote) {
      if (c === "\\") i++;
      else if (c === quote) quote = null;
    } else if (c === "'" || c === '"') quote = c;
    else if (c === "{") depth++;
    else if (c === "}") depth--;
    else if (c === "," && depth === 0) {
      found.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  found.push(text.slice(start, -1).trim());
  return found;
}

// gdb's locals, by name; an array's elements each by its own (a[0], m[1][2]), as the table has them.
function parseLocals(text) {
  const locals = {};
  const take = (name, value) => {
    if (value.startsWith("{") && !value.startsWith("{low_"))
      items(value).forEach((item, i) => take(`${name}[${i}]`, item));
    // gdb lists the innermost block's first: a variable hidden by one of its name comes after.
    else if (!(name in locals)) locals[name] = gdbValue(value);
  };
  for (const line of text.split("\n")) {
    const match = /^(\w+) = (.*)$/.exec(line);
    if (match) take(match[1], match[2]);
  }
  return locals;
}

// Whether gdb's value is the one the step view shows, of a variable of that kind.
function sameValue(kind, mine, theirs) {
  if (theirs === undefined) return false;
  switch (kind) {
    case "f32":
    case "f64": {
      if (mine === "nan") return /nan/.test(theirs);
      const read = (text) =>
        text.endsWith("inf")
          ? text[0] === "-"
            ? -Infinity
            : Infinity
          : Number(text);
      const same = kind === "f32" ? Math.fround : Number;
      return same(read(mine)) === same(read(theirs));
    }
    case "char":
    case "bool":
    case "total":
      return mine === theirs;
    default:
      // A std::int8_t or std::uint8_t is a character to gdb: 65 'A'.
      return mine === theirs.replace(/ '.*'$/, "");
  }
}

// The traced program's steps, as stops: the steps one after the other on one line make one stop
// of gdb's (next runs to the next line), at the first of them, with the lines they cover and the
// steps it stands for; the tests of a loop whose condition is `true` or left out stand for none.
function tracedStops(steps, table, constantTests) {
  const stops = [];
  for (const { step, values } of steps) {
    if (constantTests.has(step)) continue;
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
function checkStepsOfStop({ line, steps }, table, constantTests, at) {
  assert.equal(
    new Set(steps).size,
    steps.length,
    `${at}, line ${line}: a step twice in one stop (steps ${steps})`,
  );
  for (const { test } of table.loops)
    if (table.steps[test].begin.line === line && !constantTests.has(test))
      assert.equal(
        steps.at(-1),
        test,
        `${at}, line ${line}: the stop ends at step ${steps.at(-1)}, not at the loop's test (steps ${steps})`,
      );
}

// The traced program (PROGRAM.traced.wasm beside PROGRAM.steps.json) and the native one at
// -O0 -g, run on the input: their steps, and gdb's stops.
function run({ traced: tracedProgram, native }, input, folder) {
  const inputFile = join(folder, "input");
  writeFileSync(inputFile, input);
  const traced = tracedFileRun(tracedProgram, input, DEADLINE).steps;
  const gdbFile = join(folder, "gdb");
  const gdb = spawnSync(
    "gdb",
    ["-q", "-batch", "-nx", "-x", join(here, "gdb-steps.py"), native],
    {
      timeout: DEADLINE,
      env: { ...process.env, STEPS_INPUT: inputFile, STEPS_OUTPUT: gdbFile },
    },
  );
  assert.equal(gdb.status, 0, gdb.stderr.toString());
  return { traced, gdb: jsonLines(gdbFile) };
}

// The traced program's steps on each input, held to gdb's stops.
function checkAgainstGdb(programs, inputs) {
  const table = readTable(
    readFileSync(`${programs.traced}.steps.json`, "utf8"),
  );
  const kinds = new Map(table.variables.map(({ name, kind }) => [name, kind]));
  // The tests of loops that never end by them (`while (true)`, `for (;;)`): no code, so no stop
  // of gdb's.
  const source = Buffer.from(programs.source).toString("latin1");
  const constantTests = new Set(
    table.loops
      .map(({ test }) => test)
      .filter((test) => {
        const { begin, end } = table.steps[test];
        return /^(?:true|1|;\s*;)$/.test(
          source.slice(begin.offset, end.offset),
        );
      }),
  );
  for (const input of inputs) {
    test(`input ${JSON.stringify(input)}: the steps are gdb's`, () => {
      const folder = mkdtempSync(join(tmpdir(), "stepview-oracle-"));
      try {
        const { traced, gdb } = run(programs, input, folder);
        const mine = tracedStops(traced, table, constantTests);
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
          checkStepsOfStop(mine[i], table, constantTests, at);
          for (const [name, value] of Object.entries(mine[i].values))
            assert.ok(
              sameValue(kinds.get(name), value, theirs[i].locals[name]),
              `${at}, line ${line}: ${name} is ${value}, to gdb ${theirs[i].locals[name]}`,
            );
          // And none is left out: each of gdb's locals is one of the table's, and in scope if
          // declared on a line before the stop.
          for (const name of Object.keys(theirs[i].locals))
            assert.ok(
              kinds.has(name),
              `${at}, line ${line}: gdb's local ${name} is none of the table's`,
            );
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
}

for (const [program, inputs] of Object.entries(INPUTS))
  describe(program, () =>
    checkAgainstGdb(
      {
        traced: join(site, "programmi", program),
        native: join(gdbPrograms, program),
        source: readFileSync(join(here, "../..", program, "main.cpp"), "utf8"),
      },
      inputs,
    ),
  );

for (const [name, { program, inputs }] of Object.entries(EDITED_MAINS))
  describe(`${program}, edited: ${name}`, () =>
    checkAgainstGdb(
      {
        traced: join(editedTraced, name),
        native: join(gdbPrograms, "edited", name),
        source: editedSource(name),
      },
      inputs,
    ));
