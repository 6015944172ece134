// The page: the choice of program (choice.mjs), the console it runs at (console.mjs), its source
// beside it (source.mjs), and the button that starts it again. index.html has checked that the
// browser can run it before loading this.
import { createConsole } from "../terminal/console.mjs";
import { prepare, start, ProgramError } from "../runtime/program.mjs";
import { showSource } from "./source.mjs";
import {
  chosen,
  focusList,
  markCurrent,
  settleAddress,
  watchChoice,
} from "./choice.mjs";

const status = document.getElementById("status");
const restart = document.getElementById("restart");
const modules = new Map(); // each program's compiled module, by its file, once asked for
// The step view (stepview.js, loaded once asked for) while it is open: it runs the chosen program
// in place of the ordinary run. The file is named apart, so that the bundle leaves it out.
const STEP_VIEW = "./stepview.js";
const stepButton = document.getElementById("step-by-step");
let stepView = null;

function say(text) {
  status.textContent = text;
}

// The compiled program, fetched and compiled once; a failed attempt is forgotten, to be retried.
function load(name, file = `${name}.wasm`) {
  if (!modules.has(file)) {
    const url = `programmi/${file}`;
    const compiled = (async () => {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`errore ${response.status}`);
      // A server that does not send .wasm files as application/wasm is served all the same.
      if (response.headers.get("Content-Type") === "application/wasm")
        return WebAssembly.compileStreaming(response);
      return WebAssembly.compile(await response.arrayBuffer());
    })();
    modules.set(file, compiled);
    compiled.catch(() => modules.delete(file));
  }
  return modules.get(file);
}

// A program that failed may come from a broken file, mended on the host since: its next start
// fetches it again.
function forget(name) {
  for (const file of modules.keys())
    if (file.startsWith(`${name}.`)) modules.delete(file);
}

// The program is fetched while the console is set up.
const first = chosen();
if (first.name) load(first.name).catch(() => {});
prepare();

let current = null; // the program running, or the last one run
const view = createConsole(
  {
    container: document.getElementById("console"),
    announcements: document.getElementById("announcements"),
    screenReader: document.getElementById("screen-reader"),
    touchKeys: document.getElementById("touch-keys"),
  },
  { onInterrupt: () => current?.end() },
);

const AGAIN = "Premere «Ricomincia» per avviarlo di nuovo.";

// Modifica (web/editor/): editor.js, loaded once the button is pressed, makes the source an
// editor; an edited program that compiled runs in place of the exercise (`edited`, a module).
const EDITOR = "./editor.js";
const modifyButton = document.getElementById("modify");
let editor = null;

async function launch(name, edited = editor?.moduleFor(name)) {
  if (stepView) edited = null; // the step view runs the exercise's traced build
  current?.end();
  const mine = { name, end() {} };
  current = mine;
  markCurrent(name);
  restart.disabled = false;
  view.begin();
  say(`Avvio di ${name}…`);
  if (editor) void editor.show(name);
  else if (!stepView) void showSource(name);
  let module;
  try {
    module =
      edited ??
      (stepView
        ? await stepView.load(name, (file) => load(name, file))
        : await load(name));
  } catch (error) {
    if (current !== mine) return;
    view.end("error");
    say(
      `Non è stato possibile caricare il programma ${name} (programmi/${name}.wasm: ` +
        `${error.message.startsWith("errore") ? error.message : "la rete o il file non vanno"}). ` +
        "Premere «Ricomincia» per riprovare.",
    );
    return;
  }
  if (current !== mine) return;
  const startRun = stepView ? stepView.start.bind(stepView) : start;
  const running = startRun(module, {
    write: (bytes) => view.show(bytes),
    terminal: view.discipline,
    console: view,
    startProgram: start,
  });
  mine.end = running.end;
  prepare(); // for the next start
  // The step view says what it does, and keeps the keys for its controls until a question.
  if (!stepView) {
    say(`${name} è in esecuzione: scrivere nella console.`);
    view.focus();
  }
  let outcome;
  try {
    outcome = await running.finished;
  } catch (error) {
    outcome = { error };
  }
  if (current !== mine) return;
  if (outcome.interrupted) {
    view.end("interrupted");
    say(`${name} è stato interrotto con Ctrl-C. ${AGAIN}`);
  } else if (outcome.error) {
    view.end("error");
    forget(name);
    if (
      outcome.error instanceof ProgramError &&
      outcome.error.kind === "thread"
    )
      say(
        `Non è stato possibile avviare ${name}: il file worker.js non è arrivato, o il server ` +
          "non lo manda come JavaScript. Premere «Ricomincia» per riprovare.",
      );
    else if (edited) {
      // An edited program that failed as it ran: said at the terminal (Modifica).
      const text = editor.failure(outcome.error);
      view.show(new TextEncoder().encode(`\r\n${text}\r\n`));
      say(`${name} ${text.replace(/^Il programma /, "")} ${AGAIN}`);
    } else say(`${name} si è fermato per un errore inatteso. ${AGAIN}`);
    console.error(outcome.error);
  } else {
    view.end("ended");
    const failed = edited && editor.endOf(outcome.status); // Modifica
    say(`${name} ${failed || "è terminato."} ${AGAIN}`);
  }
}

function follow() {
  const { name, unknown } = chosen();
  if (name) {
    settleAddress(name);
    void launch(name);
    return;
  }
  current?.end();
  current = null;
  markCurrent(null);
  view.begin();
  view.end("none");
  restart.disabled = true;
  say(
    `«${unknown}» non è uno degli esercizi di questa pagina: sceglierne uno dall'elenco.`,
  );
  focusList();
}

watchChoice({ onChoice: follow, onAgain: (name) => void launch(name) });
restart.addEventListener("click", () => {
  if (current) void launch(current.name);
});
// The address says whether the step view is open: ?passi, kept with the program's #NAME.
function markAddress(open) {
  const url = new URL(location.href);
  url.search = open ? "?passi" : "";
  if (url.href !== location.href) history.replaceState(history.state, "", url);
}

// The page's status line stands above the view, and its texts take one to three lines on a phone:
// while the page is scrolled to the view, a change of its height would move the view under the
// toolbar, the variables out of the screen. The page is scrolled by the change, so that the view
// stays where it is (the browser's own scroll anchoring is off in the view, stepview.css).
let statusHeight = null;
new ResizeObserver(([entry]) => {
  const height = entry.borderBoxSize[0].blockSize;
  const change = statusHeight === null ? 0 : height - statusHeight;
  statusHeight = height;
  const toolbar = document.querySelector("#step-view .step-controls");
  if (!stepView || !toolbar || change === 0) return;
  if (getComputedStyle(toolbar).position !== "sticky") return;
  // Only while the status was above the screen, where the learner does not see it change.
  if (entry.target.getBoundingClientRect().bottom - change <= 1)
    window.scrollBy(0, change);
}).observe(document.getElementById("status"));

// On a screen too small for the view's one-screen layout the page scrolls, and the view's toolbar
// stays at the top of the screen (stepview.css): the page is brought to the view's heading when it
// opens, the toolbar, the lit code, the variables and the terminal under it. Only this document
// scrolls, not a page that holds it in a frame.
function scrollToStepView() {
  const toolbar = document.querySelector("#step-view .step-controls");
  const heading = document.getElementById("step-view-title");
  if (heading && toolbar && getComputedStyle(toolbar).position === "sticky") {
    window.scrollTo(0, heading.getBoundingClientRect().top + window.scrollY);
    statusHeight = document
      .getElementById("status")
      .getBoundingClientRect().height;
  }
}
// Passo per passo, and back to the ordinary run. A link's address (?passi&passo=…) is replayed by
// the view's first run.
stepButton.addEventListener("click", async () => {
  const open = !stepView;
  if (open) {
    const { StepView, replayOf } = await import(STEP_VIEW);
    stepView = new StepView(document.getElementById("step-view"), {
      say,
      replay: replayOf(location.search),
    });
  } else {
    stepView.close();
    stepView = null;
  }
  markAddress(open);
  document.body.classList.toggle("step-view-open", open);
  document.getElementById("step-view").hidden = !open;
  // The step view's terminal is 80 columns wide, as a Windows console; the page's, as wide as it is.
  view.fitColumns(open ? 80 : null);
  if (open) scrollToStepView();
  stepButton.setAttribute("aria-pressed", String(open));
  stepButton.textContent = open ? "Esecuzione normale" : "Passo per passo";
  if (current) void launch(current.name);
});
// Modifica pressed, or a link that holds an edited source (?modifica=…, web/editor/share.mjs).
async function openEditor(link = null) {
  modifyButton.disabled = true;
  const loaded = await import(EDITOR).catch(() => null);
  modifyButton.disabled = !loaded;
  if (!loaded)
    return say(
      "Modifica non è potuta partire: il file editor.js non è arrivato.",
    );
  const { Editor, sharedSource } = loaded;
  const given = link && (await sharedSource(link));
  editor = new Editor(document.getElementById("source-section"), {
    say,
    run: (name, module) => void launch(name, module),
    steps: () => Boolean(stepView),
  });
  modifyButton.hidden = true;
  await editor.show(current?.name ?? chosen().name, given);
}
modifyButton.addEventListener("click", () => void openEditor());
const linkedEdit = new URLSearchParams(location.search).has("modifica")
  ? location.href
  : null;
document.documentElement.dataset.page = "ready";
follow();
if (linkedEdit) void openEditor(linkedEdit);
// index.html?passi#NAME opens NAME in the step view.
if (new URLSearchParams(location.search).has("passi")) stepButton.click();
