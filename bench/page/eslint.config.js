// The web benchmarks linted as the page's scripts are (web/eslint.config.js, whose packages are
// web/node_modules'): Node scripts with functions that run in the page.
import globals from "../../web/node_modules/globals/index.js";
import config from "../../web/eslint.config.js";

export default [
  ...config,
  {
    files: ["*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
