// A program's own thread: it runs there (runtime.mjs), so that the page takes keys, echoes them
// and can stop the program while it computes. Its terminal is the page's, reached by messages:
// each read, the drop of typed-ahead input and the pause's key are asked of the page, which
// answers the read and the key when they have come.
import { run } from "./runtime.mjs";

// The terminal of runtime.mjs, as seen from here.
class PageTerminal {
  constructor() {
    this.mode = "line";
    this.input = undefined; // the page's answer to the read asked for
    this.readAsked = false;
    this.keyTaken = false;
    this.wake = null;
  }
  start() {}
  stop() {}
  read(capacity) {
    if (this.input !== undefined) {
      const input = this.input;
      this.input = undefined;
      this.readAsked = false;
      return input;
    }
    if (!this.readAsked) postMessage({ type: "read", capacity });
    this.readAsked = true;
    return undefined;
  }
  dropTypedAhead() {
    postMessage({ type: "drop" });
  }
  beginKey() {
    this.mode = "key";
    postMessage({ type: "key" });
  }
  takeKey() {
    if (!this.keyTaken) return false;
    this.keyTaken = false;
    this.mode = "line";
    return true;
  }
  nextEvent() {
    return new Promise((resolve) => {
      this.wake = resolve;
    });
  }
  answer(message) {
    if (message.type === "input") this.input = message.bytes;
    else if (message.type === "key") this.keyTaken = true;
    else if (message.type === "go") this.go = message; // the step view's (passi-worker.mjs)
    const wake = this.wake;
    this.wake = null;
    if (wake) wake();
  }
}

const terminal = new PageTerminal();
addEventListener("message", async ({ data }) => {
  if (data.type !== "start") {
    terminal.answer(data);
    return;
  }
  try {
    const write = (bytes) =>
      postMessage({ type: "write", bytes }, [bytes.buffer]);
    // A traced program: the step view's imports.
    const { stepImports } = data.table
      ? await import("./passi-worker.mjs")
      : {};
    const moreImports =
      stepImports &&
      ((given) => stepImports({ ...given, terminal, table: data.table }));
    const { status } = await run(data.module, { write, terminal, moreImports })
      .finished;
    postMessage({ type: "exit", status });
  } catch (error) {
    postMessage({ type: "error", message: String(error && error.message) });
  }
});
