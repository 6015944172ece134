// Modifica in the page, in Debian's chromium (headless, playwright-core), served as a host that
// sends the compressed files beside each (server.mjs): nothing of the compiler fetched before
// Modifica; its size said first; an edit compiled and run at the terminal; a second visit that
// fetches nothing of it; an edit that does not compile, which runs nothing; a never-ending edit
// stopped within 100 ms; the edit kept across a reload; the link of Condividi in a fresh context.
// node --test web/tests/editor.test.mjs, with WEB_SITE_DIR (the site folder) set.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import process from "node:process";
import { startServer } from "./server.mjs";
import { launchChromium, typeSource } from "./editor-page.mjs";

const site = process.env.WEB_SITE_DIR;
if (!site) throw new Error("WEB_SITE_DIR must be set");
const DEADLINE = 10_000;
// The compiler's first fetch and build, on a loaded machine.
const BUILD_DEADLINE = 180_000;
const manifest = JSON.parse(
  readFileSync(join(site, "editor/toolchain/toolchain.json"), "utf8"),
);
const exercise = readFileSync(join(site, "programmi/somma_serie.cpp"), "utf8");

let host;
let browser;
let context; // one browser's profile: its Cache Storage is what a second visit finds
const requests = [];

before(async () => {
  host = await startServer(site, { compress: true });
  browser = await launchChromium();
  context = await browser.newContext({
    viewport: { width: 1366, height: 768 },
  });
  context.setDefaultTimeout(DEADLINE);
  context.on("request", (request) =>
    requests.push(new URL(request.url()).pathname),
  );
});
after(async () => {
  await browser?.close();
  await host?.close();
});

const compilerFiles = () =>
  requests.filter((path) => path.startsWith("/editor/toolchain/"));
const status = (page) => page.textContent("#editor-status");

async function openPage(target, address = "#somma_serie") {
  const page = await target.newPage();
  await page.goto(host.url + address);
  await page.waitForFunction(() =>
    document.getElementById("status").textContent.includes("in esecuzione"),
  );
  return page;
}

// Compila ed esegui pressed (unless it was already), and what the editor then says. A test run
// alone may meet the question of the compiler's first fetch: it is answered.
const SAID = "compilato[:,]|non si compila";
async function compiled(page, press = true) {
  if (press) await page.click("#compile");
  const said = (pattern) =>
    new RegExp(pattern).test(
      document.getElementById("editor-status").textContent,
    );
  await page.waitForFunction(
    ([pattern]) =>
      document.getElementById("fetch-compiler") ||
      new RegExp(pattern).test(
        document.getElementById("editor-status").textContent,
      ),
    [SAID],
    { timeout: BUILD_DEADLINE },
  );
  const question = page.locator("#fetch-compiler");
  if (await question.count()) await question.click();
  await page.waitForFunction(said, SAID, { timeout: BUILD_DEADLINE });
  return status(page);
}

const terminalText = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll("#console .xterm-rows > div")]
      .map((row) => row.textContent.trimEnd())
      .join("\n"),
  );

test("Modifica fetches nothing of the compiler before it is pressed, says its size, and runs an edit at the terminal", async () => {
  const page = await openPage(context);
  // Nothing of Modifica at the page's load: neither the editor (editor.js, editor.css) nor the
  // compiler (editor/).
  assert.deepEqual(
    requests.filter((path) => path.startsWith("/editor")),
    [],
    "nothing fetched at the page's load",
  );
  await page.click("#modify");
  await page.waitForSelector(".cm-content");
  await page.waitForFunction(() =>
    document.querySelector(".cm-content").textContent.includes("int main()"),
  );
  // Modifica asks first, before it fetches anything of the compiler.
  await page.waitForSelector("#fetch-compiler");
  await typeSource(
    page,
    exercise.replace("counter <= size; counter++", "counter < size; counter++"),
  );
  await page.click("#compile");
  const megabytes = Math.round(
    manifest.files.reduce((sum, file) => sum + file.brotli, 0) / 1e6,
  );
  assert.match(
    await page.textContent(".fetch-question"),
    new RegExp(`circa ${megabytes} MB`),
  );
  assert.deepEqual(
    compilerFiles().filter((path) => !path.endsWith("toolchain.json")),
    [],
    "nothing but the list of its files before the learner agrees",
  );
  await page.click("#fetch-compiler");
  assert.match(await compiled(page, false), /compilato: in esecuzione/);
  await page.waitForFunction(() =>
    document.getElementById("status").textContent.includes("in esecuzione"),
  );
  await page.keyboard.type("3");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() =>
    document.getElementById("status").textContent.includes("è terminato"),
  );
  // The screen as drawn (xterm.js draws on the next frames).
  await page.waitForFunction(() =>
    /: 3\s*CICLO MENTRE CRESCENTE: .*: 6/.test(
      document.querySelector("#console .xterm-rows").textContent,
    ),
  );
  const screen = await terminalText(page);
  assert.match(
    screen,
    /CICLO PER CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': 3$/m,
  );
  // The edit is kept: after a reload it is still in the editor.
  await page.reload();
  await page.click("#modify");
  await page.waitForSelector(".cm-content");
  await page.waitForFunction(() =>
    document
      .querySelector(".cm-content")
      .textContent.includes("counter < size"),
  );
  await page.click("#restore");
  await page.waitForFunction(() =>
    document
      .querySelector(".cm-content")
      .textContent.includes("counter <= size"),
  );
  await page.close();
});

test("a second visit fetches nothing of the compiler from the network", async () => {
  requests.length = 0;
  const page = await openPage(context);
  await page.click("#modify");
  await page.waitForSelector(".cm-content");
  assert.match(await compiled(page), /compilato: in esecuzione/);
  assert.equal(await page.$("#fetch-compiler"), null, "not asked again");
  assert.deepEqual(
    compilerFiles().filter((path) => !path.endsWith("toolchain.json")),
    [],
  );
  await page.close();
});

test("an edit that does not compile shows its error in Italian at its line and runs nothing", async () => {
  const page = await openPage(context);
  await page.click("#modify");
  await page.waitForSelector(".cm-content");
  const broken = exercise.replace(
    "std::int64_t sum = 0;",
    "std::int64_t sum = 0",
  );
  const line = broken.split("\n").findIndex((t) => t.includes("sum = 0")) + 1;
  await typeSource(page, broken);
  // The exercise runs, waiting for its first answer; the failed build leaves it as it was.
  const before = await terminalText(page);
  assert.match(await compiled(page), /non si compila: un errore/);
  // Put forward in Italian (diagnostics.mjs), at its line; clang's own words one click away.
  const first = await page.textContent("#editor-messages li button");
  assert.match(
    first,
    new RegExp(
      `^Errore, riga ${line}, colonna \\d+: Manca il ';' alla fine dell'istruzione della riga ${line}`,
    ),
  );
  const clang = page.locator("#editor-messages li details").first();
  assert.equal(await clang.locator("pre").isVisible(), false);
  await clang.locator("summary").click();
  assert.match(await clang.locator("pre").textContent(), /error: expected ';'/);
  assert.equal(await page.locator(".error-line").count(), 1);
  assert.match(await page.textContent(".error-line"), /sum = 0$/);
  assert.equal(await terminalText(page), before);
  await page.close();
});

test("the page takes keys while the compiler works", async () => {
  const page = await openPage(context);
  await page.click("#modify");
  await page.waitForSelector(".cm-content");
  const question = page.locator("#fetch-compiler");
  await page.waitForFunction(
    () =>
      document.getElementById("fetch-compiler") ||
      /pronto/.test(document.getElementById("editor-status").textContent),
    null,
    { timeout: BUILD_DEADLINE },
  );
  if (await question.count()) await question.click();
  await page.waitForFunction(
    () => /pronto/.test(document.getElementById("editor-status").textContent),
    null,
    { timeout: BUILD_DEADLINE },
  );
  await typeSource(page, exercise.replace("counter = 1;", "counter = 2;"));
  await page.click("#compile");
  await page.click("#console");
  await page.keyboard.type("42");
  // What the editor says when the keys are on screen, echoed by the exercise still running.
  const said = await page.waitForFunction(() =>
    /serie: 42/.test(document.querySelector("#console .xterm-rows").textContent)
      ? document.getElementById("editor-status").textContent
      : false,
  );
  assert.match(await said.jsonValue(), /^Compilazione di somma_serie/);
  await page.close();
});

test("an edit that never ends is stopped within 100 ms by Interrompi and by Ctrl-C", async (t) => {
  const page = await openPage(context);
  await page.click("#modify");
  await page.waitForSelector(".cm-content");
  // RIPETI without its counter's step: it never ends, and never asks.
  await typeSource(
    page,
    exercise.replace(
      "    do {\n        sum += counter;\n        counter++;\n    }",
      "    do {\n        sum += counter;\n    }",
    ),
  );
  for (const stop of ["button", "keys"]) {
    assert.match(await compiled(page), /compilato: in esecuzione/);
    await page.waitForFunction(() =>
      document.getElementById("status").textContent.includes("in esecuzione"),
    );
    await page.keyboard.type("5");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() =>
      /serie: 5/.test(
        document.querySelector("#console .xterm-rows").textContent,
      ),
    );
    // Still running a while later: the loop never ends.
    await page.waitForTimeout(300);
    assert.match(await page.textContent("#status"), /in esecuzione/);
    // From the learner's press, seen by the page, to the page saying the program was stopped.
    await page.evaluate(() => {
      const line = document.getElementById("status");
      const times = (globalThis.stopTimes = {});
      const pressed = () => (times.pressed ??= performance.now());
      document.addEventListener("click", pressed, { capture: true });
      document.addEventListener(
        "keydown",
        (event) => event.ctrlKey && event.key === "c" && pressed(),
        { capture: true },
      );
      new MutationObserver(() => {
        if (line.textContent.includes("interrotto"))
          times.ended ??= performance.now();
      }).observe(line, { childList: true, characterData: true, subtree: true });
    });
    // Interrompi is shown on a touch screen; pressed here as a click of it.
    if (stop === "button")
      await page.evaluate(() =>
        [...document.querySelectorAll("#touch-keys button")]
          .find((button) => button.textContent === "Interrompi")
          .click(),
      );
    else await page.keyboard.press("Control+c");
    await page.waitForFunction(() => globalThis.stopTimes.ended !== undefined);
    const took = await page.evaluate(
      () => globalThis.stopTimes.ended - globalThis.stopTimes.pressed,
    );
    t.diagnostic(`${stop}: stopped after ${took.toFixed(1)} ms`);
    assert.ok(took < 100, `stopped after ${took} ms`);
  }
  await page.close();
});

test("Condividi's link opens the edit in Modifica in a fresh browser, ?passi too, as text", async () => {
  const page = await openPage(context);
  await page.click("#modify");
  await page.waitForSelector(".cm-content");
  const edit = exercise.replace(
    "int main()",
    "// <script>globalThis.ran = true</script> <b>grassetto</b>\nint main()",
  );
  await typeSource(page, edit);
  await page.click("#share");
  await page.waitForFunction(
    () => document.getElementById("editor-link").value,
  );
  const link = await page.inputValue("#editor-link");
  assert.match(link, /\?modifica=[A-Za-z0-9_-]+#somma_serie$/);
  await page.close();

  const holdsEdit = () =>
    document
      .querySelector(".cm-content")
      ?.textContent.includes(
        "<script>globalThis.ran = true</script> <b>grassetto</b>",
      );
  // Each address in a browser of its own, which has kept nothing.
  for (const address of [
    link,
    link.replace("?modifica=", "?passi&modifica="),
  ]) {
    const fresh = await browser.newContext({
      viewport: { width: 360, height: 640 },
    });
    fresh.setDefaultTimeout(DEADLINE);
    try {
      const opened = await fresh.newPage();
      await opened.goto(address);
      await opened.waitForFunction(holdsEdit);
      assert.equal(await opened.evaluate(() => globalThis.ran), undefined);
      assert.equal(await opened.locator(".cm-content b").count(), 0);
      const steps = address.includes("?passi");
      // The address keeps #NAME and ?passi, not the source.
      await opened.waitForFunction(() => !location.search.includes("modifica"));
      assert.equal(
        opened.url(),
        `${host.url}${steps ? "?passi" : ""}#somma_serie`,
      );
      if (steps) {
        await opened.waitForFunction(() =>
          document.body.classList.contains("step-view-open"),
        );
        // The step view shows the exercise; the edit waits in the editor, in the ordinary view.
        await opened.click("#step-by-step");
      }
      await opened.locator(".cm-content").waitFor({ state: "visible" });
      assert.equal(await opened.evaluate(holdsEdit), true);
    } finally {
      await fresh.close();
    }
  }
});
