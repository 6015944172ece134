// A program's own thread: it runs there (runtime.mjs), so that the page takes keys, echoes them
// and can end the program, by ending this thread, while it computes. Its terminal is the page's,
// reached by messages (protocol.mjs).
import { run } from "./runtime.mjs";
import { MESSAGE } from "./protocol.mjs";

// The terminal interface of protocol.mjs over messages: each read and the pause's key are asked
// of the page once, and its answer is kept until taken.
class PageTerminal {
  constructor() {
    this.input = undefined; // the page's answer to the read asked for
    this.readAsked = false;
    this.keyAsked = false;
    this.keyTaken = false;
    this.wake = null;
  }
  read(capacity) {
    if (this.input !== undefined) {
      const input = this.input;
      this.input = undefined;
      this.readAsked = false;
      return input;
    }
    if (!this.readAsked) postMessage({ type: MESSAGE.read, capacity });
    this.readAsked = true;
    return undefined;
  }
  discardTypedAhead() {
    postMessage({ type: MESSAGE.discard });
  }
  takeKey() {
    if (this.keyTaken) {
      this.keyTaken = this.keyAsked = false;
      return true;
    }
    if (!this.keyAsked) postMessage({ type: MESSAGE.waitKey });
    this.keyAsked = true;
    return false;
  }
  nextEvent() {
    return new Promise((resolve) => {
      this.wake = resolve;
    });
  }
  answer(message) {
    if (message.type === MESSAGE.input) this.input = message.bytes;
    else if (message.type === MESSAGE.key) this.keyTaken = true;
    else this.stepMessage?.(message); // the step view's go and stop (web/stepview/thread.mjs)
    const wake = this.wake;
    this.wake = null;
    if (wake) wake();
  }
}

const terminal = new PageTerminal();
addEventListener("message", async ({ data }) => {
  if (data.type !== MESSAGE.start) {
    terminal.answer(data);
    return;
  }
  try {
    const write = (bytes) =>
      postMessage({ type: MESSAGE.write, bytes }, [bytes.buffer]);
    // A traced program: the step view's imports.
    const { stepImports } = data.table
      ? await import("../stepview/thread.mjs")
      : {};
    const moreImports =
      stepImports &&
      ((given) => stepImports({ ...given, terminal, table: data.table }));
    const status = await run(data.module, { write, terminal, moreImports });
    postMessage({ type: MESSAGE.exit, status });
  } catch (error) {
    postMessage({ type: MESSAGE.error, message: String(error?.message) });
  }
});
