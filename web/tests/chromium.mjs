// How the browser tests and the benchmark start Debian's chromium: headless, quiet, and with
// nothing fetched from the network. A downloaded browser is never used.
import { spawnSync } from "node:child_process";
import { delimiter, join } from "node:path";
import process from "node:process";

export const CHROMIUM_ARGUMENTS = [
  "--headless",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// CHROMIUM if set, otherwise chromium on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || "").split(delimiter)) {
    const candidate = join(folder, "chromium");
    if (spawnSync(candidate, ["--version"]).status === 0) return candidate;
  }
  throw new Error(
    "chromium is not on PATH (Debian: apt-get install chromium), nor named by CHROMIUM",
  );
}
