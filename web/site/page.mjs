// The page: the choice of exercise, the terminal (xterm.js) that the chosen program runs at, its
// source beside it, and the button that starts it again.
import { Terminal } from "./xterm/xterm.mjs";
import { FitAddon } from "./xterm/addon-fit.mjs";
import { LineDiscipline } from "./terminal.mjs";
import { prepare, start as startProgram } from "./program.mjs";

const status = document.getElementById("stato");
const choice = document.getElementById("programma");
const restart = document.getElementById("ricomincia");
const screenReader = document.getElementById("lettore");
const source = document.querySelector("#sorgente code");
const sourceName = document.getElementById("nome-sorgente");
const modules = new Map(); // each program's compiled module, by its address, once asked for
// The step view (passi.mjs) while it is open: it then runs the chosen program in place of the
// ordinary run.
const stepButton = document.getElementById("passo-per-passo");
let stepView = null;

function say(text) {
  status.textContent = text;
}

// Where the page cannot work, the script in index.html has said why and turned the controls off
// (from file:// this module is not even loaded).
if (!status.dataset.problem) start();

function start() {
  prepare();
  const asked = location.hash.slice(1);
  if ([...choice.options].some((option) => option.value === asked))
    choice.value = asked;

  const terminal = new Terminal({
    convertEol: true,
    cursorBlink: true,
    fontSize: 15,
    scrollback: 5000,
    screenReaderMode: screenReader.checked,
  });
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  terminal.open(document.getElementById("console"));
  fit.fit();
  new ResizeObserver(() => fit.fit()).observe(
    document.getElementById("console"),
  );
  // Tab leaves the terminal, so that the keyboard alone can reach the rest of the page.
  terminal.attachCustomKeyEventHandler((event) => event.key !== "Tab");
  screenReader.addEventListener("change", () => {
    terminal.options.screenReaderMode = screenReader.checked;
  });

  let current = null; // the program running, or the last one run
  let firstOutputShown = null;
  const discipline = new LineDiscipline({
    echo: (text) => terminal.write(text),
    onInterrupt: () => {
      current?.runner?.stop();
    },
  });
  terminal.onData((data) => discipline.input(data));

  async function showSource(name) {
    sourceName.textContent = `${name}/main.cpp`;
    try {
      const response = await fetch(`programmi/${name}.cpp`);
      source.textContent = response.ok ? await response.text() : "";
    } catch {
      source.textContent = "";
    }
  }

  async function launch() {
    const name = choice.value;
    current?.runner?.stop();
    const mine = { name, output: [], runner: null };
    current = mine;
    terminal.reset();
    say(`Avvio di ${name}…`);
    if (!stepView) void showSource(name);
    let module;
    try {
      module = stepView ? await stepView.load(name, compile) : await load(name);
    } catch (error) {
      if (current === mine)
        say(`Non è stato possibile caricare ${name}: ${error.message}`);
      return;
    }
    if (current !== mine) return;
    const startRun = stepView ? stepView.start.bind(stepView) : startProgram;
    mine.runner = startRun(module, {
      write: (bytes) => {
        mine.output.push(bytes);
        terminal.write(bytes, () => {
          // When the program's first output is on screen, since navigation started.
          firstOutputShown ??= performance.now();
        });
      },
      terminal: discipline,
    });
    prepare(); // for the next start
    say(`${name} è in esecuzione: scrivere nella console.`);
    terminal.focus();
    let outcome;
    try {
      outcome = await mine.runner.finished;
    } catch (error) {
      outcome = { error };
    }
    if (current !== mine) return;
    if (outcome.interrupted)
      say(
        `${name} è stato interrotto con Ctrl-C. Premere «Ricomincia» per avviarlo di nuovo.`,
      );
    else if (outcome.error)
      say(`${name} si è fermato per un errore: ${outcome.error.message}`);
    else
      say(`${name} è terminato. Premere «Ricomincia» per avviarlo di nuovo.`);
    mine.ended = true;
  }

  choice.addEventListener("change", () => {
    history.replaceState(null, "", `#${choice.value}`);
    void launch();
  });
  restart.addEventListener("click", () => void launch());
  // Passo per passo, and back to the ordinary run.
  stepButton.addEventListener("click", async () => {
    const open = !stepView;
    if (open) {
      const { StepView } = await import("./passi.mjs");
      const container = document.getElementById("vista-passi");
      stepView = new StepView(container, { say });
    } else stepView = null;
    document.body.classList.toggle("passi-aperto", open);
    document.getElementById("vista-passi").hidden = !open;
    stepButton.setAttribute("aria-pressed", String(open));
    stepButton.textContent = open ? "Esecuzione normale" : "Passo per passo";
    void launch();
  });

  // What the tests read: the program's own output, byte for byte, and whether it has ended.
  globalThis.esercizi = {
    output: () =>
      new TextDecoder().decode(concat(current ? current.output : [])),
    firstOutputShown: () => firstOutputShown,
    running: () => Boolean(current && current.runner && !current.ended),
    // Once the terminal has drawn what it was given.
    screen: async () => {
      await new Promise((resolve) => terminal.write("", resolve));
      const buffer = terminal.buffer.active;
      const lines = [];
      for (let i = 0; i < buffer.length; i++)
        lines.push(buffer.getLine(i).translateToString(true));
      return lines.join("\n").replace(/\n+$/, "");
    },
  };
  // index.html?passi#NAME opens NAME in the step view.
  if (new URLSearchParams(location.search).has("passi")) stepButton.click();
  else void launch();
}

function load(name) {
  return compile(`programmi/${name}.wasm`);
}

function compile(url) {
  if (!modules.has(url)) {
    const compiled = WebAssembly.compileStreaming(fetch(url)).catch(
      async () => {
        // A server that does not send .wasm files as application/wasm.
        const response = await fetch(url);
        if (!response.ok) throw new Error(`${url}: ${response.status}`);
        return WebAssembly.compile(await response.arrayBuffer());
      },
    );
    modules.set(url, compiled);
    compiled.catch(() => modules.delete(url));
  }
  return modules.get(url);
}

function concat(chunks) {
  const all = new Uint8Array(
    chunks.reduce((total, chunk) => total + chunk.length, 0),
  );
  let at = 0;
  for (const chunk of chunks) {
    all.set(chunk, at);
    at += chunk.length;
  }
  return all;
}
