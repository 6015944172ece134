// Stryker over the editor's compile errors in Italian (editor/diagnostics.mjs) against its Node
// test alone (tests/diagnostics.test.mjs), on clang's captured output: no browser, no build, a
// fraction of a second a mutant.
//
//   cd web && node_modules/.bin/stryker run mutation/stryker-diagnostics.config.mjs
//
// The report: build/mutation/diagnostics.html and diagnostics.json.
import process from "node:process";

export default {
  testRunner: "command",
  // One process, in place of node --test and its child, so that a mutant out of time goes whole.
  commandRunner: { command: "exec node tests/diagnostics.test.mjs" },
  coverageAnalysis: "off",
  mutate: ["editor/diagnostics.mjs"],
  concurrency: Number(process.env.MUTATION_CONCURRENCY ?? 4),
  timeoutFactor: 2,
  timeoutMS: Number(process.env.MUTATION_TIMEOUT_MS ?? 10_000),
  tempDirName: "../build/stryker-tmp/diagnostics",
  cleanTempDir: true,
  reporters: ["clear-text", "progress", "json", "html"],
  jsonReporter: { fileName: "../build/mutation/diagnostics.json" },
  htmlReporter: { fileName: "../build/mutation/diagnostics.html" },
  clearTextReporter: { allowColor: false, logTests: false },
};
