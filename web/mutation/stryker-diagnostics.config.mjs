// Stryker over the editor's compile errors in Italian (editor/diagnostics.mjs) against its Node
// test alone (tests/diagnostics.test.mjs), on clang's captured output: no browser, no build, a
// fraction of a second a mutant.
//
//   cd web && node_modules/.bin/stryker run mutation/stryker-diagnostics.config.mjs
//
// The report: build/mutation/diagnostics.html and diagnostics.json.
import { nodeTestConfig } from "./node-test-config.mjs";

export default nodeTestConfig({
  name: "diagnostics",
  test: "tests/diagnostics.test.mjs",
  mutate: ["editor/diagnostics.mjs"],
  concurrency: 4,
  timeoutMS: 10_000,
});
