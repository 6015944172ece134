// Measures the time from navigation to the first prompt on screen, in Debian's chromium headless:
// node web/first-prompt.mjs URL RUNS. Each run is a new browser context, with an empty cache.
// Prints one time in milliseconds a line.
import process from "node:process";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGUMENTS, findChromium } from "./chromium.mjs";

const [url, runs = "10"] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  timeout: 10_000,
  args: CHROMIUM_ARGUMENTS,
});
try {
  for (let run = 0; run < Number(runs); run++) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(url);
    const shown = await page.waitForFunction(
      () => globalThis.esercizi?.firstOutputShown(),
      null,
      {
        timeout: 10_000,
      },
    );
    console.log((await shown.jsonValue()).toFixed(1));
    await context.close();
  }
} finally {
  await browser.close();
}
