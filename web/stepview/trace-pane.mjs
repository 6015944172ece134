// The step view's trace table ("tabella di traccia"): a table a loop, a row a pass made at its
// test with the variables in scope there and whether the test held, passes counted unshown as one
// row that says how many; the row of the step on screen marked; in Prevedi, the next row left for
// the learner to fill. It draws what the model holds, and only what changed: rows are appended as
// the model makes them, so that a step costs the same after 15,000 steps as after 5.
import { guessTarget, markedRow, rowKey, verdicts } from "./model.mjs";
import { scrollIntoPane } from "./scroll.mjs";
import {
  TEXT,
  againRow,
  countedRow,
  guessLabel,
  loopCaption,
  verdict,
} from "./strings.mjs";

function cell(tag, text, attributes = {}) {
  const made = document.createElement(tag);
  made.textContent = text;
  for (const [name, value] of Object.entries(attributes))
    made.setAttribute(name, value);
  return made;
}

function markVerdict(target, judged) {
  if (!judged || judged.right === null) return;
  target.classList.add(judged.right ? "giusto" : "sbagliato");
  target.append(
    cell("span", verdict(judged.right, judged.guess), { class: "previsione" }),
  );
}

export class TracePane {
  // onGuesses(values, test): the learner has filled the next row and asks for it.
  constructor({ onGuesses }) {
    this.onGuesses = onGuesses;
    this.scroller = document.createElement("div");
    this.scroller.className = "traccia";
    // Scrolled sideways where a loop's columns are wider than the pane: by keyboard too.
    this.scroller.tabIndex = 0;
    this.scroller.setAttribute("aria-label", TEXT.traceTable);
    const heading = cell("h3", TEXT.traceTable, { id: "titolo-traccia" });
    this.element = document.createElement("section");
    this.element.className = "pannello-traccia";
    this.element.setAttribute("aria-labelledby", "titolo-traccia");
    this.element.append(heading, this.scroller);
  }

  load(state) {
    this.loops = state.loops.map((loop) => {
      const table = document.createElement("table");
      table.append(cell("caption", loopCaption(loop)));
      const head = document.createElement("thead");
      const headRow = document.createElement("tr");
      headRow.append(cell("th", TEXT.pass, { scope: "col" }));
      for (const i of loop.columns)
        headRow.append(
          cell("th", state.table.variables[i].name, { scope: "col" }),
        );
      headRow.append(cell("th", TEXT.test, { scope: "col" }));
      head.append(headRow);
      const body = document.createElement("tbody");
      table.append(head, body);
      table.hidden = true;
      return { table, body, entries: [], open: null };
    });
    this.scroller.replaceChildren(...this.loops.map(({ table }) => table));
    this.marked = null;
    this.guess = null; // {key, loop, rows: [tr, tr], inputs}
  }

  draw(state) {
    state.loops.forEach((loop, l) => this.drawLoop(state, loop, l));
    this.drawGuessRow(state);
    this.drawMark(state);
  }

  drawLoop(state, loop, l) {
    const drawn = this.loops[l];
    if (drawn.open && drawn.open.row.held !== null) {
      this.fillTest(state, l, drawn.open.row, drawn.open.tr);
      drawn.open = null;
    }
    for (
      let e = Math.max(0, drawn.entries.length - 1);
      e < loop.entries.length;
      e++
    ) {
      if (!drawn.entries[e]) {
        drawn.entries[e] = [];
        if (e > 0) {
          const separator = cell("tr", "");
          separator.className = "di-nuovo";
          separator.append(
            cell("td", againRow, { colspan: String(loop.columns.length + 2) }),
          );
          this.append(drawn, separator);
        }
      }
      const rows = loop.entries[e].rows;
      for (let r = drawn.entries[e].length; r < rows.length; r++) {
        const tr = this.rowElement(state, l, loop, rows[r]);
        drawn.entries[e].push(tr);
        this.append(drawn, tr);
      }
    }
    drawn.table.hidden = loop.entries.length === 0 && this.guess?.loop !== l;
  }

  append(drawn, tr) {
    const before =
      this.guess && this.guess.body === drawn.body ? this.guess.rows[0] : null;
    drawn.body.insertBefore(tr, before);
  }

  rowElement(state, l, loop, row) {
    const tr = document.createElement("tr");
    if (row.kind === "counted") {
      tr.className = "contati";
      tr.append(
        cell("td", countedRow(row.passes), {
          colspan: String(loop.columns.length + 2),
        }),
      );
      return tr;
    }
    tr.append(cell("td", String(row.pass)));
    for (const value of row.values) tr.append(cell("td", value ?? "—"));
    tr.append(cell("td", TEXT.pending));
    const judged = verdicts(state, l, row);
    if (judged)
      judged.columns.forEach((column, i) =>
        markVerdict(tr.children[i + 1], column),
      );
    if (row.held === null) this.loops[l].open = { row, tr };
    else this.fillTest(state, l, row, tr);
    return tr;
  }

  fillTest(state, l, row, tr) {
    const test = tr.lastChild;
    test.textContent = TEXT.held[row.held];
    markVerdict(test, verdicts(state, l, row)?.test);
  }

  drawGuessRow(state) {
    const target = guessTarget(state);
    const key = target && rowKey(target.loop, target.entry, target.pass);
    if (key === (this.guess?.key ?? null)) return;
    const hadFocus = this.guess?.rows.some((row) =>
      row.contains(document.activeElement),
    );
    for (const row of this.guess?.rows ?? []) row.remove();
    const last = this.guess;
    this.guess = null;
    if (last)
      this.loops[last.loop].table.hidden =
        state.loops[last.loop].entries.length === 0;
    if (!target) return;
    const loop = state.loops[target.loop];
    const drawn = this.loops[target.loop];
    const names = [
      ...loop.columns.map((i) => state.table.variables[i].name),
      TEXT.test,
    ];
    const row = document.createElement("tr");
    row.className = "da-prevedere";
    row.append(cell("td", String(target.pass)));
    const inputs = names.map((name) => {
      const input = document.createElement("input");
      input.type = "text";
      input.setAttribute("aria-label", guessLabel(name, target.pass));
      input.addEventListener("keydown", (event) => {
        if (event.key === "Enter") {
          event.preventDefault();
          submit();
        }
      });
      const td = document.createElement("td");
      td.append(input);
      row.append(td);
      return input;
    });
    const submit = () => {
      const values = inputs.map((input) => input.value);
      this.onGuesses(values.slice(0, -1), values.at(-1));
    };
    // The button on a row of its own, under the guesses: beside them it made the table too wide.
    const button = cell("button", TEXT.check, { type: "button" });
    button.addEventListener("click", submit);
    const submitRow = document.createElement("tr");
    submitRow.className = "da-prevedere";
    const td = document.createElement("td");
    td.colSpan = names.length + 1;
    td.append(button, TEXT.checkHint);
    submitRow.append(td);
    drawn.body.append(row, submitRow);
    drawn.table.hidden = false;
    this.guess = {
      key,
      loop: target.loop,
      body: drawn.body,
      rows: [row, submitRow],
      inputs,
    };
    // The boxes take the focus only where the learner was already guessing.
    if (hadFocus) inputs[0].focus({ preventScroll: true });
    scrollIntoPane(submitRow, this.scroller);
  }

  drawMark(state) {
    const mark = markedRow(state);
    const tr = mark && this.loops[mark.loop].entries[mark.entry]?.[mark.row];
    if (tr === this.marked) return;
    if (this.marked) {
      this.marked.classList.remove("corrente");
      this.marked.removeAttribute("aria-current");
    }
    this.marked = tr ?? null;
    if (!this.marked) return;
    this.marked.classList.add("corrente");
    this.marked.setAttribute("aria-current", "true");
    scrollIntoPane(this.marked, this.scroller);
  }
}
