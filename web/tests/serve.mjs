// The site folder served by a plain static server (python3 -m http.server) on a free port, and
// Debian's chromium started headless with a new empty profile, for the browser tests.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGUMENTS, findChromium } from "./chromium.mjs";

// What the tests read of the page that the page does not show: the running program's output,
// byte for byte from its start, in globalThis.testRecord.output, taken from its thread's messages.
function recordOutput() {
  const record = { output: "", writer: null, decoder: null };
  globalThis.testRecord = record;
  const PageWorker = globalThis.Worker;
  globalThis.Worker = class extends PageWorker {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", ({ data }) => {
        if (data.type === "write" && record.writer === this)
          record.output += record.decoder.decode(data.bytes, { stream: true });
      });
    }
    // A program started on this thread: its output from here on.
    postMessage(message, ...rest) {
      if (message?.type === "start") {
        record.writer = this;
        record.output = "";
        record.decoder = new TextDecoder();
      }
      super.postMessage(message, ...rest);
    }
  };
}

// A plain static host (python3 -m http.server) for the site folder, on a free port of this
// machine: resolves to {base, server}, the site's address and the server's process.
export async function startStaticServer(site, deadline) {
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
  return { base, server };
}

// Resolves to {base, context, close()}: the site's address, the browser's context, and what
// ends both.
export async function serveSite(site, deadline) {
  const { base, server } = await startStaticServer(site, deadline);
  const profile = mkdtempSync(join(tmpdir(), "chromium-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    timeout: deadline,
    args: CHROMIUM_ARGUMENTS,
  });
  context.setDefaultTimeout(deadline);
  await context.addInitScript(recordOutput);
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
