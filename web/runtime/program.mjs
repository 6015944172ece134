// Starts a compiled program on a thread of its own (worker.js), at the page's terminal: what it
// writes goes to write(bytes); its reads, the discard of typed-ahead input and the pause's key are
// answered from the terminal (the terminal interface of protocol.mjs). Returns {finished, end}:
// finished resolves to {status} when the program ends by itself and to {interrupted: true} once
// end() has ended its thread, wherever it was; it rejects with a ProgramError when the thread
// could not be started or the program failed.
import { MESSAGE } from "./protocol.mjs";

export class ProgramError extends Error {
  // kind: "thread" (worker.js did not load) or "program" (the program failed while running).
  constructor(kind, detail) {
    super(detail);
    this.kind = kind;
  }
}

const WORKER_FILE = "worker.js";

function newThread() {
  const worker = new Worker(new URL(WORKER_FILE, import.meta.url), {
    type: "module",
  });
  // A thread whose script did not load says so with an error event before any message.
  worker.failed = false;
  worker.addEventListener("error", () => (worker.failed = true), {
    once: true,
  });
  return worker;
}

// A thread started ahead of the program, so that the program does not wait for one to start.
let spare = null;
export function prepare() {
  if (spare?.failed) spare.terminate();
  if (!spare || spare.failed) spare = newThread();
}

// steps, if given, is the step view's (web/stepview/view.mjs): a traced program's step table and
// its handler of the steps the program shows.
export function start(module, { write, terminal, steps }) {
  prepare();
  const worker = spare;
  spare = null;
  let over = false;
  let settle;
  const finished = new Promise((resolve, reject) => {
    settle = { resolve, reject };
  });
  function finish(outcome, error) {
    if (over) return;
    over = true;
    worker.terminate();
    if (error) settle.reject(error);
    else settle.resolve(outcome);
  }
  let heard = false; // whether the thread has said anything, which a thread that did not load never does

  // Resolves once attempt() returns something, trying again after each key event.
  async function whenReady(attempt) {
    for (;;) {
      const result = attempt();
      if (result !== undefined || over) return result;
      await terminal.nextEvent();
    }
  }

  worker.addEventListener("message", async ({ data }) => {
    heard = true;
    switch (data.type) {
      case MESSAGE.write:
        write(data.bytes);
        break;
      case MESSAGE.read: {
        const bytes = await whenReady(() => terminal.read(data.capacity));
        if (!over) worker.postMessage({ type: MESSAGE.input, bytes });
        break;
      }
      case MESSAGE.discard:
        terminal.discardTypedAhead();
        break;
      case MESSAGE.waitKey: {
        const taken = await whenReady(() =>
          terminal.takeKey() ? true : undefined,
        );
        if (!over && taken) worker.postMessage({ type: MESSAGE.key });
        break;
      }
      case MESSAGE.step:
      case MESSAGE.passes:
        steps.receive(data, (answer) => worker.postMessage(answer));
        break;
      case MESSAGE.exit:
        finish({ status: data.status });
        break;
      case MESSAGE.error:
        finish(null, new ProgramError("program", data.message));
        break;
    }
  });
  const failed = (event) =>
    finish(
      null,
      new ProgramError(heard ? "program" : "thread", event?.message || ""),
    );
  if (worker.failed) queueMicrotask(failed);
  else worker.addEventListener("error", failed);

  worker.postMessage({ type: MESSAGE.start, module, table: steps?.table });
  return {
    finished,
    end() {
      finish({ interrupted: true });
    },
  };
}
