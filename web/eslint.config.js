// The page's scripts, the Node runner and the browser tests: plain ES modules.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["node_modules/"] },
  js.configs.recommended,
  {
    files: ["site/**/*.mjs", "stepview/**/*.mjs", "editor/**/*.mjs"],
    languageOptions: { globals: globals.browser },
  },
  {
    files: [
      "site/worker.mjs",
      "stepview/thread.mjs",
      "editor/compiler-worker.mjs",
    ],
    languageOptions: { globals: globals.worker },
  },
  // The step view's build tools, run by Node.
  {
    files: [
      "*.mjs",
      "*.js",
      "stepview/instrument.mjs",
      "stepview/run-traced.mjs",
      "editor/build-toolchain.mjs",
      "mutation/*.mjs",
    ],
    languageOptions: { globals: globals.node },
  },
  // The browser tests and the step view's benchmark: Node, and functions that run in the page.
  {
    files: ["tests/**/*.mjs", "stepview/bench.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
