// The line discipline of the page's terminal: what a console does with the keys before a program
// reads them, and the one line of the screen that it owns. Keys are edited as at a Windows
// console's line (Left, Right, Home, End, Delete, Backspace anywhere, Escape clears, Up and Down
// recall the lines typed in this run); Enter hands the line over as shown; Ctrl-D at the start of
// a line (or Ctrl-Z, then Enter) ends the input; Ctrl-C interrupts. In the one-key mode of the
// final pause the first key ends the wait, unechoed. It implements the terminal interface of
// protocol.mjs.
//
// The owned line is the screen's last line: what stands on it before the line being typed (the
// question, "the tail") and the line itself. The terminal does not re-wrap the line its cursor is
// on when its width changes, so the discipline erases the owned line before a resize and draws it
// again after (beforeResize, afterResize), taking the keys and output that come in between after
// it; it likewise keeps the line being typed after output that comes while it is typed.

const encoder = new TextEncoder();

// Keys as xterm.js hands them over: an escape sequence (an arrow, a function key) is one key.
// eslint-disable-next-line no-control-regex -- keys are control bytes
const keyPattern = /\x1b\[[0-?]*[ -/]*[@-~]|\x1bO.|\x1b[^[O]|\x1b|[\s\S]/gu;
// The start of an escape sequence that the next event completes.
// eslint-disable-next-line no-control-regex -- keys are control bytes
const unfinished = /\x1b(\[[0-?]*[ -/]*|O)?$/u;

// The escape sequences that edit the line; every other one is ignored.
const EDITING_KEYS = new Map([
  ["\x1b[D", "left"],
  ["\x1bOD", "left"],
  ["\x1b[C", "right"],
  ["\x1bOC", "right"],
  ["\x1b[H", "home"],
  ["\x1bOH", "home"],
  ["\x1b[1~", "home"],
  ["\x1b[7~", "home"],
  ["\x1b[F", "end"],
  ["\x1bOF", "end"],
  ["\x1b[4~", "end"],
  ["\x1b[8~", "end"],
  ["\x1b[3~", "delete"],
  ["\x1b[A", "up"],
  ["\x1bOA", "up"],
  ["\x1b[B", "down"],
  ["\x1bOB", "down"],
  ["\x1b", "escape"],
]);

// How a key shows on screen: control bytes as ^X, as a console shows them.
function shown(key) {
  // eslint-disable-next-line no-control-regex -- control bytes are what is shown differently
  return key.replace(/[\x00-\x1f\x7f]/g, (c) =>
    c === "\x7f" ? "^?" : "^" + String.fromCharCode(c.charCodeAt(0) + 64),
  );
}
const cells = (text) => [...text].length;

const END_OF_INPUT = null;
const HISTORY_SIZE = 100; // lines recalled by Up and Down
const TAIL_SIZE = 4096; // characters of the tail kept for drawing it again

export class LineDiscipline {
  // write(text): writes to the screen. columns(): the screen's width now. onInterrupt(): Ctrl-C
  // outside the pause.
  constructor({ write, columns, onInterrupt }) {
    this.screen = write;
    this.columns = columns;
    this.onInterrupt = onInterrupt;
    this.mode = "off"; // "line", "key" or "off" (no program running)
    this.tail = ""; // the owned line's text before the line being typed
    this.line = []; // the keys of the line being typed
    this.cursor = 0; // where in the line the next key goes
    this.at = 0; // the screen's cursor, in cells from the owned line's start
    this.wrapPending = false; // the cursor past the last column, as after writing it
    this.held = ""; // the start of an escape sequence, which the next event completes
    this.quiet = false; // during a resize: the screen is drawn again after it
    this.deferred = []; // the keys and output that came during a resize, taken after it
    this.out = []; // what this event writes
    this.history = [];
    this.recalled = 0; // the line of the history that Up and Down stand at
    this.received = []; // whole lines (bytes), or END_OF_INPUT, not yet read
    this.key = undefined; // the key that ended the pause
    this.waiting = null; // resolves a reader's wait when something arrives
  }

  // A program starts: nothing typed, nothing recalled.
  start() {
    this.mode = "line";
    this.line = [];
    this.cursor = 0;
    this.held = "";
    this.deferred = [];
    this.history = [];
    this.recalled = 0;
    this.received = [];
    this.key = undefined;
  }

  stop() {
    this.mode = "off";
    this.wake();
  }

  // The screen was cleared.
  clear() {
    this.tail = "";
    this.line = [];
    this.cursor = 0;
    this.at = 0;
    this.wrapPending = false;
  }

  // --- The screen

  flush() {
    const text = this.out.join("");
    this.out = [];
    if (text && !this.quiet) this.screen(text);
  }

  // Writes text that the cursor goes past, at the cursor.
  put(text) {
    if (!text) return;
    this.out.push(text);
    this.at += cells(text);
    this.wrapPending = this.at % this.columns() === 0;
  }

  // Moves the cursor to the cell `target` of the owned line, at or before its end.
  moveTo(target) {
    const columns = this.columns();
    const end = this.tailCells() + this.lineCells(this.line.length);
    if (target === end && target > 0 && target % columns === 0) {
      // Past the last column: the cell after the owned line, on a row that may not exist yet, is
      // reached by writing the owned line's last character again.
      if (this.at === target && this.wrapPending) return;
      this.moveTo(target - 1);
      this.put(this.lastCharacter());
      return;
    }
    if (target === this.at && !this.wrapPending) return;
    const fromRow = this.wrapPending
      ? this.at / columns - 1
      : Math.floor(this.at / columns);
    const toRow = Math.floor(target / columns);
    if (fromRow > toRow) this.out.push(`\x1b[${fromRow - toRow}A`);
    if (toRow > fromRow) this.out.push(`\x1b[${toRow - fromRow}B`);
    this.out.push("\r");
    if (target % columns) this.out.push(`\x1b[${target % columns}C`);
    this.at = target;
    this.wrapPending = false;
  }

  lastCharacter() {
    const text = this.line.length
      ? shown(this.line[this.line.length - 1])
      : this.tail;
    return [...text].pop() ?? "";
  }

  tailCells() {
    return cells(this.tail);
  }
  // The cells of the line's first `count` keys.
  lineCells(count) {
    let total = 0;
    for (let i = 0; i < count; i++) total += cells(shown(this.line[i]));
    return total;
  }
  cursorCell() {
    return this.tailCells() + this.lineCells(this.cursor);
  }

  // Draws the line again from its key `from` on, and puts the cursor back.
  redrawFrom(from) {
    this.moveTo(this.tailCells() + this.lineCells(from));
    this.out.push("\x1b[J");
    this.put(this.line.slice(from).map(shown).join(""));
    this.moveTo(this.cursorCell());
  }

  // The cursor to the end of the line, before what goes after it.
  toEnd() {
    this.cursor = this.line.length;
    this.moveTo(this.cursorCell());
  }

  // What stands after the line's end is the tail now: the text is written, the line forgotten.
  settle(text) {
    const newline = text.lastIndexOf("\n");
    this.tail = newline < 0 ? this.tail + text : text.slice(newline + 1);
    if (this.tail.length > TAIL_SIZE) this.tail = this.tail.slice(-TAIL_SIZE);
  }

  // The program's output, as text: it goes before the line being typed, which follows it.
  output(text) {
    if (this.keptForResize(() => this.output(text))) return;
    if (this.line.length === 0) {
      this.out.push(text);
      this.settle(text);
      this.placeAfterTail();
    } else {
      this.moveTo(this.tailCells());
      this.out.push("\x1b[J", text);
      this.settle(text);
      this.placeAfterTail();
      this.put(this.line.map(shown).join(""));
      this.moveTo(this.cursorCell());
    }
    this.flush();
  }

  placeAfterTail() {
    this.at = this.tailCells();
    this.wrapPending = this.at > 0 && this.at % this.columns() === 0;
  }

  // Whether the owned line fits one row `columns` wide with the cursor after it: a width change
  // that keeps at least that many columns moves nothing on it.
  fitsOneRow(columns) {
    return this.tailCells() + this.lineCells(this.line.length) < columns;
  }

  // During a resize, `event` (a key, output, a discard) is kept, to be taken after it in order;
  // whether it was.
  keptForResize(event) {
    if (this.quiet) this.deferred.push(event);
    return this.quiet;
  }

  // Before the screen's width changes: the owned line is erased, at the width it was drawn at.
  beforeResize() {
    this.moveTo(0);
    this.out.push("\x1b[J");
    this.flush();
    this.quiet = true;
  }

  // Once the width has changed: the owned line drawn again, the cursor where it was.
  afterResize() {
    this.quiet = false;
    this.at = 0;
    this.wrapPending = false;
    this.put(this.tail + this.line.map(shown).join(""));
    this.moveTo(this.cursorCell());
    this.flush();
    // What came meanwhile, in order; then a reader of the pause's key tries again.
    for (const event of this.deferred.splice(0)) event();
    this.wake();
  }

  // Writes text after the line, which then belongs to the tail (an echo such as ^C).
  echoAfterLine(text) {
    this.toEnd();
    this.put(text);
    this.settle(this.line.map(shown).join("") + text);
    this.line = [];
    this.cursor = 0;
    this.placeAfterTail();
  }

  // --- The keys

  // The keys of one event: a key press, or a whole paste.
  input(data) {
    if (this.mode === "off") return;
    if (this.keptForResize(() => this.input(data))) return;
    data = this.held + data;
    this.held = "";
    const rest = unfinished.exec(data);
    if (rest && data !== "\x1b") {
      this.held = rest[0];
      data = data.slice(0, rest.index);
    }
    for (const [key] of data.matchAll(keyPattern)) {
      if (this.mode === "key") {
        // One key ends the pause; whatever came with it in the same event is dropped with it.
        this.key = key;
        this.mode = "off";
        this.held = "";
        break;
      }
      if (this.mode !== "line") break;
      this.lineKey(key);
    }
    this.flush();
    this.wake();
  }

  lineKey(key) {
    if (key.startsWith("\x1b")) {
      this.edit(EDITING_KEYS.get(key));
      return;
    }
    switch (key) {
      case "\r":
      case "\n":
        this.enter();
        break;
      case "\x7f":
      case "\b":
        if (this.cursor > 0) {
          this.line.splice(--this.cursor, 1);
          this.redrawFrom(this.cursor);
        }
        break;
      case "\x04":
        if (this.line.length === 0) this.received.push(END_OF_INPUT);
        else this.handOver(this.line.join(""));
        this.echoAfterLine("");
        break;
      case "\x03":
        this.echoAfterLine("^C");
        this.received = [];
        this.mode = "off";
        this.onInterrupt();
        break;
      default:
        if (this.cursor === this.line.length) {
          this.line.push(key);
          this.cursor++;
          this.put(shown(key));
        } else {
          this.line.splice(this.cursor++, 0, key);
          this.redrawFrom(this.cursor - 1);
        }
    }
  }

  enter() {
    const typed = this.line.join("");
    if (this.line[0] === "\x1a") this.received.push(END_OF_INPUT);
    else this.handOver(typed + "\n");
    if (typed && typed !== this.history[this.history.length - 1]) {
      this.history.push(typed);
      if (this.history.length > HISTORY_SIZE) this.history.shift();
    }
    this.recalled = this.history.length;
    this.echoAfterLine("\r\n");
  }

  edit(action) {
    switch (action) {
      case "left":
        if (this.cursor > 0) this.cursor--;
        break;
      case "right":
        if (this.cursor < this.line.length) this.cursor++;
        break;
      case "home":
        this.cursor = 0;
        break;
      case "end":
        this.cursor = this.line.length;
        break;
      case "delete":
        if (this.cursor < this.line.length) {
          this.line.splice(this.cursor, 1);
          this.redrawFrom(this.cursor);
        }
        return;
      case "escape":
        this.replaceLine([]);
        return;
      case "up":
        if (this.recalled > 0)
          this.replaceLine([...this.history[--this.recalled]]);
        return;
      case "down":
        if (this.recalled < this.history.length) {
          this.recalled++;
          this.replaceLine([...(this.history[this.recalled] ?? "")]);
        }
        return;
      default:
        return; // another escape sequence: it enters nothing
    }
    this.moveTo(this.cursorCell());
  }

  replaceLine(keys) {
    this.line = keys;
    this.cursor = keys.length;
    this.redrawFrom(0);
  }

  handOver(text) {
    this.received.push(encoder.encode(text));
  }

  wake() {
    const waiting = this.waiting;
    this.waiting = null;
    if (waiting) waiting();
  }

  // --- The terminal interface (protocol.mjs)

  nextEvent() {
    return new Promise((resolve) => {
      this.waiting = resolve;
    });
  }

  // A read takes at most one line, as from a console.
  read(capacity) {
    if (this.received.length === 0) return undefined;
    const line = this.received[0];
    if (line === END_OF_INPUT) {
      this.received.shift();
      return new Uint8Array(0);
    }
    if (line.length <= capacity) {
      this.received.shift();
      return line;
    }
    this.received[0] = line.subarray(capacity);
    return line.subarray(0, capacity);
  }

  // The line being typed is forgotten too; it stays on screen.
  discardTypedAhead() {
    if (this.keptForResize(() => this.discardTypedAhead())) return;
    this.echoAfterLine("");
    this.flush();
    this.held = "";
    this.received = [];
  }

  takeKey() {
    if (this.key !== undefined) {
      this.key = undefined;
      this.mode = "line";
      return true;
    }
    if (this.quiet) return false; // the one-key mode starts after the resize's keys
    if (this.mode !== "key") {
      this.discardTypedAhead();
      this.mode = "key";
    }
    return false;
  }
}
