// The step view's part in a traced program's thread (worker.mjs starts it so): the imports by
// which the program's step recorder shows each step. A step shown is sent to the page with what
// the recorder read, and the program waits there (asyncify, as for a read) until the page says
// go on; the page may ask for the loop's passes to be counted from then on, unshown.
import { countLoop, readRecord } from "./record.mjs";
import { MESSAGE } from "../site/protocol.mjs";

// The imports for run() (runtime.mjs): `waiting` makes an import that may wait, `memory` gives
// the program's memory, `terminal` is the worker's terminal, on which the page's answer lands.
export function stepImports({ waiting, memory, terminal, table }) {
  let shown = false; // whether this step has been sent to the page
  return {
    passi: {
      step: waiting((address) => {
        if (!shown) {
          shown = true;
          terminal.go = undefined;
          postMessage({
            type: MESSAGE.step,
            record: readRecord(memory(), address, table),
          });
        }
        const go = terminal.go;
        if (go === undefined) return undefined;
        terminal.go = undefined;
        shown = false;
        if (go.count) countLoop(memory(), address, go.count);
        return 0;
      }),
      passes(address) {
        postMessage({
          type: MESSAGE.passes,
          record: readRecord(memory(), address, table),
        });
      },
    },
  };
}
