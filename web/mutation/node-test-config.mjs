// Stryker's configuration for a module tested by one Node test file alone: the test run as one
// process a mutant (in place of node --test and its child, so that a mutant out of time goes
// whole), its reports under build/mutation/NAME.html and NAME.json; and that sandbox and reports
// part, which the page's configuration shares.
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
    ...sandboxAndReports(name),
  };
}

// Where a run named `name` keeps its sandbox and writes its reports; every configuration's.
export function sandboxAndReports(name) {
  return {
    tempDirName: `../build/stryker-tmp/${name}`,
    cleanTempDir: true,
    reporters: ["clear-text", "progress", "json", "html"],
    jsonReporter: { fileName: `../build/mutation/${name}.json` },
    htmlReporter: { fileName: `../build/mutation/${name}.html` },
    clearTextReporter: { allowColor: false, logTests: false },
  };
}
