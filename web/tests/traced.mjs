// The traced program of the step view run under Node (web/stepview/run-traced.mjs) on an input: the
// steps it shows, one object a step ({step, line, values}), as the oracle and the browser test of
// the step view both compare them.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import process from "node:process";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

// The lines of a file that holds one JSON value a line.
export function jsonLines(file) {
  return readFileSync(file, "utf8")
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line));
}

// Most steps a run may write: a fault that shows steps without end stops there.
const MOST_STEPS = 200_000;

// The traced program run on an input, with run-traced.mjs's options (a count, its reports and
// stops): {steps, output}, output as the program wrote it (latin1).
export const tracedRun = (site, program, input, deadline, options = []) =>
  tracedFileRun(join(site, "programmi", program), input, deadline, options);

// The same for the traced program PROGRAM.traced.wasm beside its table PROGRAM.steps.json.
export function tracedFileRun(program, input, deadline, options = []) {
  const folder = mkdtempSync(join(tmpdir(), "stepview-steps-"));
  try {
    const file = join(folder, "steps");
    const result = spawnSync(
      process.execPath,
      [
        "--no-warnings",
        join(here, "../stepview/run-traced.mjs"),
        `${program}.traced.wasm`,
        `${program}.steps.json`,
        file,
        `--most-steps=${MOST_STEPS}`,
        ...options,
      ],
      { input, timeout: deadline },
    );
    assert.equal(result.status, 0, result.stderr.toString());
    return { steps: jsonLines(file), output: result.stdout.toString("latin1") };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

export function tracedSteps(site, program, input, deadline) {
  return tracedRun(site, program, input, deadline).steps;
}
