// Stryker's command for one mutant (or, with none active, its dry run): the page's modules as
// Stryker left them in this sandbox bundled by esbuild as the build does, into a private copy of
// the built site, and the browser tests run against that copy. The first failing test ends the
// run: one failure is enough to call a mutant caught.
//
// The page has no process.env, where Stryker names the active mutant
// (__STRYKER_ACTIVE_MUTANT__), so a first line in each bundle hands it to the instrumented code,
// which reads globalThis.__stryker__.activeMutant, in the page and in a program's thread alike.
//
// node mutation/test-mutant.mjs, from web/ or a Stryker sandbox of it, with WEB_SITE_DIR (the
// built site) and NATIVE_PROGRAMS_DIR set as for the browser tests. Arguments go to node --test
// (--test-name-pattern=..., to try a fault planted by hand against a few tests).
import { spawn } from "node:child_process";
import {
  appendFileSync,
  cpSync,
  existsSync,
  mkdtempSync,
  rmSync,
  symlinkSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import process from "node:process";
import { fileURLToPath } from "node:url";
import { bundle } from "../bundle.mjs";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");
const built = process.env.WEB_SITE_DIR;
if (!built || !process.env.NATIVE_PROGRAMS_DIR)
  throw new Error("WEB_SITE_DIR and NATIVE_PROGRAMS_DIR must be set");

// The browser tests each mutant runs: the page's, or those that MUTATION_TESTS names (a
// comma-separated list of files in web/, the step view's tests for its modules).
const TESTS = (process.env.MUTATION_TESTS ?? "tests/browser.test.mjs").split(
  ",",
);

const site = mkdtempSync(join(tmpdir(), "mutant-site-"));
let status;
let firstFailure = ""; // the TAP line of the first test that failed, for the log
try {
  // Modifica's compiler (editor/toolchain/, about 100 MB), which no bundle holds, is linked, not
  // copied for each mutant.
  const toolchain = join(built, "editor/toolchain");
  cpSync(built, site, {
    recursive: true,
    filter: (source) => source !== toolchain,
  });
  if (existsSync(toolchain))
    symlinkSync(toolchain, join(site, "editor/toolchain"));
  const mutant = process.env.__STRYKER_ACTIVE_MUTANT__;
  const banner = `globalThis.__stryker__={activeMutant:${JSON.stringify(mutant)}};`;
  // The site's bundles as the build makes them (bundle.mjs), the banner first in each.
  const bundled = bundle(
    site,
    mutant === undefined ? [] : [`--banner:js=${banner}`],
  );
  if (bundled !== 0) throw new Error("esbuild failed");
  const started = Date.now();
  status = await browserTests(site);
  // MUTATION_LOG, if set, gets a line for each mutant as its run ends, to be read during a run,
  // with the test that caught it: a test that has nothing to do with the fault may have failed
  // for a reason of its own (a deadline missed on a loaded machine).
  if (process.env.MUTATION_LOG && mutant !== undefined)
    appendFileSync(
      process.env.MUTATION_LOG,
      `${mutant} ${status ? "caught" : "survived"} ${Math.round((Date.now() - started) / 1000)} s${firstFailure ? ` by: ${firstFailure}` : ""}\n`,
    );
} finally {
  rmSync(site, { recursive: true, force: true });
}
process.exit(status);

// The browser tests in a process group of their own, which goes whole (chromium and the static
// servers with it) at the first failure or at the end.
function browserTests(site) {
  return new Promise((resolve) => {
    const tests = spawn(
      process.execPath,
      ["--test", "--test-reporter=tap", ...process.argv.slice(2), ...TESTS],
      {
        cwd: web,
        env: { ...process.env, WEB_SITE_DIR: site, SCREENSHOT: "" },
        stdio: ["ignore", "pipe", "inherit"],
        detached: true,
      },
    );
    // Stryker, stopped, or ending a mutant that ran out of time, ends this process: the tests go too.
    for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"])
      process.on(signal, () => {
        try {
          process.kill(-tests.pid, "SIGKILL");
        } finally {
          rmSync(site, { recursive: true, force: true });
          process.exit(1);
        }
      });
    let failed = false;
    let pending = "";
    tests.stdout.on("data", (data) => {
      process.stdout.write(data);
      pending += data;
      const lines = pending.split("\n");
      pending = lines.pop();
      const notOk = lines.find((line) => /^\s*not ok /.test(line));
      if (notOk && !firstFailure) firstFailure = notOk.trim();
      if (!failed && notOk) {
        failed = true;
        process.kill(-tests.pid, "SIGKILL");
      }
    });
    tests.on("exit", (code) => {
      try {
        process.kill(-tests.pid, "SIGKILL");
      } catch {
        // the group has gone already
      }
      resolve(failed || code !== 0 ? 1 : 0);
    });
  });
}
