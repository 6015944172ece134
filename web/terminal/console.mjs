// The console of the page: xterm.js's terminal with the line discipline (terminal.mjs) in front of
// it, kept whole through resizes; copy and paste as at the terminals learners know; what the
// program writes announced to screen readers; the keys a touch screen's keyboard lacks.
import { Terminal } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import { LineDiscipline } from "./terminal.mjs";

const SCREEN_READER_SETTING = "esercizi-lettore-di-schermo";
const ANNOUNCED_SIZE = 2000; // characters of output announced at once, the latest
const OPEN_AT_LATEST = 100; // ms after the console is made, for a program that writes nothing yet
const FONT_SIZE = 15; // px, the ordinary page's
const SMALLEST_FONT = 4; // px, the least that fitColumns goes down to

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
// forget(): what has not been announced yet belongs to a program that is gone.
function announcer(region) {
  let pending = "";
  let timer = 0;
  return {
    announce(text) {
      pending = (pending + text).slice(-ANNOUNCED_SIZE);
      clearTimeout(timer);
      timer = setTimeout(() => {
        region.textContent = pending.trim();
        pending = "";
      }, 150);
    },
    forget() {
      clearTimeout(timer);
      pending = "";
    },
  };
}

// elements: {container, announcements, screenReader, touchKeys}. onInterrupt(): Ctrl-C.
//
// The terminal is put on the page once the first program's first output has been taken in, so
// that its first frame already shows the prompt: put there at once, it would be drawn empty, its
// setting up would hold back the program's start, and the prompt would wait for a frame more. Until
// then the console is its black box; a program that writes nothing yet, or none, has its terminal
// after OPEN_AT_LATEST.
export function createConsole(elements, { onInterrupt }) {
  const { container, announcements, screenReader, touchKeys } = elements;
  screenReader.checked = remembered();
  const terminal = new Terminal({
    convertEol: true,
    cursorBlink: true,
    fontSize: FONT_SIZE,
    scrollback: 5000,
    screenReaderMode: screenReader.checked,
  });
  const fit = new FitAddon();
  terminal.loadAddon(fit);

  const discipline = new LineDiscipline({
    write: (text) => terminal.write(text),
    columns: () => terminal.cols,
    onInterrupt,
  });
  terminal.onData((data) => discipline.input(data));

  // The columns that fitColumns holds the terminal to, or null: as many as the font gives.
  let fixedColumns = null;

  // The largest font, to a quarter of a pixel, at which `columns` columns fit the console's width.
  // The columns a font gives go as its inverse: from the most it can be, down until they fit.
  function fitFont(columns) {
    const size = fit.proposeDimensions();
    if (!size?.cols) return;
    const font = terminal.options.fontSize;
    let wanted = Math.floor(((font * (size.cols + 1)) / columns) * 4) / 4;
    for (; wanted > SMALLEST_FONT; wanted -= 0.25) {
      terminal.options.fontSize = wanted;
      if (fit.proposeDimensions().cols >= columns) break;
    }
    // The terminal's font and its size, for what is shown over it in its place (the step view's earlier
    // screens), which sits in the console's section.
    const section = container.parentElement.style;
    section.setProperty(
      "--console-font-size",
      `${terminal.options.fontSize}px`,
    );
    section.setProperty("--console-font-family", terminal.options.fontFamily);
  }

  // The size that fills the console; none while the console has no room to measure.
  function consoleSize() {
    if (fixedColumns) fitFont(fixedColumns);
    const size = fit.proposeDimensions();
    if (!(size?.cols > 0 && size.rows > 0)) return null;
    return fixedColumns ? { cols: fixedColumns, rows: size.rows } : size;
  }

  // A new width: the line the cursor is on is erased at the old width and drawn at the new one.
  let resizing = false;
  function resize() {
    if (resizing) return; // consoleSize() may change the font: not while a resize is drawn
    const size = consoleSize();
    if (!size) return;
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

  let opened = false;
  // The focus asked for before the terminal was opened: where the focus was then. The terminal
  // takes it at its opening only if it is still there; what took it since (the step view's
  // buttons, the learner's click) keeps it.
  let focusAskedAt = null;
  function open() {
    if (opened) return;
    opened = true;
    clearTimeout(openAtLatest);
    terminal.open(container);
    // Made at xterm.js's 80 columns, the terminal takes the console's size. A line the page owns
    // that fits one row at both widths stays as it is: nothing to draw again, no frame to wait for.
    const size = consoleSize();
    if (size && discipline.fitsOneRow(Math.min(size.cols, terminal.cols))) {
      terminal.resize(size.cols, size.rows);
      // xterm.js puts its input field (where a screen reader finds the console, and where an IME
      // composes) at the cursor when a write moves the cursor, and none has since it was opened:
      // a step aside and back, in two writes, tells it.
      const [aside, back] =
        terminal.buffer.active.cursorX > 0
          ? ["\x1b[D", "\x1b[C"]
          : ["\x1b[C", "\x1b[D"];
      terminal.write(aside);
      terminal.write(back);
    } else resize();
    new ResizeObserver(resize).observe(container);
    if (focusAskedAt && document.activeElement === focusAskedAt)
      terminal.focus();
  }
  const openAtLatest = setTimeout(open, OPEN_AT_LATEST);
  // Once what was written before has been taken in.
  const openAfterOutput = () => {
    if (!opened) terminal.write("", open);
  };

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

  const liveRegion = announcer(announcements);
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
      if (!screenReader.checked) liveRegion.announce(text);
      openAfterOutput();
    },
    // A program starts at a clear screen.
    begin() {
      liveRegion.forget();
      terminal.reset();
      terminal.write("\x1b[?25h"); // the cursor, which an ended program hid
      discipline.clear();
      terminal.options.cursorBlink = true;
      container.dataset.state = "running";
      discipline.start();
    },
    // The program has ended, or could not start: no live cursor, no keys taken.
    end(state) {
      discipline.stop();
      terminal.options.cursorBlink = false;
      terminal.write("\x1b[?25l");
      container.dataset.state = state;
      openAfterOutput();
    },
    focus() {
      if (opened) terminal.focus();
      else focusAskedAt = document.activeElement;
    },
    // The step view's terminal: `columns` wide whatever the console's width (80, as a Windows
    // console), its font fitted to the width; null, the ordinary page's font and as many columns
    // as it gives. Called when the view opens and closes, once its layout is on the page; the
    // console's resizes keep it after.
    fitColumns(columns) {
      fixedColumns = columns;
      if (!columns) {
        terminal.options.fontSize = FONT_SIZE;
        for (const property of ["--console-font-size", "--console-font-family"])
          container.parentElement.style.removeProperty(property);
      }
      if (opened) resize();
    },
  };
}
