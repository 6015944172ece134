// What a traced program's step recorder (trace.h, its Record) holds, read from the
// program's memory: the step shown, the passes counted, and the values of the variables in scope
// there, as the program held them. The page's step view and the step oracle's Node runner read
// it so.

const QUIET_FIRST = 0;
const QUIET_SPAN = 4;
const STEP = 12;
const PASSES_COUNTED = 16;
const VALUES = 24;

// The value as the step view shows it: a number in decimal, or true/false.
function shown(kind, low, high) {
  let value = (high << 64n) | low;
  if (high >> 63n) value -= 1n << 128n;
  if (kind === "bool") return value ? "true" : "false";
  return value.toString();
}

// {step, passes, values}: values[i] is variable i's value as text, or null where it is not in
// scope. table is the program's step table (NAME.passi.json).
export function readRecord(buffer, address, table) {
  const view = new DataView(buffer);
  const step = view.getUint32(address + STEP, true);
  const values = table.variables.map(() => null);
  table.steps[step].scope.forEach((variable, slot) => {
    const low = view.getBigUint64(address + VALUES + 16 * slot, true);
    const high = view.getBigUint64(address + VALUES + 16 * slot + 8, true);
    values[variable] = shown(table.variables[variable].kind, low, high);
  });
  return {
    step,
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
