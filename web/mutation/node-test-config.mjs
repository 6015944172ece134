// Stryker's configuration for a module tested by one Node test file alone: the test run as one
// process a mutant (in place of node --test and its child, so that a mutant out of time goes
// whole), its reports under build/mutation/NAME.html and NAME.json.
import process from "node:process";

export function nodeTestConfig({ name, test, mutate, concurrency, timeoutMS }) {
  return {
    testRunner: "command",
    commandRunner: { command: `exec node ${test}` },
    coverageAnalysis: "off",
    mutate,
    concurrency: Number(process.env.MUTATION_CONCURRENCY ?? concurrency),
    timeoutFactor: 2,
    timeoutMS: Number(process.env.MUTATION_TIMEOUT_MS ?? timeoutMS),
    tempDirName: `../build/stryker-tmp/${name}`,
    cleanTempDir: true,
    reporters: ["clear-text", "progress", "json", "html"],
    jsonReporter: { fileName: `../build/mutation/${name}.json` },
    htmlReporter: { fileName: `../build/mutation/${name}.html` },
    clearTextReporter: { allowColor: false, logTests: false },
  };
}
