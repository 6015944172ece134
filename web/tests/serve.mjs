// The site folder served by a plain static server (python3 -m http.server) on a free port, and
// Debian's chromium started headless with a new empty profile, for the browser tests.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGUMENTS, findChromium } from "../chromium.mjs";

// Resolves to {base, context, close()}: the site's address, the browser's context, and what
// ends both.
export async function serveSite(site, deadline) {
  const server = spawn(
    "python3",
    ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1"],
    {
      cwd: site,
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  const base = await new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error("the static server did not start")),
      deadline,
    );
    server.stdout.on("data", (data) => {
      const port = /port (\d+)/.exec(data.toString());
      if (port) {
        clearTimeout(timer);
        resolve(`http://127.0.0.1:${port[1]}/`);
      }
    });
  });
  const profile = mkdtempSync(join(tmpdir(), "chromium-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    timeout: deadline,
    args: CHROMIUM_ARGUMENTS,
  });
  context.setDefaultTimeout(deadline);
  return {
    base,
    context,
    async close() {
      await context.close();
      server.kill();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
