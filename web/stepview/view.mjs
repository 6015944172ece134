// The step view ("Passo per passo"): the chosen program's traced build (NAME.passi.wasm) run at
// the page's terminal one step at a time, its source with the step's range lit, its variables as
// the program holds them, and the trace table of its loops. The page (page.mjs) runs it in place
// of the ordinary program while the view is open; everything the view shows comes from the steps
// the program's recorder sends (thread.mjs), kept here so that the learner can go back over
// them without running the program again.
import { start as startProgram } from "../site/program.mjs";
import { MESSAGE } from "../site/protocol.mjs";
import { TraceTable } from "./trace-pane.mjs";
import { CodeView } from "./source-pane.mjs";
import { textSizeControl } from "./text-size.mjs";

// Passes of a loop shown step by step when the view runs by itself (Esegui, Fino alla fine);
// from then on the loop's passes are counted, unshown, until it ends.
export const PASSES_SHOWN = 10;
// Esegui's paces: milliseconds between steps.
const PACES = [
  ["Lento", 1000],
  ["Medio", 350],
  ["Veloce", 80],
];
// How long after a step's go-on with no new step the view says the program is waiting for input.
const QUIET_BEFORE_READ = 150;

const KEYS = [
  // [action, label, keys as aria-keyshortcuts gives them, keys as event.key gives them]
  ["passo", "Passo", "P ArrowRight", ["p", "P", "ArrowRight"]],
  ["indietro", "Indietro", "I ArrowLeft", ["i", "I", "ArrowLeft"]],
  ["esegui", "Esegui", "E", ["e", "E"]],
  ["pausa", "Pausa", "A", ["a", "A"]],
  ["fine", "Fino alla fine", "F", ["f", "F"]],
];

function element(tag, attributes = {}, ...children) {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === "text") made.textContent = value;
    else made.setAttribute(name, value);
  }
  made.append(...children);
  return made;
}

// The view's panel, built once into `container` (#vista-passi). say(text) is the page's status.
export class StepView {
  constructor(container, { say }) {
    this.container = container;
    this.say = say;
    this.program = null; // {name, table, source}
    this.history = []; // the steps seen: {step, values, passes}
    this.viewing = -1; // the step on screen, an index into history
    this.reply = null; // answers the program while it waits at its last step
    this.mode = "passo"; // "passo", "esegui", "fine" or "riga" (Prevedi: to the next row)
    this.loopPasses = 0; // passes of the loop the program is in, seen since it entered it
    this.counting = null; // the loop whose passes are being counted, unshown
    this.timer = null;
    this.readTimer = null;
    this.queued = 0; // steps asked for by Passo before the program got to them
    this.reading = false; // the program waits for input
    this.ended = false;
    this.build();
  }

  build() {
    const toolbar = element("div", {
      class: "comandi-passi",
      role: "toolbar",
      "aria-label": "Comandi del passo per passo",
    });
    this.buttons = {};
    for (const [action, label, shortcut] of KEYS) {
      const button = element("button", {
        type: "button",
        "data-azione": action,
        "aria-keyshortcuts": shortcut,
        title: `${label} (tasto ${shortcut.split(" ")[0]})`,
        text: label,
      });
      button.addEventListener("click", () => this.act(action));
      this.buttons[action] = button;
      toolbar.append(button);
    }
    this.pace = element("select", { "aria-label": "Velocità di Esegui" });
    for (const [label, milliseconds] of PACES)
      this.pace.append(element("option", { value: milliseconds, text: label }));
    this.pace.value = String(PACES[1][1]);
    toolbar.append(this.pace);

    this.predict = element("input", {
      type: "checkbox",
      "aria-keyshortcuts": "V",
    });
    this.predict.addEventListener("change", () =>
      this.table.predicting(this.predict.checked),
    );
    toolbar.append(
      element("label", { class: "prevedi" }, this.predict, " Prevedi (V)"),
    );
    toolbar.append(
      element(
        "span",
        { class: "dimensione-testo" },
        textSizeControl(this.container),
      ),
    );

    this.slider = element("input", {
      type: "range",
      min: "1",
      max: "1",
      value: "1",
      "aria-label": "Passo da mostrare",
    });
    this.slider.addEventListener("input", () =>
      this.show(Number(this.slider.value) - 1),
    );
    this.jump = element("input", {
      type: "number",
      min: "1",
      value: "1",
      class: "vai",
      "aria-keyshortcuts": "G",
    });
    const jumpLabel = element("label", {}, "Vai al passo (G) ", this.jump);
    this.jump.addEventListener("change", () => {
      const wanted = Number(this.jump.value);
      if (wanted >= 1 && wanted <= this.history.length) this.show(wanted - 1);
    });
    this.position = element("p", { class: "posizione", "aria-hidden": "true" });
    this.announcer = element("p", {
      class: "solo-lettore",
      role: "status",
      "aria-live": "polite",
    });
    this.counter = element("p", { class: "conteggio", role: "status" });

    this.code = new CodeView();
    this.variables = element("table", { class: "variabili" });
    this.table = new TraceTable({ onGuesses: () => this.runToNextRow() });

    const help = element("p", {
      class: "aiuto",
      text:
        "Tasti, fuori dalla console: P o → un passo; I o ← indietro; E esegue al ritmo scelto; " +
        "A pausa; F fino alla prossima domanda o alla fine; G vai al passo; V Prevedi; H console.h. " +
        "Tab passa dalla console ai comandi.",
    });
    this.container.replaceChildren(
      element(
        "section",
        { "aria-labelledby": "titolo-passi", class: "passi" },
        element("h2", { id: "titolo-passi", text: "Passo per passo" }),
        toolbar,
        element(
          "div",
          { class: "scorri" },
          this.slider,
          jumpLabel,
          this.position,
        ),
        this.counter,
        this.announcer,
        element(
          "div",
          { class: "passi-affiancati" },
          this.code.element,
          element(
            "section",
            { class: "pannello-variabili" },
            element("h3", { text: "Variabili" }),
            this.variables,
          ),
          element(
            "section",
            { class: "pannello-traccia" },
            element("h3", { text: "Tabella di traccia" }),
            this.table.element,
          ),
        ),
        help,
      ),
    );
    this.container.addEventListener("keydown", (event) => this.key(event));
  }

  key(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    const typing = event.target.matches("input[type=number], input[type=text]");
    if (typing) return;
    // The slider's and the pace's own keys move them; the view's letters work there too, so that
    // E runs at the pace just chosen.
    if (
      event.target.matches("input[type=range], select") &&
      /^(Arrow|Page|Home$|End$)/.test(event.key)
    )
      return;
    for (const [action, , , keys] of KEYS)
      if (keys.includes(event.key)) {
        event.preventDefault();
        this.act(action);
        return;
      }
    const others = {
      g: () => this.jump.focus({ preventScroll: true }),
      v: () => this.predict.click(),
      h: () => this.code.toggleHeader(),
      Home: () => this.show(0),
      End: () => this.show(this.history.length - 1),
    };
    const other =
      others[event.key.length === 1 ? event.key.toLowerCase() : event.key];
    if (other) {
      event.preventDefault();
      other();
    }
  }

  // What page.mjs asks of a view: the program's module, loaded, and a run of it.
  async load(name, fetchModule) {
    const [module, table, source, header] = await Promise.all([
      fetchModule(`${name}.passi.wasm`),
      fetch(`programmi/${name}.passi.json`).then((response) => {
        if (!response.ok)
          throw new Error(`${name}.passi.json: ${response.status}`);
        return response.json();
      }),
      fetch(`programmi/${name}.cpp`).then((response) => response.text()),
      this.header ??
        fetch("programmi/console.h").then((response) =>
          response.ok ? response.text() : "",
        ),
    ]);
    this.header = header;
    return { module, name, table, source };
  }

  start({ module, name, table, source }, { write, terminal }) {
    this.stopTimers();
    this.program = { name, table, source };
    this.history = [];
    this.viewing = -1;
    this.reply = null;
    this.mode = "passo";
    this.loopPasses = 0;
    this.counting = null;
    this.reading = false;
    this.ended = false;
    this.counter.textContent = "";
    this.code.load(name, source, this.header);
    this.table.load(table);
    this.render();
    const view = this;
    // The page's terminal, as the program sees it: a read asked for is a question.
    const watched = new Proxy(terminal, {
      get(target, property) {
        if (property === "read")
          return (capacity) => {
            const got = target.read(capacity);
            if (got === undefined) view.waitingForInput();
            else view.reading = false;
            return got;
          };
        if (property === "takeKey")
          return () => {
            const taken = target.takeKey();
            if (!taken) view.waitingForInput("un tasto");
            return taken;
          };
        const value = target[property];
        return typeof value === "function" ? value.bind(target) : value;
      },
    });
    const runner = startProgram(module, {
      write,
      terminal: watched,
      steps: {
        table,
        receive: (data, reply) => this.receive(data, reply),
      },
    });
    // After the page has given the terminal the focus and said to write there: the keys are the
    // view's until a question.
    setTimeout(() => {
      this.buttons.passo.focus({ preventScroll: true });
      this.sayStepping();
    });
    runner.finished.then(
      () => this.finish(),
      () => this.finish(),
    );
    const end = runner.end;
    runner.end = () => {
      this.stopTimers();
      this.reply = null;
      end();
    };
    return runner;
  }

  sayStepping() {
    this.say(
      `${this.program.name}, passo per passo: P fa un passo, E va avanti da solo, F fino alla prossima domanda.`,
    );
  }

  stopTimers() {
    this.queued = 0;
    clearTimeout(this.timer);
    clearTimeout(this.readTimer);
    this.timer = null;
  }

  finish() {
    this.ended = true;
    this.reply = null;
    this.stopTimers();
    this.render();
  }

  // The program waits for a line (a question) or, at its final pause, for "un tasto".
  waitingForInput(what = "un valore") {
    if (this.reading) return;
    this.reading = true;
    this.queued = 0;
    // Fino alla fine stops at a question: once it is answered, steps are taken one at a time.
    if (this.mode === "fine") this.mode = "passo";
    this.say(
      what === "un tasto"
        ? "Il programma aspetta un tasto: premerlo nella console."
        : "Il programma aspetta un valore: scriverlo nella console e premere Invio.",
    );
    this.render();
    document.querySelector("#console textarea")?.focus({ preventScroll: true });
  }

  receive(data, reply) {
    const { record } = data;
    if (data.type === "passes") {
      this.countShown(record);
      return;
    }
    clearTimeout(this.readTimer);
    this.reading = false;
    const place = this.program.table.steps[record.step];
    const previous = this.history.at(-1);
    const previousPlace = previous && this.program.table.steps[previous.step];
    if (place.loop !== previousPlace?.loop || this.counting)
      this.loopPasses = 0;
    if (this.counting) {
      // The counted loop has ended: its last passes, unshown, are in record.passes.
      this.counter.textContent = `Il ciclo di riga ${this.counting.line} ha fatto altri ${record.passes - this.counting.from} test senza mostrarli.`;
      this.table.counted(
        this.counting.index,
        record.passes - this.counting.from,
      );
      this.counting = null;
    }
    const isTest = place.kind === "test";
    if (isTest) this.loopPasses++;
    this.history.push({
      step: record.step,
      values: record.values,
      passes: record.passes,
    });
    this.table.step(record.step, record.values, this.history.length);
    const latest = this.viewing === this.history.length - 2 || this.viewing < 0;
    this.reply = (answer) => {
      this.reply = null;
      reply({ type: MESSAGE.go, ...answer });
      clearTimeout(this.readTimer);
      this.readTimer = setTimeout(() => {
        if (!this.ended && !this.reply && this.reading) this.waitingForInput();
      }, QUIET_BEFORE_READ);
    };
    if (latest) this.show(this.history.length - 1);
    else this.render();
    // The question answered, the keys are the view's again.
    if (document.activeElement?.closest("#console")) {
      this.sayStepping();
      this.buttons.passo.focus({ preventScroll: true });
    }
    this.advance(isTest ? place.loop : null);
  }

  // Lets the program go on by itself in the modes that run: at once, or at the pace chosen.
  advance(testedLoop) {
    if (!this.reply) return;
    if (this.mode === "passo") {
      if (this.queued > 0) {
        this.queued--;
        this.reply({});
      }
      return;
    }
    if (this.mode === "riga") {
      if (testedLoop === this.table.targetLoop) {
        this.mode = "passo";
        return;
      }
      this.reply({});
      return;
    }
    const loop =
      testedLoop === null ? null : this.program.table.loops[testedLoop];
    if (loop && this.loopPasses > PASSES_SHOWN) {
      const last = this.history.at(-1);
      this.counting = { ...loop, index: testedLoop, from: last.passes };
      this.counter.textContent = `Il ciclo di riga ${loop.line} continua: i suoi test sono contati senza mostrarli.`;
      this.reply({ count: { first: loop.first, last: loop.last } });
      return;
    }
    if (this.mode === "fine") this.reply({});
    else
      this.timer = setTimeout(() => this.reply?.({}), Number(this.pace.value));
  }

  countShown(record) {
    if (!this.counting) return;
    const passes = record.passes - this.counting.from;
    const names = this.program.table.variables;
    const values = this.program.table.steps[this.counting.test].scope
      .map((i) => `${names[i].name} = ${record.values[i]}`)
      .join(", ");
    this.counter.textContent = `Il ciclo di riga ${this.counting.line}: ${passes} test contati; ${values}`;
  }

  act(action) {
    if (!this.program) return;
    switch (action) {
      case "passo":
        if (this.viewing < this.history.length - 1) this.show(this.viewing + 1);
        else {
          this.mode = "passo";
          clearTimeout(this.timer);
          // A key pressed again before the step it asked for has come counts too.
          if (this.reply) this.reply({});
          else if (!this.ended && !this.reading) this.queued++;
        }
        break;
      case "indietro":
        this.stopTimers();
        this.mode = "passo";
        if (this.viewing > 0) this.show(this.viewing - 1);
        break;
      case "esegui":
        this.mode = "esegui";
        this.say(
          `${this.program.name} va avanti da solo, ritmo ${this.pace.selectedOptions[0].text.toLowerCase()}: A per la pausa.`,
        );
        this.show(this.history.length - 1);
        this.stopTimers();
        this.advanceFromLatest();
        break;
      case "pausa":
        if (this.mode === "passo") break;
        this.mode = "passo";
        this.stopTimers();
        this.render();
        this.say(
          `${this.program.name} in pausa al passo ${this.history.length}: P per un passo, E per riprendere.`,
        );
        break;
      case "fine":
        this.say(
          `${this.program.name} va avanti fino alla prossima domanda o alla fine.`,
        );
        this.mode = "fine";
        this.show(this.history.length - 1);
        this.stopTimers();
        this.advanceFromLatest();
        break;
    }
  }

  advanceFromLatest() {
    const last = this.history.at(-1);
    if (!last) return;
    const place = this.program.table.steps[last.step];
    this.advance(place.kind === "test" ? place.loop : null);
  }

  // Prevedi: the guesses are in; the program runs to the next row of the loop's table.
  runToNextRow() {
    this.mode = "riga";
    this.stopTimers();
    this.show(this.history.length - 1);
    this.reply?.({});
  }

  show(index) {
    if (index < 0 || index >= this.history.length) return;
    this.viewing = index;
    this.render();
    this.announce();
  }

  announce() {
    const seen = this.history[this.viewing];
    if (!seen) return;
    const { table } = this.program;
    const place = table.steps[seen.step];
    const before = this.history[this.viewing - 1];
    const changed = table.variables
      .map((variable, i) => [variable, i])
      .filter(
        ([, i]) =>
          seen.values[i] !== null && seen.values[i] !== before?.values[i],
      )
      .map(([variable, i]) => `${variable.name} vale ${seen.values[i]}`);
    const what = place.kind === "test" ? "il test del ciclo" : "";
    this.announcer.textContent =
      `Passo ${this.viewing + 1}, riga ${place.begin.line}` +
      (what ? `, ${what}` : "") +
      (changed.length ? `: ${changed.join(", ")}` : "");
  }

  render() {
    const seen = this.history[this.viewing];
    const total = this.history.length;
    this.slider.max = String(Math.max(total, 1));
    this.slider.value = String(this.viewing + 1);
    this.jump.max = String(Math.max(total, 1));
    if (document.activeElement !== this.jump)
      this.jump.value = String(this.viewing + 1);
    const atLatest = this.viewing === total - 1;
    const running =
      this.mode === "esegui" || this.mode === "fine" || this.mode === "riga";
    this.buttons.passo.disabled = atLatest && (this.ended || this.reading);
    this.buttons.indietro.disabled = this.viewing <= 0;
    this.buttons.esegui.disabled = this.ended && atLatest;
    this.buttons.fine.disabled = this.ended && atLatest;
    this.buttons.pausa.disabled = !running;
    if (!seen) {
      this.position.textContent = this.ended
        ? "Il programma è terminato."
        : "In avvio…";
      this.code.light(null);
      this.variables.replaceChildren();
      return;
    }
    const { table } = this.program;
    const place = table.steps[seen.step];
    this.position.textContent =
      `passo ${this.viewing + 1}, riga ${place.begin.line}` +
      (atLatest ? "" : ` (di ${total} visti)`) +
      (this.ended && atLatest ? " — il programma è terminato" : "");
    this.code.light(place);
    this.renderVariables(seen, place);
    this.table.mark(this.viewing + 1);
  }

  renderVariables(seen, place) {
    const { table } = this.program;
    const before = this.history[this.viewing - 1];
    const rows = table.variables.map((variable, i) => {
      const inScope = place.scope.includes(i);
      let value;
      let state = "";
      if (inScope) {
        value = seen.values[i];
        if (before && before.values[i] !== value) state = "cambiata";
      } else {
        // Not in scope: its declaration is still to run, or its block has ended.
        const seenBefore = this.history
          .slice(0, this.viewing)
          .some(({ values }) => values[i] !== null);
        value = seenBefore ? "fuori dal suo blocco" : "non ancora dichiarata";
        state = "assente";
      }
      const row = element(
        "tr",
        { class: state },
        element(
          "th",
          { scope: "row" },
          element("code", { text: variable.name }),
        ),
        element(
          "td",
          { class: "tipo" },
          element("code", { text: variable.type }),
        ),
        element("td", { class: "valore", text: value }),
      );
      if (state === "cambiata")
        row.lastChild.append(
          element("span", { class: "solo-lettore", text: " (cambiata)" }),
        );
      return row;
    });
    this.variables.replaceChildren(
      element(
        "thead",
        {},
        element(
          "tr",
          {},
          element("th", { scope: "col", text: "Nome" }),
          element("th", { scope: "col", text: "Tipo" }),
          element("th", { scope: "col", text: "Valore" }),
        ),
      ),
      element("tbody", {}, ...rows),
    );
  }
}
