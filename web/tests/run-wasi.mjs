// Runs one of the programs built for WebAssembly under Node's WASI, on this process's standard
// input and output: node --no-warnings web/tests/run-wasi.mjs PROGRAM.wasm [ARGUMENTS...]. The tests
// start the .wasm programs through it, as they start the Windows ones through Wine.
import { readFile } from "node:fs/promises";
import { readSync } from "node:fs";
import process from "node:process";
import { WASI } from "node:wasi";

const [file, ...args] = process.argv.slice(2);
if (!file) {
  process.stderr.write(
    "usage: node --no-warnings run-wasi.mjs PROGRAM.wasm [ARGUMENTS...]\n",
  );
  process.exit(2);
}

const wasi = new WASI({
  version: "preview1",
  args: [file, ...args],
  env: {},
  returnOnExit: true,
});

// The terminal's two operations. From pipes the programs never ask for them; at a terminal the
// pause takes its one key here, in raw mode, so that it is not echoed. Node cannot drop what a
// terminal holds: typed-ahead keys stay.
const terminal = {
  drop_typed_ahead() {},
  read_key() {
    const raw = process.stdin.isTTY;
    if (raw) process.stdin.setRawMode(true);
    try {
      readSync(0, Buffer.alloc(1));
    } catch {
      // The end of the input, or an error: the pause is over either way.
    }
    if (raw) process.stdin.setRawMode(false);
  },
};

const module = await WebAssembly.compile(await readFile(file));
const instance = await WebAssembly.instantiate(module, {
  wasi_snapshot_preview1: wasi.wasiImport,
  terminal,
});
process.exitCode = wasi.start(instance);
