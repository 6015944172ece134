// Stryker over the page's own modules against the browser tests (./run starts it). Stryker's
// command runner starts test-mutant.mjs once for each mutant, in a sandbox copy of web/; it
// knows no coverage, so every mutant runs the browser tests, ten copies at once.
import { sandboxAndReports } from "./node-test-config.mjs";

const site = [
  "page/page.mjs",
  "page/choice.mjs",
  "page/source.mjs",
  "terminal/console.mjs",
  "terminal/terminal.mjs",
  "runtime/program.mjs",
  "runtime/protocol.mjs",
  "runtime/worker.mjs",
  "runtime/runtime.mjs",
];

// The step view's modules, run against its own browser tests (MUTATE=stepview, with
// MUTATION_TESTS naming them: mutation/run does so). Its model has Node tests of its own, under
// mutation/stryker-model.config.mjs.
const stepView = [
  "view",
  "trace-pane",
  "source-pane",
  "variables-pane",
  "scroll",
  "highlight",
  "strings",
  "text-size",
  "thread",
  "record",
];

// MUTATION_REPORT names the report, for runs over parts of the page side by side.
const report = process.env.MUTATION_REPORT ?? "mutation";

export default {
  testRunner: "command",
  commandRunner: { command: "node mutation/test-mutant.mjs" },
  coverageAnalysis: "off",
  mutate:
    process.env.MUTATE === "stepview"
      ? stepView.map((name) => `stepview/${name}.mjs`)
      : process.env.MUTATE
        ? process.env.MUTATE.split(",")
        : site,
  concurrency: Number(process.env.MUTATION_CONCURRENCY ?? 9),
  timeoutFactor: 2,
  // A mutant's limit is twice the first run's time and this. Under load the whole set can take
  // several times its first run, and a fault whose tests merely ran slowly would count as caught:
  // MUTATION_TIMEOUT_MS raises it.
  timeoutMS: Number(process.env.MUTATION_TIMEOUT_MS ?? 30_000),
  ...sandboxAndReports(report),
};
