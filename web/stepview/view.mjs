// The step view ("Passo per passo"): the chosen program's traced build (NAME.traced.wasm) run at
// the page's terminal one step at a time, beside its source with the step's range lit, its
// variables and the trace table of its loops. Everything the view knows is in one state
// (model.mjs), changed by update() with the program's events, the controls and the keys; the
// panes draw from it, at most once a frame. This module owns the view's focus, its timer and
// its link to the program's thread (program.mjs, thread.mjs).
import { MESSAGE } from "../runtime/protocol.mjs";
import {
  announcement,
  controls,
  createState,
  link,
  litRange,
  pastConsole,
  position,
  spokenStatus,
  status,
  update,
  variables,
} from "./model.mjs";
import { SourcePane } from "./source-pane.mjs";
import { textSizeControl } from "./text-size.mjs";
import { TracePane } from "./trace-pane.mjs";
import { VariablesPane } from "./variables-pane.mjs";
import { CONTROLS, PACES, TEXT } from "./strings.mjs";

// The view's keys (event.key) and the control each stands for.
const KEYS = new Map([
  ["p", "step"],
  ["ArrowRight", "step"],
  ["i", "back"],
  ["ArrowLeft", "back"],
  ["e", "run"],
  ["a", "pause"],
  ["f", "toEnd"],
  ["Home", "home"],
  ["End", "end"],
]);

function element(tag, attributes = {}, ...children) {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === "text") made.textContent = value;
    else made.setAttribute(name, value);
  }
  made.append(...children);
  return made;
}

// The view's panel, built once into `container` (#step-view). say(text): the page's status.
// replay: what the address holds of a link ({answers, counts, step}), for the first run only.
export class StepView {
  constructor(container, { say, replay = null }) {
    this.container = container;
    this.say = say;
    this.replay = replay;
    this.state = null;
    this.frame = 0;
    this.timer = 0;
    this.build();
    this.keyListener = (event) => this.key(event);
    document.addEventListener("keydown", this.keyListener);
  }

  build() {
    const toolbar = element("div", {
      class: "step-controls",
      role: "toolbar",
      "aria-label": TEXT.toolbar,
    });
    this.buttons = {};
    for (const [name, label, shortcut] of CONTROLS) {
      const button = element("button", {
        type: "button",
        "data-action": name,
        "aria-keyshortcuts": shortcut,
        title: `${label} (tasto ${shortcut.split(" ")[0]})`,
        text: label,
      });
      button.addEventListener("click", () =>
        this.dispatch({ type: "control", name }),
      );
      this.buttons[name] = button;
      toolbar.append(button);
    }
    this.pace = element("select", { "aria-label": TEXT.pace });
    for (const [label, milliseconds] of PACES)
      this.pace.append(element("option", { value: milliseconds, text: label }));
    this.pace.value = String(PACES[1][1]);
    this.pace.addEventListener("change", () =>
      this.dispatch({
        type: "control",
        name: "pace",
        value: Number(this.pace.value),
      }),
    );
    this.predict = element("input", {
      type: "checkbox",
      "aria-keyshortcuts": "V",
    });
    this.predict.addEventListener("change", () => {
      if (this.state && this.predict.checked !== this.state.predicting)
        this.dispatch({ type: "control", name: "predict" });
    });
    this.linkButton = element("button", {
      type: "button",
      "data-action": "link",
      title: TEXT.linkTitle,
      text: TEXT.link,
    });
    this.linkButton.addEventListener("click", () => this.copyLink());
    this.textSize = element(
      "span",
      { class: "text-size" },
      textSizeControl(this.container),
    );
    toolbar.append(
      this.pace,
      element("label", { class: "predict" }, this.predict, TEXT.predict),
      this.linkButton,
      this.textSize,
    );

    this.slider = element("input", {
      type: "range",
      min: "1",
      max: "1",
      value: "1",
      "aria-label": TEXT.slider,
    });
    this.slider.addEventListener("input", () =>
      this.dispatch({
        type: "control",
        name: "goTo",
        value: this.slider.value,
      }),
    );
    this.jump = element("input", {
      type: "number",
      min: "1",
      value: "1",
      class: "go-to",
      "aria-keyshortcuts": "G",
    });
    this.jump.addEventListener("focus", () => this.jump.select());
    this.jump.addEventListener("change", () =>
      this.dispatch({ type: "control", name: "goTo", value: this.jump.value }),
    );
    this.position = element("p", { class: "position", "aria-hidden": "true" });
    this.statusLine = element("p", {
      class: "step-status",
      "aria-hidden": "true",
    });
    this.announcer = element("p", {
      class: "screen-reader-only",
      role: "status",
      "aria-live": "polite",
    });
    this.linkField = element("input", {
      type: "text",
      readonly: "",
      class: "link",
      "aria-label": TEXT.linkShown,
    });
    this.linkField.hidden = true;

    this.source = new SourcePane();
    this.variablesPane = new VariablesPane();
    this.trace = new TracePane({
      onGuesses: (values, test) =>
        this.dispatch({ type: "guesses", values, test }),
    });

    this.container.replaceChildren(
      element(
        "section",
        { "aria-labelledby": "step-view-title", class: "steps" },
        // The heading is the landmark's name, for a screen reader; on the screen the toolbar and
        // the page's button that closes the view say where the learner is.
        element("h2", {
          id: "step-view-title",
          class: "screen-reader-only",
          text: TEXT.title,
        }),
        toolbar,
        element(
          "div",
          { class: "scrub" },
          this.slider,
          element("label", {}, TEXT.goTo, this.jump),
          this.position,
        ),
        this.statusLine,
        this.linkField,
        this.announcer,
        element(
          "div",
          { class: "step-panes" },
          this.source.element,
          this.variablesPane.element,
          this.trace.element,
        ),
        element("p", { class: "help", text: TEXT.help }),
      ),
    );
  }

  // The keys of the view work wherever the focus is but in the console, a text box or another
  // program's field: on its controls, on the page's body (where a disabled control left it).
  key(event) {
    if (!this.state || this.container.hidden) return;
    if (
      event.ctrlKey ||
      event.altKey ||
      event.metaKey ||
      event.defaultPrevented
    )
      return;
    const target = event.target;
    if (!(target === document.body || this.container.contains(target))) return;
    if (target.matches("input[type=number], input[type=text], textarea"))
      return;
    // The slider's and the pace's own keys move them; the view's letters work there too.
    if (
      target.matches("input[type=range], select") &&
      /^(Arrow|Page|Home$|End$)/.test(event.key)
    )
      return;
    const letter = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    const name = KEYS.get(letter);
    if (name) {
      event.preventDefault();
      this.dispatch({ type: "control", name });
      return;
    }
    const others = {
      g: () => this.jump.focus({ preventScroll: true }),
      v: () => this.dispatch({ type: "control", name: "predict" }),
      h: () => this.source.toggleHeader(),
    };
    if (others[letter]) {
      event.preventDefault();
      others[letter]();
    }
  }

  // What page.mjs asks of a view: the program's module, loaded, and a run of it.
  async load(name, fetchModule) {
    const [module, table, source, header] = await Promise.all([
      fetchModule(`${name}.traced.wasm`),
      fetch(`programmi/${name}.steps.json`).then((response) => {
        if (!response.ok)
          throw new Error(`${name}.steps.json: ${response.status}`);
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

  // Runs the program in the view. write(bytes) and terminal are the page's console's, as for an
  // ordinary run; console is the console itself (its focus, its typing of a link's answers);
  // startProgram is the page's own (program.mjs), with its thread made ready beforehand.
  start(
    { module, name, table, source },
    { write, terminal, console, startProgram },
  ) {
    this.end();
    this.console = console;
    const replay = this.replay;
    this.replay = null;
    this.said = null;
    this.state = createState(name, table, {
      pace: Number(this.pace.value),
      replay,
    });
    this.source.load(name, source, this.header);
    this.trace.load(this.state);
    this.pastConsole = this.pastConsoleElement();
    const decoder = new TextDecoder();
    const view = this;
    // The page's terminal, as the program sees it: a read that must wait is a question, a read
    // answered is the answer.
    const watched = new Proxy(terminal, {
      get(target, property) {
        if (property === "read")
          return (capacity) => {
            const got = target.read(capacity);
            if (got === undefined)
              view.dispatch({ type: "question", what: "line" });
            else
              view.dispatch({
                type: "answered",
                text: new TextDecoder("latin1").decode(got),
              });
            return got;
          };
        if (property === "takeKey")
          return () => {
            const taken = target.takeKey();
            view.dispatch(
              taken
                ? { type: "answered", text: "" }
                : { type: "question", what: "key" },
            );
            return taken;
          };
        const value = target[property];
        return typeof value === "function" ? value.bind(target) : value;
      },
    });
    const runner = startProgram(module, {
      write: (bytes) => {
        // Before the console takes the buffer: posting it on moves it.
        this.dispatch({
          type: "output",
          text: decoder.decode(bytes, { stream: true }),
        });
        write(bytes);
      },
      terminal: watched,
      steps: {
        table,
        receive: (data, reply) => {
          this.reply = reply;
          this.dispatch({
            type: data.type === MESSAGE.passes ? "passes" : "step",
            record: data.record,
          });
        },
      },
    });
    const state = this.state;
    runner.finished.then(
      () => this.state === state && this.dispatch({ type: "end" }),
      () => this.state === state && this.dispatch({ type: "end" }),
    );
    const end = runner.end;
    runner.end = () => {
      if (this.state === state) this.dispatch({ type: "end" });
      end();
    };
    this.buttons.step.focus({ preventScroll: true });
    this.draw();
    return runner;
  }

  // The view is closed or another program starts: its timer and its frame are dropped.
  end() {
    clearTimeout(this.timer);
    cancelAnimationFrame(this.frame);
    this.frame = 0;
    this.reply = null;
  }

  // Closes the view for good: its keys are the page's again.
  close() {
    this.end();
    this.state = null;
    this.pastConsole?.remove();
    document.removeEventListener("keydown", this.keyListener);
  }

  pastConsoleElement() {
    const live = document.getElementById("console");
    let past = live?.parentElement.querySelector(".past-console");
    if (live && !past) {
      past = element("pre", { class: "past-console", "aria-live": "off" });
      live.after(past);
    }
    if (past) past.hidden = true;
    return past;
  }

  dispatch(event) {
    if (!this.state) return;
    const viewing = this.state.viewing;
    const effects = update(this.state, event);
    for (const effect of effects)
      if (effect.do !== "focus") this.carryOut(effect);
    if (this.state.viewing !== viewing)
      this.announcer.textContent = announcement(this.state);
    // A step is drawn at once, so that it stays on screen for the whole pace; what comes often
    // and changes little (output, a counted loop's progress) waits for the next frame.
    if (event.type === "output" || event.type === "passes") this.scheduleDraw();
    else {
      cancelAnimationFrame(this.frame);
      this.draw();
    }
    // The focus moves once the controls are drawn as they now act: the first that acts is known,
    // and the console, asked for the focus before its terminal is open, finds it where it is now.
    for (const effect of effects)
      if (effect.do === "focus") this.carryOut(effect);
  }

  carryOut(effect) {
    switch (effect.do) {
      case "go":
        this.reply?.({ type: MESSAGE.go });
        break;
      case "count":
        this.reply?.({
          type: MESSAGE.go,
          count: { loop: effect.loop, first: effect.first, last: effect.last },
        });
        break;
      case "stop":
        this.reply?.({ type: MESSAGE.stop });
        break;
      case "timer":
        clearTimeout(this.timer);
        this.timer = setTimeout(
          () => this.dispatch({ type: "tick", token: effect.token }),
          effect.ms,
        );
        break;
      case "answer":
        queueMicrotask(() =>
          this.console?.discipline.input(`${effect.text}\r`),
        );
        break;
      case "focus":
        this.focus(effect.target);
        break;
    }
  }

  // The view's one owner of the focus. The console's through its own method; the controls' only
  // when the focus was in the console or on nothing, never taken from where the learner put it.
  focus(target) {
    const active = document.activeElement;
    const nowhere = !active || active === document.body;
    if (target === "console") {
      if (nowhere || this.container.contains(active)) this.console?.focus();
      return;
    }
    if (nowhere || active.closest("#console")) this.focusControl();
  }

  // The first control that acts, Passo before the others.
  focusControl() {
    const acting = CONTROLS.map(([name]) => this.buttons[name]).find(
      (button) => !button.disabled,
    );
    (acting ?? this.source.pre).focus({ preventScroll: true });
  }

  scheduleDraw() {
    if (!this.frame) this.frame = requestAnimationFrame(() => this.draw());
  }

  draw() {
    this.frame = 0;
    const state = this.state;
    if (!state) return;
    const enabled = controls(state);
    const hadFocus = this.container.contains(document.activeElement);
    for (const [name, button] of Object.entries(this.buttons))
      button.disabled = !enabled[name];
    this.pace.value = String(state.pace);
    this.predict.checked = state.predicting;
    this.predict.disabled = !enabled.predict;
    const total = state.steps.length;
    this.slider.max = String(Math.max(total, 1));
    this.slider.value = String(state.viewing + 1);
    this.slider.disabled = !enabled.goTo;
    this.jump.max = String(Math.max(total, 1));
    if (document.activeElement !== this.jump)
      this.jump.value = String(Math.max(state.viewing + 1, 1));
    this.position.textContent = position(state);
    // The view's own line says what the page's status leaves out: a counted loop's figures.
    const said = spokenStatus(state);
    const shown = status(state);
    this.statusLine.textContent = shown === said ? "" : shown;
    if (said !== this.said) {
      this.said = said;
      this.say(said);
    }
    this.source.light(litRange(state));
    this.variablesPane.draw(variables(state));
    this.trace.draw(state);
    // A control that stopped acting, or a guess row gone, does not leave the focus on the page:
    // the first control that acts takes it.
    const active = document.activeElement;
    if (hadFocus && (!active || active === document.body || active.disabled))
      this.focusControl();
    const past = pastConsole(state);
    if (this.pastConsole) {
      this.pastConsole.hidden = past === null;
      if (past !== null) {
        this.pastConsole.textContent = `${TEXT.pastConsole(state.viewing + 1)}\n\n${past}`;
        this.pastConsole.scrollTop = this.pastConsole.scrollHeight;
      }
    }
  }

  async copyLink() {
    if (!this.state) return;
    const address = link(this.state, location.href);
    try {
      await navigator.clipboard.writeText(address);
      this.say(TEXT.linkCopied);
      this.linkField.hidden = true;
    } catch {
      // No clipboard here (a page not served over https, a browser that refuses): the link is
      // shown, selected, for the learner to copy.
      this.linkField.value = address;
      this.linkField.hidden = false;
      this.linkField.focus({ preventScroll: true });
      this.linkField.select();
    }
  }
}
export { replayOf } from "./model.mjs";
