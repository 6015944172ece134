// The build's side of the instrumenter (instrument.mjs): asks clang for its syntax tree of a main
// and writes the traced copy and the step table, or says what the step view cannot follow:
// node instrument-build.mjs CLANG MAIN.cpp OUT.cpp OUT.json [CLANG FLAGS...].
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { basename, dirname } from "node:path";
import process from "node:process";
import { instrument } from "./instrument.mjs";
import { writeTable } from "./step-table.mjs";

// clang's JSON dump of the declarations of `source` whose name holds "main", with the build's
// flags: spawnSync's result, its stdout the dump (for instrument or mainOf).
export function dumpMain(clang, source, flags, options = {}) {
  return spawnSync(
    clang,
    [
      ...flags,
      "-Xclang",
      "-ast-dump=json",
      "-Xclang",
      "-ast-dump-filter=main",
      "-fsyntax-only",
      source,
    ],
    { encoding: "utf8", maxBuffer: 1 << 30, ...options },
  );
}

// The main in file `source` instrumented, as instrument() returns it, or null where clang did
// not take the file (its messages on standard error then).
export function instrumentFile(clang, source, flags, options = {}) {
  const dump = dumpMain(clang, source, flags, options);
  if (dump.status !== 0) {
    process.stderr.write(dump.stderr ?? "");
    return null;
  }
  return instrument(readFileSync(source), dump.stdout, {
    program: basename(dirname(source)),
    file: source,
  });
}

if (process.argv[1] && basename(process.argv[1]) === "instrument-build.mjs") {
  const [clang, source, copyFile, tableFile, ...flags] = process.argv.slice(2);
  const traced = instrumentFile(clang, source, flags);
  if (!traced) process.exit(1);
  if (traced.error) {
    const { line, column, message } = traced.error;
    process.stderr.write(`${source}:${line}:${column}: ${message}\n`);
    process.exit(1);
  }
  writeFileSync(copyFile, traced.copy);
  writeFileSync(tableFile, writeTable(traced.table));
}
