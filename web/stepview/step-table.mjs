// The format of a traced program's step table, NAME.steps.json, defined once: the instrumenter
// (instrument.mjs) writes it with writeTable, and every reader (the page's step view, the Node
// runner run-traced.mjs, the tests, bench.mjs) takes it with readTable, which checks it.

/**
 * A place in the source: 1-based line, 0-based column, byte offset in main.cpp.
 * @typedef {{line: number, column: number, offset: number}} Place
 */
/**
 * A step, where the traced program may stop: before a statement ("statement"), a loop's test
 * before its condition ("test"), or a `for`'s last part ("increment"). `begin` and `end` bound
 * its code in the source; `scope` lists the variables in scope there (indices into `variables`),
 * in the order of the record's values; `loop` is the innermost loop it belongs to, or null.
 * @typedef {{kind: "statement"|"test"|"increment", begin: Place, end: Place, scope: number[],
 *   loop: number|null}} Step
 */
/**
 * A variable of main, or an element of an array of main's (named `a[0]`, `m[1][2]`, of the
 * element's type): its name and type as written, the kind of value the recorder reads, and the
 * line of its declaration. The kinds: "i32", "i64", "u32", "u64" (integers, by the range of their
 * type in the traced program), "bool", "char" (shown as its code and the character), "f32" and
 * "f64" (float and double), "total" (console::Total).
 * @typedef {{name: string, type: string, kind: "i32"|"i64"|"u32"|"u64"|"bool"|"char"|"f32"|
 *   "f64"|"total", line: number}} Variable
 */
/**
 * A loop: its kind, the line it starts on, its test's step, and its steps, `first` to `last`
 * (test, last part and body, nested loops included, numbered one after the other). `parent` is
 * the enclosing loop, or null; `copy` whether the traced program holds an untraced copy of it,
 * which runs its passes when they are counted (none where its body may leave it: break, return,
 * goto...); `asks` whether a pass of it (its test, last part or body, nested loops included)
 * calls console::ask, ask_fresh or pause.
 * @typedef {{kind: "for"|"while"|"do", line: number, test: number, first: number, last: number,
 *   parent: number|null, copy: boolean, asks: boolean}} Loop
 */
/**
 * The table: `steps`, numbered from 1 (steps[0] is null), `variables`, `loops`, `end` (the line
 * of main's closing brace) and `program` (the program's name).
 * @typedef {{steps: (Step|null)[], variables: Variable[], loops: Loop[], end: number,
 *   program: string}} Table
 */

const STEP_KINDS = ["statement", "test", "increment"];
const VARIABLE_KINDS = [
  "i32",
  "i64",
  "u32",
  "u64",
  "bool",
  "char",
  "f32",
  "f64",
  "total",
];
const LOOP_KINDS = ["for", "while", "do"];

class BadTable extends Error {}

function check(condition, what) {
  if (!condition) throw new BadTable(`step table: ${what}`);
}
const isCount = (value) => Number.isInteger(value) && value >= 0;
const isPlace = (place) =>
  isCount(place?.line) && isCount(place.column) && isCount(place.offset);
const isIndex = (value, length) => isCount(value) && value < length;

/**
 * Checks that `table` has the format above, its indices pointing where they should; throws a
 * BadTable that says what is wrong, or returns the table.
 * @param {unknown} table
 * @returns {Table}
 */
export function checkTable(table) {
  check(Array.isArray(table?.steps) && table.steps[0] === null, "steps");
  check(Array.isArray(table.variables), "variables");
  check(Array.isArray(table.loops), "loops");
  check(isCount(table.end), "end");
  check(typeof table.program === "string", "program");
  table.variables.forEach((variable, i) =>
    check(
      typeof variable?.name === "string" &&
        typeof variable.type === "string" &&
        VARIABLE_KINDS.includes(variable.kind) &&
        isCount(variable.line),
      `variable ${i}`,
    ),
  );
  table.steps
    .slice(1)
    .forEach((step, i) =>
      check(
        STEP_KINDS.includes(step?.kind) &&
          isPlace(step.begin) &&
          isPlace(step.end) &&
          Array.isArray(step.scope) &&
          step.scope.every((v) => isIndex(v, table.variables.length)) &&
          (step.loop === null || isIndex(step.loop, table.loops.length)),
        `step ${i + 1}`,
      ),
    );
  table.loops.forEach((loop, i) => {
    check(
      LOOP_KINDS.includes(loop?.kind) &&
        isCount(loop.line) &&
        isIndex(loop.first, table.steps.length) &&
        loop.first > 0 &&
        isIndex(loop.last, table.steps.length) &&
        loop.first <= loop.last &&
        loop.test >= loop.first &&
        loop.test <= loop.last &&
        table.steps[loop.test].kind === "test" &&
        table.steps[loop.test].loop === i &&
        (loop.parent === null || isIndex(loop.parent, i)) &&
        typeof loop.copy === "boolean" &&
        typeof loop.asks === "boolean",
      `loop ${i}`,
    );
  });
  return table;
}

/**
 * The table from NAME.steps.json's text or parsed JSON, checked.
 * @param {string|object} json
 * @returns {Table}
 */
export function readTable(json) {
  return checkTable(typeof json === "string" ? JSON.parse(json) : json);
}

/**
 * NAME.steps.json's text for a table, checked first.
 * @param {Table} table
 * @returns {string}
 */
export function writeTable(table) {
  return JSON.stringify(checkTable(table)) + "\n";
}

/**
 * The loop that step `step` belongs to (the innermost), or null.
 * @param {Table} table
 * @param {number} step
 * @returns {Loop|null}
 */
export function loopOf(table, step) {
  const index = table.steps[step]?.loop;
  return index === null || index === undefined ? null : table.loops[index];
}
