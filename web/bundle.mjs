// The site's bundles, each from its entry point, stated here once: esbuild (pinned in
// package-lock.json) bundles and minifies each into OUTDIR under the entry's name (page.js,
// worker.js, style.css, stepview.js, editor.js with editor.css, editor/compiler.js), names that
// every static host serves as JavaScript and CSS.
// node bundle.mjs OUTDIR [ESBUILD-OPTIONS...], from any folder: web/CMakeLists.txt runs it, and
// mutation/test-mutant.mjs with the active mutant's banner.
import { spawnSync } from "node:child_process";
import { dirname, join } from "node:path";
import process from "node:process";
import { fileURLToPath } from "node:url";

const web = dirname(fileURLToPath(import.meta.url));

export const ENTRIES = {
  page: "page/page.mjs", // the page, with xterm.js
  worker: "runtime/worker.mjs", // a program's thread, with the step view's part of it
  style: "page/style.css", // the page's styles, with xterm.js's and the step view's
  stepview: "stepview/view.mjs", // the step view, loaded when it is opened
  editor: "editor/editor.mjs", // Modifica's editor and its styles, loaded when it is pressed
  "editor/compiler": "editor/compiler-worker.mjs", // Modifica's compiler's thread
};

// Bundles every entry into outdir; resolves to esbuild's exit status.
export function bundle(outdir, options = []) {
  return spawnSync(
    join(web, "node_modules/.bin/esbuild"),
    [
      ...Object.entries(ENTRIES).map(([name, entry]) => `${name}=${entry}`),
      "--bundle",
      "--minify",
      "--format=esm",
      "--target=es2020",
      "--log-level=warning",
      `--outdir=${outdir}`,
      ...options,
    ],
    { cwd: web, stdio: "inherit" },
  ).status;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [outdir, ...options] = process.argv.slice(2);
  if (!outdir) {
    console.error("usage: node bundle.mjs OUTDIR [ESBUILD-OPTIONS...]");
    process.exit(2);
  }
  process.exit(bundle(outdir, options) ?? 1);
}
