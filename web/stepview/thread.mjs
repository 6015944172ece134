// The step view's part in a traced program's thread (worker.mjs starts it so): the imports by
// which the program's step recorder shows each step and reports a counted loop's passes, and the
// page's messages to it (protocol.mjs: go, stop). A step shown is sent to the page with what the
// recorder read, and the program waits there (asyncify, as for a read) until the page says go on;
// the page may ask for a loop's passes to be counted from then on, unshown. While they are, the
// program reports to this thread every so many passes, tuned here so that a report comes about
// every REPORT_MS; at a report the thread sends the page the passes so far now and then, and
// gives the thread back to its event loop (a macrotask) now and then, so that a stop is heard.
import {
  countLoop,
  counting,
  readRecord,
  reportEvery,
  setReportEvery,
  stopCounting,
} from "./record.mjs";
import { MESSAGE } from "../runtime/protocol.mjs";

// How often the recorder reports while a loop is counted, the thread yields, and the page hears.
const REPORT_MS = 2;
const YIELD_MS = 10;
const PASSES_MS = 50;
const MOST_REPORT_EVERY = 1 << 30;

// A macrotask: a message on a channel of the thread's own, which, unlike a timer, no browser
// delays when one follows another; the page's messages queued before it are handled first.
function macrotask() {
  const channel = new MessageChannel();
  return new Promise((resolve) => {
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// The imports for run() (runtime.mjs): `waiting` makes an import that may wait, `memory` gives
// the program's memory, `terminal` is the worker's terminal, on which the page's go lands;
// `table` is the program's step table. Sets terminal.stepMessage, which the worker hands the
// step view's messages to.
export function stepImports({ waiting, memory, terminal, table }) {
  let shown = false; // whether this step has been sent to the page
  let go; // the page's last go, not yet taken
  let record = null; // the record's address while a loop is counted
  let stop = false; // whether the page asked to stop the counting
  let yielded = false; // whether this report has given the thread back
  let lastReport = 0;
  let lastYield = 0;
  let lastPasses = 0;
  terminal.stepMessage = (message) => {
    if (message.type === MESSAGE.go) go = message;
    else if (message.type === MESSAGE.stop && record !== null) stop = true;
  };

  // At a report: the passes between two reports tuned to REPORT_MS.
  function tune(address, now) {
    const every = reportEvery(memory(), address);
    const took = now - lastReport;
    if (took < REPORT_MS / 2 && every < MOST_REPORT_EVERY)
      setReportEvery(memory(), address, every * 2);
    else if (took > REPORT_MS * 2 && every > 1)
      setReportEvery(memory(), address, every >>> 1);
    lastReport = now;
  }

  return {
    trace: {
      step: waiting((address) => {
        if (!shown) {
          shown = true;
          record = null;
          stop = false;
          go = undefined;
          postMessage({
            type: MESSAGE.step,
            record: readRecord(memory(), address, table),
          });
        }
        if (go === undefined) return undefined;
        const { count } = go;
        go = undefined;
        shown = false;
        if (count) {
          countLoop(memory(), address, table, count);
          record = address;
          lastReport = lastYield = lastPasses = performance.now();
        }
        return 0;
      }),
      passes: waiting(
        (address) => {
          if (yielded) yielded = false;
          else {
            const now = performance.now();
            tune(address, now);
            if (now - lastPasses >= PASSES_MS) {
              lastPasses = now;
              postMessage({
                type: MESSAGE.passes,
                record: readRecord(memory(), address, table),
              });
            }
            if (!stop && now - lastYield >= YIELD_MS) {
              lastYield = now;
              yielded = true;
              return undefined;
            }
          }
          // The recorder then shows the loop's next test.
          if (stop && counting(memory(), address))
            stopCounting(memory(), address);
          return 0;
        },
        () => macrotask(),
      ),
    },
  };
}
