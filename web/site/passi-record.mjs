// What a traced program's step recorder (web/passi/trace.h, its Record) holds, read from the
// program's memory: the step shown, the passes counted, and each variable's value as the program
// holds it. The page's step view and the step oracle's Node runner read it so.

const QUIET_FIRST = 0;
const QUIET_SPAN = 4;
const STEP = 12;
const PASSES_COUNTED = 16;
const VALUES = 24;
const MOST_VARIABLES = 32;
const DECLARED = VALUES + MOST_VARIABLES * 16;

// The value as the step view shows it: a number in decimal, or true/false.
function shown(kind, low, high) {
  let value = (high << 64n) | low;
  if (high >> 63n) value -= 1n << 128n;
  if (kind === "bool") return value ? "true" : "false";
  return value.toString();
}

// {step, passes, values}: values[i] is variable i's value as text, or null before its
// declaration has run.
export function readRecord(buffer, address, variables) {
  const view = new DataView(buffer);
  const values = variables.map(({ kind }, i) => {
    if (!view.getUint8(address + DECLARED + i)) return null;
    const low = view.getBigUint64(address + VALUES + 16 * i, true);
    const high = view.getBigUint64(address + VALUES + 16 * i + 8, true);
    return shown(kind, low, high);
  });
  return {
    step: view.getUint32(address + STEP, true),
    passes: view.getBigUint64(address + PASSES_COUNTED, true),
    values,
  };
}

// Makes the steps of a loop (first to last) go by unshown, their passes counted, until a step
// outside them is reached.
export function countLoop(buffer, address, { first, last }) {
  const view = new DataView(buffer);
  view.setUint32(address + QUIET_FIRST, first, true);
  view.setUint32(address + QUIET_SPAN, last - first, true);
}
