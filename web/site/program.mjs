// Starts a compiled program on a thread of its own (worker.mjs), at the page's terminal: what it
// writes goes to write(bytes); its reads, the drop of typed-ahead input and the pause's key are
// answered from the line discipline. Returns {finished, stop}: finished resolves to {status} when
// the program ends by itself, to {interrupted: true} once stop() has ended it, wherever it was.
function newThread() {
  return new Worker(new URL("./worker.mjs", import.meta.url), {
    type: "module",
  });
}

// A thread started ahead of the program, so that the program does not wait for one to start.
let spare = null;
export function prepare() {
  spare ??= newThread();
}

// steps, if given, is the step view's (passi.mjs): a traced program's step table and its handler of
// the steps the program shows.
export function start(module, { write, terminal, steps }) {
  const worker = spare ?? newThread();
  spare = null;
  let stopped = false;
  let settle;
  const finished = new Promise((resolve, reject) => {
    settle = { resolve, reject };
  });
  function end(outcome) {
    worker.terminate();
    terminal.stop();
    settle.resolve(outcome);
  }

  // Resolves once attempt() returns something, trying again after each key event.
  async function whenReady(attempt) {
    for (;;) {
      const result = attempt();
      if (result !== undefined) return result;
      await terminal.nextEvent();
      if (stopped) return undefined;
    }
  }

  worker.addEventListener("message", async ({ data }) => {
    switch (data.type) {
      case "write":
        write(data.bytes);
        break;
      case "read": {
        const bytes = await whenReady(() => terminal.read(data.capacity));
        if (!stopped) worker.postMessage({ type: "input", bytes });
        break;
      }
      case "drop":
        terminal.dropTypedAhead();
        break;
      case "key": {
        terminal.beginKey();
        const taken = await whenReady(() =>
          terminal.takeKey() ? true : undefined,
        );
        if (!stopped && taken) worker.postMessage({ type: "key" });
        break;
      }
      case "step":
      case "passes":
        steps.receive(data, (answer) => worker.postMessage(answer));
        break;
      case "exit":
        end({ status: data.status });
        break;
      case "error":
        worker.terminate();
        terminal.stop();
        settle.reject(new Error(data.message));
        break;
    }
  });
  worker.addEventListener("error", (event) => {
    worker.terminate();
    terminal.stop();
    settle.reject(new Error(event.message || "the program's thread failed"));
  });

  terminal.start();
  worker.postMessage({ type: "start", module, table: steps?.table });
  return {
    finished,
    stop() {
      if (stopped) return;
      stopped = true;
      end({ interrupted: true });
    },
  };
}
