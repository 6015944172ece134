// What Modifica's browser tests and its benchmark (bench/page/editor.mjs) do at the page alike.
import { chromium } from "playwright-core";
import { CHROMIUM_ARGUMENTS, findChromium } from "./chromium.mjs";

// Debian's chromium, headless, as the other browser tests start it.
export function launchChromium() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: CHROMIUM_ARGUMENTS,
  });
}

// The editor's text replaced as typed text is (CodeMirror takes it as input).
export async function typeSource(page, source) {
  await page.click(".cm-content");
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Delete");
  await page.keyboard.insertText(source);
}
