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
import { nodeTestConfig } from "./node-test-config.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
process.env.WEB_SITE_DIR ??= resolve(root, "build/web/site");
process.env.STEPVIEW_RUNS ??= resolve(root, "build/mutation/model-runs");
process.env.STEPVIEW_SEQUENCES ??= "40";

export default nodeTestConfig({
  name: "model",
  test: "tests/stepview-model.test.mjs",
  mutate: ["stepview/model.mjs"],
  concurrency: 8,
  timeoutMS: 15_000,
});
