// Measures the time from navigation to the first prompt drawn on screen, in Debian's chromium
// headless: node bench/page/first-prompt.mjs URL RUNS [slow]. Each run is a new browser context, with an
// empty cache; "slow" emulates a school network (1.6 Mbit/s each way, 150 ms latency). Prints one
// time in milliseconds a line. The time is read from outside the page: when the terminal's rows
// first hold text (performance.now() from navigation start), so any version of the page is
// measured alike.
//
// The browser is driven over a bare DevTools pipe, asking of it no more than the run needs, so
// that the measuring costs the page nothing a learner's browser does not do. A driver such as
// Playwright costs it 10 to 40 ms: its network agent records where each request comes from, for
// which chromium reads the page's whole script again at the first fetch, and its waiting compiles
// its helpers in the page while it loads. Only the slow runs turn the network agent on, as the
// emulation needs it.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import process from "node:process";
import { setTimeout as sleep } from "node:timers/promises";
import { CHROMIUM_ARGUMENTS, findChromium } from "../../web/tests/chromium.mjs";

const [url, runs = "10", network] = process.argv.slice(2);
const SLOW = {
  offline: false,
  latency: 150,
  downloadThroughput: 1.6e6 / 8,
  uploadThroughput: 1.6e6 / 8,
};
const DEADLINE = 30_000; // ms for one load to show its prompt

// Runs in the page, before its own scripts.
const WATCH_FIRST_PROMPT = `new MutationObserver((changes, observer) => {
  const rows = document.querySelector(".xterm-rows");
  if (rows && rows.textContent.trim() !== "") {
    globalThis.firstPromptDrawn = performance.now();
    observer.disconnect();
  }
}).observe(document, { subtree: true, childList: true, characterData: true });`;

// The DevTools protocol over the pipe of --remote-debugging-pipe: messages in JSON, each ended
// by a NUL byte, commands on the browser's descriptor 3 and answers on its descriptor 4.
function devtools(browser) {
  const waiting = new Map();
  let next = 1;
  let pending = "";
  browser.stdio[4].on("data", (chunk) => {
    pending += chunk.toString();
    let end;
    while ((end = pending.indexOf("\0")) >= 0) {
      const message = JSON.parse(pending.slice(0, end));
      pending = pending.slice(end + 1);
      const answer = waiting.get(message.id);
      if (!answer) continue;
      waiting.delete(message.id);
      if (message.error)
        answer.reject(new Error(`${answer.method}: ${message.error.message}`));
      else answer.resolve(message.result);
    }
  });
  return (method, params = {}, sessionId = undefined) =>
    new Promise((resolve, reject) => {
      const id = next++;
      waiting.set(id, { resolve, reject, method });
      browser.stdio[3].write(
        JSON.stringify({ id, method, params, sessionId }) + "\0",
      );
    });
}

const profile = mkdtempSync(join(tmpdir(), "first-prompt-"));
const browser = spawn(
  findChromium(),
  [
    ...CHROMIUM_ARGUMENTS,
    "--no-sandbox",
    "--remote-debugging-pipe",
    `--user-data-dir=${profile}`,
    "about:blank",
  ],
  // In a process group of its own, which goes whole at the end, helpers included.
  { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"], detached: true },
);
const send = devtools(browser);
try {
  for (let run = 0; run < Number(runs); run++) {
    const { browserContextId } = await send("Target.createBrowserContext");
    const { targetId } = await send("Target.createTarget", {
      url: "about:blank",
      browserContextId,
    });
    const { sessionId } = await send("Target.attachToTarget", {
      targetId,
      flatten: true,
    });
    await send("Page.enable", {}, sessionId); // which the next command needs
    await send(
      "Page.addScriptToEvaluateOnNewDocument",
      { source: WATCH_FIRST_PROMPT },
      sessionId,
    );
    if (network === "slow") {
      await send("Network.enable", {}, sessionId);
      await send("Network.emulateNetworkConditions", SLOW, sessionId);
    }
    await send("Page.navigate", { url }, sessionId);
    // Asked for every 50 ms: a read of one variable, which costs the page a few microseconds.
    let drawn;
    for (const started = Date.now(); drawn === undefined; await sleep(50)) {
      if (Date.now() - started > DEADLINE)
        throw new Error(`no prompt within ${DEADLINE} ms of loading ${url}`);
      const { result } = await send(
        "Runtime.evaluate",
        { expression: "globalThis.firstPromptDrawn", returnByValue: true },
        sessionId,
      );
      drawn = result.value;
    }
    console.log(drawn.toFixed(1));
    await send("Target.disposeBrowserContext", { browserContextId });
  }
} finally {
  if (browser.exitCode === null && browser.signalCode === null) {
    const exited = new Promise((resolve) => browser.once("exit", resolve));
    process.kill(-browser.pid, "SIGKILL");
    await exited;
  }
  rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
}
