// The layout of a traced program's step recorder's Record (trace.h), stated here once, and what
// it holds read from and written to the program's memory: the step shown, the passes counted, the
// values of the variables in scope there, and the page's request to count a loop's passes. The
// build writes trace.h's record-layout.h from RECORD (record-header.mjs), against which trace.h
// checks its struct; the program's thread and the Node runner read and write the record by it.

// As many values as the record has room for, so as many variables as a traced main may have.
export const MOST_VALUES = 32;

// Each field: its byte offset, its size in bytes, and who writes it. Values are MOST_VALUES
// 128-bit two's complement numbers, low word first, in the order of the step's scope.
export const RECORD = Object.freeze({
  // The steps quiet_first to quiet_first + quiet_span go by unshown (the counted loop's); the
  // thread sets them at a count, the recorder clears them when the counting ends.
  quiet_first: { offset: 0, size: 4 },
  quiet_span: { offset: 4, size: 4 },
  // The counted loop's test step, 0 when none; set as the quiet steps, cleared by the recorder at
  // the end of the counting, or by the thread to stop it.
  count_test: { offset: 8, size: 4 },
  // 1 to count by the loop's untraced copy where it has one, 0 to count by the traced loop.
  use_copy: { offset: 12, size: 4 },
  // Passes of the counted loop between two reports to the thread (trace.passes); the thread
  // tunes it to the time a report takes to come.
  report_every: { offset: 16, size: 4 },
  // The step shown or reported (the recorder writes it).
  step: { offset: 20, size: 4 },
  // The counted loops' tests that went by unshown since the program started.
  passes: { offset: 24, size: 8 },
  values: { offset: 32, size: 16 * MOST_VALUES },
});

const u32 = (view, address, field) =>
  view.getUint32(address + RECORD[field].offset, true);

// A character as C++ writes it in quotes, as gdb shows it: an escape for the unprintable.
const ESCAPES = new Map([
  [0x07, "\\a"],
  [0x08, "\\b"],
  [0x09, "\\t"],
  [0x0a, "\\n"],
  [0x0b, "\\v"],
  [0x0c, "\\f"],
  [0x0d, "\\r"],
  [0x27, "\\'"],
  [0x5c, "\\\\"],
]);
function quoted(code) {
  const byte = code & 0xff;
  if (ESCAPES.has(byte)) return ESCAPES.get(byte);
  if (byte < 0x20 || byte >= 0x7f)
    return `\\${byte.toString(8).padStart(3, "0")}`;
  return String.fromCharCode(byte);
}

// A floating-point number in the fewest digits that read back as it (as JavaScript writes a
// double; a float's in at most 9), inf and nan as C++ writes them.
function decimal(value, single) {
  if (Number.isNaN(value)) return "nan";
  if (!Number.isFinite(value)) return value < 0 ? "-inf" : "inf";
  if (Object.is(value, -0)) return "-0";
  if (single)
    for (let digits = 1; digits <= 9; digits++) {
      const text = String(Number(value.toPrecision(digits)));
      if (Math.fround(Number(text)) === value) return text;
    }
  return String(value);
}

// The value as the step view shows it: a number in decimal, true/false, a character as its code
// and itself in quotes (65 'A').
function shown(kind, low, high) {
  let value = (high << 64n) | low;
  if (high >> 63n) value -= 1n << 128n;
  switch (kind) {
    case "bool":
      return value ? "true" : "false";
    case "char":
      return `${value} '${quoted(Number(value))}'`;
    case "f32":
    case "f64": {
      const double = new DataView(new BigUint64Array([low]).buffer).getFloat64(
        0,
        true,
      );
      return decimal(double, kind === "f32");
    }
    default:
      return value.toString();
  }
}

// {step, passes, values}: values[i] is variable i's value as text, or null where it is not in
// scope. table is the program's step table (step-table.mjs).
export function readRecord(buffer, address, table) {
  const view = new DataView(buffer);
  const step = u32(view, address, "step");
  const values = table.variables.map(() => null);
  const at = address + RECORD.values.offset;
  table.steps[step].scope.forEach((variable, slot) => {
    const low = view.getBigUint64(at + 16 * slot, true);
    const high = view.getBigUint64(at + 16 * slot + 8, true);
    values[variable] = shown(table.variables[variable].kind, low, high);
  });
  return {
    step,
    passes: view.getBigUint64(address + RECORD.passes.offset, true),
    values,
  };
}

// Passes between the first two reports of a counting; the thread tunes it from there.
export const FIRST_REPORT_EVERY = 1 << 6;

// Makes the steps of loop `loop` (the table's loops[loop], its steps first to last) go by
// unshown from its next test on, its passes counted; by its untraced copy where it has one,
// unless useCopy is false. The counting ends at its test that fails or is stopped (shown), or
// at a step outside it.
export function countLoop(
  buffer,
  address,
  table,
  { loop, first, last },
  useCopy = true,
) {
  const view = new DataView(buffer);
  const set = (field, value) =>
    view.setUint32(address + RECORD[field].offset, value, true);
  set("quiet_first", first);
  set("quiet_span", last - first);
  set("count_test", table.loops[loop].test);
  set("use_copy", useCopy ? 1 : 0);
  set("report_every", FIRST_REPORT_EVERY);
}

// Whether a loop is being counted, as the recorder leaves the record.
export const counting = (buffer, address) =>
  u32(new DataView(buffer), address, "count_test") !== 0;

// Ends the counting at the next report: the recorder then shows the loop's next test.
export function stopCounting(buffer, address) {
  new DataView(buffer).setUint32(address + RECORD.count_test.offset, 0, true);
}

// Sets the passes between two reports.
export function setReportEvery(buffer, address, passes) {
  new DataView(buffer).setUint32(
    address + RECORD.report_every.offset,
    passes,
    true,
  );
}

export const reportEvery = (buffer, address) =>
  u32(new DataView(buffer), address, "report_every");
