// The editor's compile errors in Italian under Node: explain() on clang's real output for
// learner-style edits of the five programs (web/tests/diagnostics/cases.mjs, the output captured
// by capture.mjs from clang 14 and from the page's clang 21, with carets and without), each edit's
// first entry at its line and column as the editor counts them, of its kind, in Italian.
//
// node --test web/tests/diagnostics.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { editorColumn, explain } from "../editor/diagnostics.mjs";
import {
  CASES,
  COMPILERS,
  STYLES,
  editedSource,
  fixturePath,
  fixturesDir,
} from "./diagnostics/cases.mjs";

const outputs = (testCase) =>
  (testCase.compilers ?? COMPILERS).flatMap((compiler) =>
    STYLES.map(([style]) => ({
      label: `${testCase.name}, ${compiler}, ${style}`,
      output: readFileSync(fixturePath(compiler, style, testCase.name), "utf8"),
    })),
  );

test("the captured output is of the programs as they are", () => {
  const hashes = JSON.parse(
    readFileSync(join(fixturesDir, "sources.json"), "utf8"),
  );
  for (const testCase of CASES) {
    const hash = createHash("sha256")
      .update(editedSource(testCase))
      .digest("hex");
    assert.equal(
      hash,
      hashes[testCase.name],
      `${testCase.name}: ${testCase.program}/main.cpp changed; run web/tests/diagnostics/capture.mjs again`,
    );
  }
});

test("each edit's first entry: its place, kind and Italian", () => {
  for (const testCase of CASES) {
    const source = editedSource(testCase);
    for (const { label, output } of outputs(testCase)) {
      const entries = explain(output, source);
      assert.ok(entries.length > 0, `${label}: nothing explained`);
      const [first] = entries;
      // No endColumn in the table: clang points at no word or literal.
      const expected = {
        ...testCase.first,
        endColumn: testCase.first.endColumn,
      };
      for (const [field, value] of Object.entries(expected))
        assert.equal(first[field], value, `${label}: ${field}\n${output}`);
      for (const words of testCase.italian ?? [])
        assert.ok(
          first.italian.includes(words),
          `${label}: "${words}" not in "${first.italian}"`,
        );
      for (const { italian, ...other } of testCase.others ?? [])
        assert.ok(
          entries.some(
            (entry) =>
              Object.entries(other).every(
                ([field, value]) => entry[field] === value,
              ) && entry.italian.includes(italian),
          ),
          `${label}: no ${JSON.stringify(other)} saying "${italian}"`,
        );
      if (testCase.errors !== undefined)
        assert.equal(
          entries.filter((entry) => entry.severity === "error").length,
          testCase.errors,
          `${label}: errors`,
        );
    }
  }
});

test("every entry: errors first in source order, clang's own lines, plain Italian", () => {
  for (const testCase of CASES) {
    const source = editedSource(testCase);
    const lineCount = source.split("\n").length;
    for (const { label, output } of outputs(testCase)) {
      const entries = explain(output, source);
      // A block left open at the end of the file is shown where it opens, in clang's order.
      const order = entries
        .filter(
          (entry) => !/^(missing-brace|unfinished-do-loop)$/.test(entry.kind),
        )
        .map((entry) => [entry.severity === "error" ? 0 : 1, entry.line]);
      const sorted = [...order].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
      assert.deepEqual(order, sorted, `${label}: order`);
      const headerPlaces = entries
        .filter((entry) => entry.kind === "in-header")
        .map((entry) => `${entry.line}:${entry.column}`);
      assert.equal(
        new Set(headerPlaces).size,
        headerPlaces.length,
        `${label}: one entry a place`,
      );
      for (const entry of entries) {
        assert.ok(
          entry.line >= 1 && entry.line <= lineCount,
          `${label}: line ${entry.line}`,
        );
        assert.ok(entry.column >= 1, `${label}: column ${entry.column}`);
        assert.match(entry.italian, /^[^\n]+$/, `${label}: italian`);
        assert.ok(entry.clang.length > 0, `${label}: clang's words`);
        for (const line of entry.clang.split("\n"))
          assert.ok(
            output.split("\n").includes(line),
            `${label}: "${line}" is not clang's`,
          );
        for (const note of entry.notes)
          assert.ok(
            entry.clang.includes(note.message),
            `${label}: note ${note.message}`,
          );
      }
    }
  }
});

test("carets or none, the same entries", () => {
  const seen = (entries) =>
    entries.map(
      ({ line, column, endColumn, severity, kind, italian, notes }) => ({
        ...{ line, column, endColumn, severity, kind, italian },
        notes: notes.map(({ line, column, message }) => ({
          line,
          column,
          message,
        })),
      }),
    );
  for (const testCase of CASES) {
    const source = editedSource(testCase);
    for (const compiler of testCase.compilers ?? COMPILERS) {
      const [carets, plain] = STYLES.map(([style]) =>
        explain(
          readFileSync(fixturePath(compiler, style, testCase.name), "utf8"),
          source,
        ),
      );
      assert.deepEqual(
        seen(carets),
        seen(plain),
        `${testCase.name}, ${compiler}`,
      );
    }
  }
});

test("columns: clang's UTF-8 bytes to the editor's UTF-16 code units", () => {
  const cases = [
    // [line, clang's column, the editor's]
    ["    counter = 1", 5, 5],
    ["    counter = 1", 16, 16],
    ['x("è") y', 8, 7],
    ['x("è") y', 1, 1],
    ['"🙂" y', 8, 6],
    ['"“" y', 7, 5],
    // Past the end of the line, as where a ';' is missing after an accented word.
    ["è", 3, 2],
    ["è", 5, 4],
    // Where UTF-8 takes one byte more: U+0080, U+0800, U+10000, and the last before each.
    ["\u007f.", 2, 2],
    ["\u0080.", 3, 2],
    ["\u07ff.", 3, 2],
    ["\u0800.", 4, 2],
    ["\uffff.", 4, 2],
    ["\u{10000}.", 5, 3],
  ];
  for (const [line, byteColumn, expected] of cases)
    assert.equal(
      editorColumn(line, byteColumn),
      expected,
      `${line} at ${byteColumn}`,
    );
});

test("what clang and the source say is kept as text", () => {
  // clang 14 on an #error whose words are markup: they come back as written, for the page to
  // show as text.
  const source = "#error <script>alert(1)</script>\nint main() {}\n";
  const output =
    "main.cpp:1:2: error: <script>alert(1)</script>\n" +
    "#error <script>alert(1)</script>\n" +
    " ^\n" +
    "1 error generated.\n";
  const [entry] = explain(output, source);
  assert.equal(
    entry.italian,
    "Errore del compilatore: <script>alert(1)</script>",
  );
  assert.equal(entry.clang, output.split("\n").slice(0, 3).join("\n"));
});
