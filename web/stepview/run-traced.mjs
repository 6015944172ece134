// Runs a traced program (NAME.traced.wasm) under Node's WASI on this process's standard input and
// output, and writes each step it shows to the file given, one JSON line a step: its number, line,
// the values of the variables in scope there, as the program held them, the passes counted so
// far, and `counts` where the loop's passes are counted from there. With --count=copy or --count=quiet, each loop's passes are counted, unshown, once it has
// shown SHOWN_BEFORE_COUNT tests since the program entered it, as the page's view asks: by the
// loop's untraced copy, or
// by the traced loop; --report-every=N sets the passes between the recorder's reports, and
// --stop-at=R stops each counting at its R-th report, as the page's Pausa does; --most-steps=N
// ends the run with an error at its N-th step shown.
// node --no-warnings run-traced.mjs NAME.traced.wasm NAME.steps.json STEPS-FILE [OPTIONS]
import { readFileSync, writeSync, openSync, closeSync } from "node:fs";
import process from "node:process";
import { parseArgs } from "node:util";
import { WASI } from "node:wasi";
import {
  countLoop,
  readRecord,
  setReportEvery,
  stopCounting,
} from "./record.mjs";
import { loopOf, readTable } from "./step-table.mjs";

const SHOWN_BEFORE_COUNT = 3;

const { values: options, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    count: { type: "string" },
    "report-every": { type: "string" },
    "stop-at": { type: "string" },
    "most-steps": { type: "string" },
  },
});
const [file, tableFile, stepsFile] = positionals;
if (![undefined, "copy", "quiet"].includes(options.count))
  throw new Error("--count=copy or --count=quiet");
const table = readTable(readFileSync(tableFile, "utf8"));
const steps = openSync(stepsFile, "w");
const wasi = new WASI({
  version: "preview1",
  args: [file],
  env: {},
  returnOnExit: true,
});
let instance;
const memory = () => instance.exports.memory.buffer;
let testsInLoop = 0; // tests shown of the loop of the last step shown, since it was entered
let lastLoop = null;
let reports = 0; // of the counting going on
let shown = 0;

function step(address) {
  if (++shown === Number(options["most-steps"]))
    throw new Error(`${shown} steps shown: no more`);
  const { step, values, passes } = readRecord(memory(), address, table);
  const place = table.steps[step];
  const inScope = Object.fromEntries(
    place.scope.map((i) => [table.variables[i].name, values[i]]),
  );
  const counts = options.count !== undefined && countsHere(place);
  writeSync(
    steps,
    JSON.stringify({
      step,
      line: place.begin.line,
      values: inScope,
      passes: Number(passes),
      ...(counts && { counts: true }),
    }) + "\n",
  );
  if (!counts) return;
  const loop = loopOf(table, step);
  countLoop(
    memory(),
    address,
    table,
    { loop: place.loop, first: loop.first, last: loop.last },
    options.count === "copy",
  );
  if (options["report-every"])
    setReportEvery(memory(), address, Number(options["report-every"]));
  reports = 0;
  testsInLoop = 0;
}

// Whether the loop's passes are to be counted from this step: its test, shown enough times.
function countsHere(place) {
  if (place.loop !== lastLoop) testsInLoop = 0;
  lastLoop = place.loop;
  if (place.kind !== "test") return false;
  testsInLoop++;
  return testsInLoop >= SHOWN_BEFORE_COUNT;
}

function passes(address) {
  reports++;
  if (options["stop-at"] && reports === Number(options["stop-at"]))
    stopCounting(memory(), address);
}

instance = new WebAssembly.Instance(
  new WebAssembly.Module(readFileSync(file)),
  {
    wasi_snapshot_preview1: wasi.wasiImport,
    // From pipes the programs never wait for a key nor drop typed-ahead input.
    terminal: { drop_typed_ahead() {}, read_key() {} },
    trace: { step, passes },
  },
);
process.exitCode = wasi.start(instance);
closeSync(steps);
