// The page's scripts, the Node runner and the browser tests: plain ES modules.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["node_modules/"] },
  js.configs.recommended,
  {
    files: [
      "page/**/*.mjs",
      "terminal/**/*.mjs",
      "runtime/**/*.mjs",
      "stepview/**/*.mjs",
      "editor/**/*.mjs",
    ],
    languageOptions: { globals: globals.browser },
  },
  {
    files: [
      "runtime/worker.mjs",
      "stepview/thread.mjs",
      "editor/compiler-worker.mjs",
    ],
    languageOptions: { globals: globals.worker },
  },
  // The build tools, run by Node: the step view's, the page's compiler's.
  {
    files: [
      "*.mjs",
      "*.js",
      "stepview/instrument-build.mjs",
      "stepview/run-traced.mjs",
      "editor/build-toolchain.mjs",
      "mutation/*.mjs",
    ],
    languageOptions: { globals: globals.node },
  },
  // The browser tests and the step view's benchmark: Node, and functions that run in the page.
  {
    files: ["tests/**/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
