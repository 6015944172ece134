// Stryker over the step view's model (stepview/model.mjs) against its Node test alone
// (tests/stepview-model.test.mjs), which drives it with the programs' real runs: no browser, a
// few seconds a mutant. The real runs are kept in a folder between mutants (they do not depend on
// the model), and the random sequences are fewer than the test's own default.
//
//   cd web && node_modules/.bin/stryker run mutation/stryker-model.config.mjs
//
// After `cmake --workflow --preset web`. The report: build/mutation/model.html and model.json.
import { dirname, resolve } from "node:path";
import process from "node:process";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
process.env.WEB_SITE_DIR ??= resolve(root, "build/web/site");
process.env.STEPVIEW_RUNS ??= resolve(root, "build/mutation/model-runs");
process.env.STEPVIEW_SEQUENCES ??= "40";

export default {
  testRunner: "command",
  // One process, in place of node --test and its child, so that a mutant out of time goes whole.
  commandRunner: { command: "exec node tests/stepview-model.test.mjs" },
  coverageAnalysis: "off",
  mutate: ["stepview/model.mjs"],
  concurrency: Number(process.env.MUTATION_CONCURRENCY ?? 8),
  timeoutFactor: 2,
  timeoutMS: Number(process.env.MUTATION_TIMEOUT_MS ?? 15_000),
  tempDirName: "../build/stryker-tmp/model",
  cleanTempDir: true,
  reporters: ["clear-text", "progress", "json", "html"],
  jsonReporter: { fileName: "../build/mutation/model.json" },
  htmlReporter: { fileName: "../build/mutation/model.html" },
  clearTextReporter: { allowColor: false, logTests: false },
};
