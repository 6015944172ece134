// Measures the time from navigation to the first prompt drawn on screen, in Debian's chromium
// headless: node web/first-prompt.mjs URL RUNS [slow]. Each run is a new browser context, with an
// empty cache; "slow" emulates a school network (1.6 Mbit/s each way, 150 ms latency) through
// chromium's DevTools protocol. Prints one time in milliseconds a line. The time is read from
// outside the page: when the terminal's rows first hold text (performance.now() from navigation
// start), so any version of the page is measured alike.
import process from "node:process";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGUMENTS, findChromium } from "./chromium.mjs";

const [url, runs = "10", network] = process.argv.slice(2);
const SLOW = {
  offline: false,
  latency: 150,
  downloadThroughput: 1.6e6 / 8,
  uploadThroughput: 1.6e6 / 8,
};

// Runs in the page.
/* global document, MutationObserver */
function watchFirstPrompt() {
  new MutationObserver((changes, observer) => {
    const rows = document.querySelector(".xterm-rows");
    if (rows && rows.textContent.trim() !== "") {
      globalThis.firstPromptDrawn = performance.now();
      observer.disconnect();
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  timeout: 10_000,
  args: CHROMIUM_ARGUMENTS,
});
try {
  for (let run = 0; run < Number(runs); run++) {
    const context = await browser.newContext();
    await context.addInitScript(watchFirstPrompt);
    const page = await context.newPage();
    if (network === "slow") {
      const session = await context.newCDPSession(page);
      await session.send("Network.enable");
      await session.send("Network.emulateNetworkConditions", SLOW);
    }
    await page.goto(url);
    const shown = await page.waitForFunction(
      () => globalThis.firstPromptDrawn,
      null,
      { timeout: 30_000 },
    );
    console.log((await shown.jsonValue()).toFixed(1));
    await context.close();
  }
} finally {
  await browser.close();
}
