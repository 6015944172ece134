// The console of the page: xterm.js's terminal with the line discipline (terminal.mjs) in front of
// it, kept whole through resizes; copy and paste as at the terminals learners know; what the
// program writes announced to screen readers; the keys a touch screen's keyboard lacks.
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import { LineDiscipline } from "./terminal.mjs";

const SCREEN_READER_SETTING = "esercizi-lettore-di-schermo";
const ANNOUNCED_SIZE = 2000; // characters of output announced at once, the latest

Terminal.strings.promptLabel =
  "Console del programma: scrivere qui la risposta e premere Invio";
Terminal.strings.tooMuchOutput =
  "Troppo testo da leggere: andare alla console per leggerlo";

function remembered() {
  try {
    return localStorage.getItem(SCREEN_READER_SETTING) === "sì";
  } catch {
    return false;
  }
}
function remember(on) {
  try {
    localStorage.setItem(SCREEN_READER_SETTING, on ? "sì" : "no");
  } catch {
    // A browser that keeps nothing: the switch is forgotten on reload.
  }
}

// Output announced a moment after it has come, in one piece: a prompt, a result, the pause.
function announcer(region) {
  let pending = "";
  let timer = 0;
  return (text) => {
    pending = (pending + text).slice(-ANNOUNCED_SIZE);
    clearTimeout(timer);
    timer = setTimeout(() => {
      region.textContent = pending.trim();
      pending = "";
    }, 150);
  };
}

// elements: {container, announcements, screenReader, touchKeys}. onInterrupt(): Ctrl-C.
export function createConsole(elements, { onInterrupt }) {
  const { container, announcements, screenReader, touchKeys } = elements;
  screenReader.checked = remembered();
  const terminal = new Terminal({
    convertEol: true,
    cursorBlink: true,
    fontSize: 15,
    scrollback: 5000,
    screenReaderMode: screenReader.checked,
  });
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  terminal.open(container);
  fit.fit();

  const discipline = new LineDiscipline({
    write: (text) => terminal.write(text),
    columns: () => terminal.cols,
    onInterrupt,
  });
  terminal.onData((data) => discipline.input(data));

  // A new width: the line the cursor is on is erased at the old width and drawn at the new one.
  let resizing = false;
  function resize() {
    const size = fit.proposeDimensions();
    if (resizing || !size || !(size.cols > 0 && size.rows > 0)) return;
    if (size.cols === terminal.cols && size.rows === terminal.rows) return;
    resizing = true;
    discipline.beforeResize();
    terminal.write("", () => {
      terminal.resize(size.cols, size.rows);
      discipline.afterResize();
      resizing = false;
      resize(); // one more change while this one was drawn
    });
  }
  new ResizeObserver(resize).observe(container);

  terminal.attachCustomKeyEventHandler((event) => {
    // Tab leaves the terminal, so that the keyboard alone can reach the rest of the page.
    if (event.key === "Tab") return false;
    const control = event.ctrlKey && !event.altKey && !event.metaKey;
    const letter = event.key.toLowerCase();
    // Ctrl-C (or Ctrl-Shift-C) with text selected copies it: the browser's copy, which xterm.js
    // answers with the selection. Ctrl-V and Ctrl-Shift-V: the browser's paste, which xterm.js
    // hands over as typed keys.
    if (control && letter === "c" && terminal.hasSelection()) return false;
    if (control && letter === "v") return false;
    return true;
  });

  const announce = announcer(announcements);
  screenReader.addEventListener("change", () => {
    terminal.options.screenReaderMode = screenReader.checked;
    remember(screenReader.checked);
  });

  // The keys a touch screen's keyboard lacks, as the keys they stand for.
  for (const button of touchKeys.querySelectorAll("button[data-key]")) {
    // The terminal keeps the focus, and with it the touch screen's keyboard.
    button.addEventListener("pointerdown", (event) => event.preventDefault());
    button.addEventListener("click", () => {
      discipline.input(button.dataset.key);
      terminal.focus();
    });
  }

  const decoder = new TextDecoder();
  return {
    discipline,
    // The program's output.
    show(bytes) {
      const text = decoder.decode(bytes, { stream: true });
      discipline.output(text);
      if (!screenReader.checked) announce(text);
    },
    // A program starts at a clear screen.
    begin() {
      terminal.reset();
      terminal.write("\x1b[?25h"); // the cursor, which an ended program hid
      discipline.clear();
      terminal.options.cursorBlink = true;
      container.dataset.stato = "in-esecuzione";
      discipline.start();
    },
    // The program has ended, or could not start: no live cursor, no keys taken.
    end(state) {
      discipline.stop();
      terminal.options.cursorBlink = false;
      terminal.write("\x1b[?25l");
      container.dataset.stato = state;
    },
    focus: () => terminal.focus(),
  };
}
