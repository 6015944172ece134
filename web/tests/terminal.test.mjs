// The line discipline (terminal/terminal.mjs) under Node, where the browser tests cannot reach it: the
// widths at which the line the page owns stands as drawn, which decides whether the terminal
// opened at the console's width draws the question again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { LineDiscipline } from "../terminal/terminal.mjs";

test("the owned line fits a row only with a cell for the cursor after it", () => {
  const QUESTION = "Inserisci la dimensione della serie: "; // 37 cells
  const cases = [
    // [what the program wrote, the keys typed, columns, fits]
    ["", "", 1, true],
    [QUESTION, "", 38, true],
    [QUESTION, "", 37, false],
    [QUESTION, "12", 40, true],
    [QUESTION, "12", 39, false],
    // The cursor moved back into the line: the line's end still needs its cells.
    [QUESTION, "12\x1b[D\x1b[D", 39, false],
    // A control key is shown as ^A, two cells.
    [QUESTION, "\x01", 39, false],
    [QUESTION, "\x01", 40, true],
    // Only the output's last line is owned.
    [`${"x".repeat(100)}\n${QUESTION}`, "", 38, true],
  ];
  for (const [written, typed, columns, fits] of cases) {
    const discipline = new LineDiscipline({
      write() {},
      columns: () => 80,
      onInterrupt() {},
    });
    discipline.start();
    discipline.output(written);
    discipline.input(typed);
    assert.equal(
      discipline.fitsOneRow(columns),
      fits,
      `${JSON.stringify(written.slice(-40))} + ${JSON.stringify(typed)} at ${columns} columns`,
    );
  }
});
