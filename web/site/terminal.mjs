// The line discipline of the page's terminal: what a console does with the keys before a program
// reads them. Typed keys echo; Backspace edits the line; Enter hands it over; Ctrl-D at the start
// of a line (or Ctrl-Z, then Enter, as at a Windows console) ends the input; Ctrl-C interrupts.
// In the one-key mode of the final pause the first key ends the wait, unechoed.

const encoder = new TextEncoder();

// Keys as xterm.js hands them over: an escape sequence (an arrow, a function key) is one key.
// eslint-disable-next-line no-control-regex -- keys are control bytes
const keyPattern = /\x1b\[[0-?]*[ -/]*[@-~]|\x1bO.|\x1b.|[\s\S]/gu;

// How a key shows on screen when echoed: control bytes as ^X, as a POSIX terminal shows them.
function echoOf(key) {
  // eslint-disable-next-line no-control-regex -- control bytes are what is shown differently
  return key.replace(/[\x00-\x1f\x7f]/g, (c) =>
    c === "\x7f" ? "^?" : "^" + String.fromCharCode(c.charCodeAt(0) + 64),
  );
}

const END_OF_INPUT = null;

export class LineDiscipline {
  // echo(text): writes to the screen. onInterrupt(): Ctrl-C outside the pause.
  constructor({ echo, onInterrupt }) {
    this.echo = echo;
    this.onInterrupt = onInterrupt;
    this.mode = "off"; // "line", "key" or "off" (no program running)
    this.editing = []; // the keys of the line being typed
    this.received = []; // whole lines (bytes), or END_OF_INPUT, not yet read
    this.key = undefined; // the key that ended the pause
    this.waiting = null; // resolves a reader's wait when something arrives
  }

  start() {
    this.mode = "line";
    this.editing = [];
    this.received = [];
    this.key = undefined;
  }

  stop() {
    this.mode = "off";
    this.wake();
  }

  // The keys of one event: a key press, or a whole paste.
  input(data) {
    if (this.mode === "off") return;
    for (const [key] of data.matchAll(keyPattern)) {
      if (this.mode === "key") {
        // One key ends the pause; whatever came with it in the same event is dropped with it.
        this.key = key;
        this.mode = "off";
        break;
      }
      if (this.mode !== "line") break;
      this.lineKey(key);
    }
    this.wake();
  }

  lineKey(key) {
    switch (key) {
      case "\r":
      case "\n":
        this.echo("\r\n");
        if (this.editing[0] === "\x1a") {
          this.received.push(END_OF_INPUT);
        } else {
          this.editing.push("\n");
          this.handOver();
        }
        this.editing = [];
        break;
      case "\x7f":
      case "\b": {
        const erased = this.editing.pop();
        if (erased !== undefined) {
          const width = echoOf(erased).length;
          this.echo(
            "\b".repeat(width) + " ".repeat(width) + "\b".repeat(width),
          );
        }
        break;
      }
      case "\x04":
        if (this.editing.length === 0) this.received.push(END_OF_INPUT);
        else this.handOver();
        this.editing = [];
        break;
      case "\x03":
        this.echo("^C");
        this.editing = [];
        this.received = [];
        this.mode = "off";
        this.onInterrupt();
        break;
      default:
        this.editing.push(key);
        this.echo(echoOf(key));
    }
  }

  handOver() {
    this.received.push(encoder.encode(this.editing.join("")));
  }

  wake() {
    const waiting = this.waiting;
    this.waiting = null;
    if (waiting) waiting();
  }

  // A promise that resolves when the next key event has been taken in, or the program stopped.
  nextEvent() {
    return new Promise((resolve) => {
      this.waiting = resolve;
    });
  }

  // What a read can take now: up to `capacity` bytes of the first line received (a read takes
  // at most one line, as from a console), an empty array at the end of the input, or undefined
  // when nothing has come yet.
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

  // Forgets what was typed and not yet read, the line being typed included; it stays on screen.
  dropTypedAhead() {
    this.editing = [];
    this.received = [];
  }

  // The one-key mode: the next key press, any key, is taken and not echoed.
  beginKey() {
    this.dropTypedAhead();
    this.key = undefined;
    this.mode = "key";
  }

  // Whether the key of the one-key mode has come; it is forgotten once asked for.
  takeKey() {
    if (this.key === undefined) return false;
    this.key = undefined;
    this.mode = "line";
    return true;
  }
}
