// The step view's trace table ("tabella di traccia"): for each loop, one row a pass, made at each
// of its tests shown, with the variables in scope there and whether the test held; the row of
// the step on screen marked. In the prediction mode (Prevedi) the loop's next row is left for the
// learner to fill; the program then runs to it and each guess is shown right or wrong.
import { scrollIntoPane } from "./scroll.mjs";

function cell(tag, text, attributes = {}) {
  const made = document.createElement(tag);
  made.textContent = text;
  for (const [name, value] of Object.entries(attributes))
    made.setAttribute(name, value);
  return made;
}

const HELD = { true: "vero", false: "falso" };

export class TraceTable {
  // onGuesses(): the learner has filled the next row and asks for it.
  constructor({ onGuesses }) {
    this.onGuesses = onGuesses;
    this.element = document.createElement("div");
    this.element.className = "traccia";
    // Scrolled sideways where a loop's columns are more than the screen's width: by keyboard too.
    this.element.tabIndex = 0;
    this.element.setAttribute("role", "region");
    this.element.setAttribute("aria-label", "Tabella di traccia");
    this.predictingOn = false;
    this.rowLoop = null; // the loop whose next row is to be guessed
  }

  load(table) {
    this.table = table;
    this.loops = table.loops.map((loop, index) => {
      const columns = table.steps[loop.test].scope;
      const element = document.createElement("table");
      const forms = { for: "PER", while: "MENTRE", do: "RIPETI" };
      element.append(
        cell(
          "caption",
          `Ciclo ${forms[loop.kind]} di riga ${loop.line} (${loop.kind})`,
        ),
      );
      const head = document.createElement("thead");
      const headRow = document.createElement("tr");
      headRow.append(cell("th", "Passaggio", { scope: "col" }));
      for (const i of columns)
        headRow.append(cell("th", table.variables[i].name, { scope: "col" }));
      headRow.append(cell("th", "Test", { scope: "col" }));
      head.append(headRow);
      const body = document.createElement("tbody");
      element.append(head, body);
      return { index, loop, columns, element, body, rows: [] };
    });
    this.pending = null; // the row whose test's outcome the next step tells
    this.guessRow = null;
    this.element.replaceChildren(...this.loops.map(({ element }) => element));
    for (const { element } of this.loops) element.hidden = true;
    this.rowLoop = null;
  }

  // A step shown by the program, the `seen`-th.
  step(stepId, values, seen) {
    const place = this.table.steps[stepId];
    if (this.pending) {
      const { row, loop } = this.pending;
      const held = stepId >= loop.loop.first && stepId <= loop.loop.last;
      this.fillTest(row, held);
      this.pending = null;
    }
    this.rowLoop = place.loop;
    if (place.kind === "test") {
      const loop = this.loops[place.loop];
      loop.element.hidden = false;
      const row = document.createElement("tr");
      row.dataset.visto = String(seen);
      row.append(cell("td", String(loop.rows.length + 1)));
      for (const i of loop.columns) row.append(cell("td", values[i] ?? "—"));
      row.append(cell("td", "…"));
      const guesses =
        this.guessRow?.loop === loop ? this.guessRow.guesses : null;
      if (this.guessRow?.loop === loop) this.dropGuessRow();
      loop.body.append(row);
      loop.rows.push(row);
      if (guesses) this.check(row, guesses);
      this.pending = { row, loop };
    }
    if (this.predictingOn) this.offerGuessRow();
  }

  // The loop's passes after its last row shown went by counted, unshown: the pending row's test
  // held if there were any, and a row says how many.
  counted(loopIndex, passes) {
    const loop = this.loops[loopIndex];
    if (this.pending?.loop === loop) {
      this.fillTest(this.pending.row, passes > 0n);
      this.pending = null;
    }
    const row = document.createElement("tr");
    row.className = "contati";
    row.append(
      cell("td", `… ${passes} test senza mostrarli`, {
        colspan: String(loop.columns.length + 2),
      }),
    );
    loop.body.append(row);
  }

  fillTest(row, held) {
    const test = row.lastChild;
    const guess = test.dataset.previsto;
    test.textContent = HELD[held];
    if (guess !== undefined) this.verdict(test, guess === HELD[held], guess);
  }

  check(row, guesses) {
    const cells = [...row.children].slice(1);
    guesses.forEach((guess, i) => {
      if (guess === "") return;
      if (i === cells.length - 1)
        cells[i].dataset.previsto = guess.toLowerCase();
      else this.verdict(cells[i], guess === cells[i].textContent, guess);
    });
  }

  verdict(cell, right, guess) {
    cell.classList.add(right ? "giusto" : "sbagliato");
    const note = document.createElement("span");
    note.className = "previsione";
    note.textContent = right
      ? ` ✓ (previsto ${guess})`
      : ` ✗ (previsto ${guess})`;
    cell.append(note);
  }

  predicting(on) {
    this.predictingOn = on;
    if (on) this.offerGuessRow();
    else this.dropGuessRow();
  }

  // The next row of the loop the program is in, empty, for the learner's guesses.
  offerGuessRow() {
    if (this.rowLoop === null || this.rowLoop === undefined) return;
    const loop = this.loops[this.rowLoop];
    if (this.guessRow?.loop === loop) return;
    this.dropGuessRow();
    loop.element.hidden = false;
    const row = document.createElement("tr");
    row.className = "da-prevedere";
    row.append(cell("td", String(loop.rows.length + 1)));
    const inputs = [];
    const names = [
      ...loop.columns.map((i) => this.table.variables[i].name),
      "Test",
    ];
    for (const name of names) {
      const input = document.createElement("input");
      input.type = "text";
      input.setAttribute(
        "aria-label",
        `Previsione: ${name} al passaggio ${loop.rows.length + 1}`,
      );
      input.addEventListener("keydown", (event) => {
        if (event.key === "Enter") {
          event.preventDefault();
          submit();
        }
      });
      inputs.push(input);
      const td = document.createElement("td");
      td.append(input);
      row.append(td);
    }
    const submit = () => {
      this.guessRow.guesses = inputs.map((input) => input.value.trim());
      this.targetLoop = loop.index;
      this.onGuesses();
    };
    // The button on a row of its own, under the guesses: beside them it made the table too wide.
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = "Controlla";
    button.addEventListener("click", submit);
    const submitRow = document.createElement("tr");
    submitRow.className = "da-prevedere";
    const td = document.createElement("td");
    td.colSpan = names.length + 1;
    td.append(button, " (o Invio in una casella)");
    submitRow.append(td);
    loop.body.append(row, submitRow);
    this.guessRow = { loop, row, submitRow, guesses: null };
    inputs[0].focus({ preventScroll: true });
    scrollIntoPane(submitRow, this.element);
  }

  dropGuessRow() {
    this.guessRow?.row.remove();
    this.guessRow?.submitRow.remove();
    this.guessRow = null;
  }

  // Marks the row made at the last test shown at or before the seen-th step.
  mark(seen) {
    let current = null;
    for (const { rows } of this.loops)
      for (const row of rows)
        if (Number(row.dataset.visto) <= seen) {
          if (
            !current ||
            Number(row.dataset.visto) > Number(current.dataset.visto)
          )
            current = row;
        }
    for (const { rows } of this.loops)
      for (const row of rows) {
        const isCurrent = row === current;
        row.classList.toggle("corrente", isCurrent);
        if (isCurrent) row.setAttribute("aria-current", "true");
        else row.removeAttribute("aria-current");
      }
    // Where the tables scroll in a pane of their own, the row marked is brought into it.
    if (current) scrollIntoPane(current, this.element);
  }
}
