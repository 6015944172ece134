// The step view's trace table ("tabella di traccia"): a table a loop, a row a pass made at its
// test with the variables in scope there and whether the test held, passes counted unshown as one
// row that says how many, a nested loop's passes under the pass of its enclosing loop they came
// in; the row of the step on screen marked; in Prevedi, the next row left for the learner to
// fill. It draws what the model holds, and only what changed: rows are appended as the model
// makes them, so that a step costs the same after 15,000 steps as after 5.
import { guessTarget, markedRow, rowKey, verdicts } from "./model.mjs";
import { scrollIntoPane } from "./scroll.mjs";
import {
  TEXT,
  againRow,
  countedRow,
  hiddenRows,
  guessLabel,
  loopCaption,
  outerPassRow,
  verdict,
} from "./strings.mjs";

// The most rows a loop's table draws at once.
const WINDOW = 60;

function cell(tag, text, attributes = {}) {
  const made = document.createElement(tag);
  made.textContent = text;
  for (const [name, value] of Object.entries(attributes))
    made.setAttribute(name, value);
  return made;
}

function markVerdict(target, judged) {
  if (!judged || judged.right === null) return;
  target.classList.add(judged.right ? "right" : "wrong");
  target.append(
    cell("span", verdict(judged.right, judged.guess), { class: "guess" }),
  );
}

export class TracePane {
  // onGuesses(values, test): the learner has filled the next row and asks for it.
  constructor({ onGuesses }) {
    this.onGuesses = onGuesses;
    this.scroller = document.createElement("div");
    this.scroller.className = "trace";
    // Scrolled sideways where a loop's columns are wider than the pane: by keyboard too.
    this.scroller.tabIndex = 0;
    this.scroller.setAttribute("aria-label", TEXT.traceTable);
    const heading = cell("h3", TEXT.traceTable, { id: "trace-title" });
    this.element = document.createElement("section");
    this.element.className = "trace-pane";
    this.element.setAttribute("aria-labelledby", "trace-title");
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
      const colspan = String(loop.columns.length + 2);
      const before = cell("tr", "", { class: "outside-window" });
      const after = cell("tr", "", { class: "outside-window" });
      before.append(cell("td", "", { colspan }));
      after.append(cell("td", "", { colspan }));
      table.append(head, body);
      table.hidden = true;
      return {
        table,
        body,
        before,
        after,
        // Each entry's rows and the separators between entries, in order, as {entry, row} or
        // {entry, separator}; an entry's first row's place among them; the rows taken so far.
        items: [],
        base: [],
        taken: [],
        // The items drawn: from start to end, by their place.
        start: 0,
        end: 0,
        elements: new Map(),
        open: null, // the place of a row whose test's outcome is still to come
      };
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
    const { items } = drawn;
    const total = items.length;
    for (
      let e = Math.max(0, drawn.taken.length - 1);
      e < loop.entries.length;
      e++
    ) {
      if (drawn.taken[e] === undefined) {
        drawn.taken[e] = 0;
        // A nested loop's entries each under the pass of its enclosing loop they came in.
        if (e > 0 || loop.parent !== null)
          items.push({ entry: e, separator: true });
        drawn.base[e] = items.length;
      }
      const rows = loop.entries[e].rows;
      for (let r = drawn.taken[e]; r < rows.length; r++)
        items.push({ entry: e, row: r });
      drawn.taken[e] = rows.length;
    }
    if (drawn.open !== null) {
      const { entry, row } = items[drawn.open];
      const model = loop.entries[entry].rows[row];
      if (model.held !== null) {
        const tr = drawn.elements.get(drawn.open);
        if (tr) this.fillTest(state, l, model, tr);
        drawn.open = null;
      }
    }
    // The rows drawn are a window of at most WINDOW round the marked row, or at the end: a table
    // of thousands of rows would cost the browser its layout at every step.
    const mark = markedRow(state);
    const focus =
      mark?.loop === l ? drawn.base[mark.entry] + mark.row : items.length - 1;
    const following = drawn.end === total;
    if (focus >= drawn.start && (focus < drawn.end || following)) {
      if (following)
        for (let i = drawn.end; i < items.length; i++)
          this.drawItem(state, l, loop, i);
      if (following) drawn.end = items.length;
      while (drawn.end - drawn.start > WINDOW)
        this.dropItem(drawn, drawn.start++);
    } else {
      for (const place of [...drawn.elements.keys()])
        this.dropItem(drawn, place);
      drawn.start = Math.max(
        0,
        Math.min(focus - WINDOW / 2, items.length - WINDOW),
      );
      drawn.end = Math.min(items.length, drawn.start + WINDOW);
      for (let i = drawn.start; i < drawn.end; i++)
        this.drawItem(state, l, loop, i);
    }
    this.placeholder(drawn, drawn.before, drawn.start, drawn.body.firstChild);
    this.placeholder(
      drawn,
      drawn.after,
      items.length - drawn.end,
      this.anchor(drawn),
    );
    drawn.table.hidden = loop.entries.length === 0 && this.guess?.loop !== l;
  }

  // The row that says how many rows are not drawn there, in the table only where some are not.
  placeholder(drawn, tr, rows, at) {
    if (rows === 0) {
      tr.remove();
      return;
    }
    tr.firstChild.textContent = hiddenRows(rows);
    if (!tr.isConnected) drawn.body.insertBefore(tr, at);
  }

  // Where a loop's next row goes: before the count of rows not drawn after it, and before a row
  // of guesses.
  anchor(drawn) {
    if (drawn.after.isConnected) return drawn.after;
    return this.guess?.body === drawn.body ? this.guess.rows[0] : null;
  }

  drawItem(state, l, loop, place) {
    const item = this.loops[l].items[place];
    let tr;
    if (item.separator) {
      const { outerPass } = loop.entries[item.entry];
      tr = cell("tr", "", {
        class: loop.parent === null ? "again" : "outer-pass",
      });
      tr.append(
        cell(
          "td",
          loop.parent === null
            ? againRow
            : outerPassRow(state.loops[loop.parent], outerPass),
          { colspan: String(loop.columns.length + 2) },
        ),
      );
    } else {
      const row = loop.entries[item.entry].rows[item.row];
      tr = this.rowElement(state, l, loop, row);
      if (row.kind === "pass" && row.held === null) this.loops[l].open = place;
    }
    const drawn = this.loops[l];
    drawn.elements.set(place, tr);
    const next = drawn.elements.get(place + 1);
    drawn.body.insertBefore(tr, next ?? this.anchor(drawn));
  }

  dropItem(drawn, place) {
    drawn.elements.get(place)?.remove();
    drawn.elements.delete(place);
  }

  rowElement(state, l, loop, row) {
    const tr = document.createElement("tr");
    if (row.kind === "counted") {
      tr.className = "counted";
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
    if (row.held !== null) this.fillTest(state, l, row, tr);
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
    row.className = "to-predict";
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
    submitRow.className = "to-predict";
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
    const drawn = mark && this.loops[mark.loop];
    const tr = drawn?.elements.get(drawn.base[mark.entry] + mark.row);
    if (tr === this.marked) return;
    if (this.marked) {
      this.marked.classList.remove("current");
      this.marked.removeAttribute("aria-current");
    }
    this.marked = tr ?? null;
    if (!this.marked) return;
    this.marked.classList.add("current");
    this.marked.setAttribute("aria-current", "true");
    scrollIntoPane(this.marked, this.scroller);
  }
}
