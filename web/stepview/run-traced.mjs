// Runs a traced program (NAME.passi.wasm) under Node's WASI on this process's standard input and
// output, and writes each step it shows to the file given, one JSON line a step: its number, line
// and the values of the variables in scope there, as the program held them.
// node --no-warnings run-traced.mjs NAME.passi.wasm NAME.passi.json STEPS-FILE
import { readFileSync, writeSync, openSync, closeSync } from "node:fs";
import process from "node:process";
import { WASI } from "node:wasi";
import { readRecord } from "./record.mjs";

const [file, tableFile, stepsFile] = process.argv.slice(2);
const table = JSON.parse(readFileSync(tableFile, "utf8"));
const steps = openSync(stepsFile, "w");
const wasi = new WASI({
  version: "preview1",
  args: [file],
  env: {},
  returnOnExit: true,
});
let instance;
function record(address) {
  const { step, values } = readRecord(
    instance.exports.memory.buffer,
    address,
    table,
  );
  const place = table.steps[step];
  const inScope = Object.fromEntries(
    place.scope.map((i) => [table.variables[i].name, values[i]]),
  );
  writeSync(
    steps,
    JSON.stringify({ step, line: place.begin.line, values: inScope }) + "\n",
  );
}
instance = new WebAssembly.Instance(
  new WebAssembly.Module(readFileSync(file)),
  {
    wasi_snapshot_preview1: wasi.wasiImport,
    // From pipes the programs never wait for a key nor drop typed-ahead input.
    terminal: { drop_typed_ahead() {}, read_key() {} },
    passi: { step: record, passes() {} },
  },
);
process.exitCode = wasi.start(instance);
closeSync(steps);
