// The page in Debian's chromium, headless, driven by playwright-core with real key events, served
// by a plain static server (python3 -m http.server). What the programs write there is compared
// with what the native programs write from a pipe.
//
// node --test web/tests/browser.test.mjs, with WEB_SITE_DIR (the site folder) and
// NATIVE_PROGRAMS_DIR (the native build's bin/) set; CHROMIUM names the browser when it is not
// chromium on PATH. SCREENSHOT, if set, is where a picture of the page is saved.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGUMENTS, findChromium } from "../chromium.mjs";

const site = process.env.WEB_SITE_DIR;
const native = process.env.NATIVE_PROGRAMS_DIR;
if (!site || !native)
  throw new Error("WEB_SITE_DIR and NATIVE_PROGRAMS_DIR must be set");

// Every wait has a deadline.
const DEADLINE = 10_000;
const PAUSE = "Premere un tasto per continuare . . . ";

// What the native program writes, from a pipe, for this input; a program that ends with the
// pause writes its prompt and a line break after it at a terminal, which the page is.
function nativeOutput(program, input) {
  const result = spawnSync(join(native, program), { input, timeout: DEADLINE });
  assert.equal(result.status, 0, `native ${program}`);
  return result.stdout.toString("latin1");
}
const pausing = new Set(["somma_successione", "ricerca_zero", "fino_a_zero"]);
function withPause(program, output) {
  return pausing.has(program) ? output + PAUSE + "\n" : output;
}

let server;
let base;
let profile;
let context;

before(async () => {
  server = spawn(
    "python3",
    ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1"],
    {
      cwd: site,
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  base = await new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error("the static server did not start")),
      DEADLINE,
    );
    server.stdout.on("data", (data) => {
      const port = /port (\d+)/.exec(data.toString());
      if (port) {
        clearTimeout(timer);
        resolve(`http://127.0.0.1:${port[1]}/`);
      }
    });
  });
  profile = mkdtempSync(join(tmpdir(), "chromium-profile-"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    timeout: DEADLINE,
    args: CHROMIUM_ARGUMENTS,
  });
  context.setDefaultTimeout(DEADLINE);
});

after(async () => {
  await context?.close();
  server?.kill();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// A page with the program started, its first output written.
async function open(program) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  page.errors = errors;
  await page.goto(`${base}#${program}`);
  await page.waitForFunction(
    (name) =>
      document.getElementById("stato").textContent.startsWith(name + " è"),
    program,
  );
  // Every program writes before it reads: a prompt, or all of somma_cicli's sums.
  await page.waitForFunction(() => globalThis.esercizi.output() !== "");
  return page;
}

const output = (page) => page.evaluate(() => globalThis.esercizi.output());
const screen = (page) => page.evaluate(() => globalThis.esercizi.screen());
const running = (page) => page.evaluate(() => globalThis.esercizi.running());
const status = (page) => page.locator("#stato").textContent();

// Waits until the program's output ends with `text`.
async function outputEndsWith(page, text) {
  await page.waitForFunction(
    (end) => globalThis.esercizi.output().endsWith(end),
    text,
  );
}
// Waits for a prompt written after the first `length` bytes of output.
async function promptAfter(page, length) {
  await page.waitForFunction((before) => {
    const written = globalThis.esercizi.output();
    return written.length > before && written.endsWith(": ");
  }, length);
}
async function ended(page) {
  await page.waitForFunction(() => !globalThis.esercizi.running());
}

// Types the text key by key: Enter for a line break.
async function type(page, text) {
  for (const key of text) {
    if (key === "\n") await page.keyboard.press("Enter");
    else await page.keyboard.type(key);
  }
}

// A paste, as the browser delivers one: every line at once.
async function paste(page, text) {
  await page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData("text/plain", pasted);
    document
      .querySelector(".xterm-helper-textarea")
      .dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: data, bubbles: true }),
      );
  }, text);
}

// Each line typed once the program asks for it: after a prompt written since the line before was
// typed. (Typed sooner, it would be typed ahead, which the programs that drop it drop.)
async function dialogue(page, lines) {
  let seen = 0;
  for (const line of lines) {
    await promptAfter(page, seen);
    seen = (await output(page)).length;
    await type(page, line + "\n");
  }
}

const SERIE = "Inserisci la dimensione della serie: ";
const SIZE = "Inserire la dimensione della SUCCESSIONE: ";
const NEXT = "Inserire il valore corrente della SUCCESSIONE: ";

describe("each program's whole dialogue, typed key by key, writes what the native one writes", () => {
  const dialogues = [
    { program: "somma_serie", lines: ["0", "-3", "5"] },
    { program: "somma_serie", lines: ["65535"] },
    { program: "somma_cicli", lines: [] },
    { program: "somma_successione", lines: ["3", "4", "-5", "6"] },
    { program: "somma_successione", lines: ["3", "4 5 6"] },
    { program: "ricerca_zero", lines: ["3", "4", "0"] },
    { program: "ricerca_zero", lines: ["2", "1", "2"] },
    { program: "fino_a_zero", lines: ["10", "20", "30", "0"] },
  ];
  for (const { program, lines } of dialogues) {
    test(`${program} ${lines.join(" | ")}`, async () => {
      const page = await open(program);
      const input = lines.map((line) => line + "\n").join("");
      const expected = withPause(program, nativeOutput(program, input));
      await dialogue(page, lines);
      if (pausing.has(program)) {
        await outputEndsWith(page, PAUSE);
        await page.keyboard.press("x");
      }
      await ended(page);
      assert.equal(await output(page), expected);
      // The screen: each line echoed after its prompt, the program's output around it.
      const shown = await screen(page);
      for (const line of lines) assert.match(shown, new RegExp(`: ${line}\n`));
      assert.match(await status(page), /è terminato/);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

describe("the line being typed", () => {
  test("Backspace takes back the last key, on screen and in the line sent", async () => {
    const page = await open("somma_serie");
    await type(page, "45");
    await page.keyboard.press("Backspace");
    await type(page, "\n");
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_serie", "4\n"));
    assert.match(await screen(page), new RegExp(`^${SERIE}4 *\nCICLO PER`));
    await page.close();
  });

  test("a bad entry gets the program's own answer: the prompt again", async () => {
    const page = await open("somma_serie");
    await dialogue(page, ["abc", "x9", "3"]);
    await ended(page);
    assert.equal(
      await output(page),
      nativeOutput("somma_serie", "abc\nx9\n3\n"),
    );
    await page.close();
  });

  test("an arrow key, or a letter with an accent, is a bad entry too, not a page error", async () => {
    const page = await open("somma_serie");
    await page.keyboard.press("ArrowLeft");
    await type(page, "\nè\n2\n");
    await ended(page);
    assert.equal(
      await output(page),
      nativeOutput("somma_serie", "\x1b[D\nè\n2\n"),
    );
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  const endsOfInput = [
    { name: "Ctrl-D at the start of a line", keys: ["Control+D"] },
    { name: "Ctrl-Z, then Enter", keys: ["Control+Z", "Enter"] },
  ];
  for (const { name, keys } of endsOfInput) {
    test(`${name} ends the input: the program ends as at the end of a pipe`, async () => {
      const page = await open("fino_a_zero");
      await dialogue(page, ["5"]);
      await outputEndsWith(page, NEXT + NEXT);
      for (const key of keys) await page.keyboard.press(key);
      await ended(page);
      assert.equal(await output(page), nativeOutput("fino_a_zero", "5\n"));
      assert.match(await status(page), /è terminato/);
      await page.close();
    });
  }

  test("Ctrl-D after some keys sends them, and a second one ends the input", async () => {
    const page = await open("somma_serie");
    await type(page, "3");
    await page.keyboard.press("Control+D");
    assert.ok(await running(page));
    await page.keyboard.press("Control+D");
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_serie", "3"));
    await page.close();
  });
});

describe("typed-ahead input", () => {
  // What a paste leaves, and the lines then typed one by one at the prompts: all as this input
  // through a pipe, where the discard drops the rest of a line.
  const pastes = [
    {
      name: "at a question that drops typed-ahead input, the first line is taken, the rest dropped",
      program: "ricerca_zero",
      pasted: "3\n7\n8\n",
      typed: ["4", "0"],
      piped: "3\n4\n0\n",
    },
    {
      name: "at fino_a_zero's first value, the 7 after the 5 is dropped",
      program: "fino_a_zero",
      pasted: "5\n7\n",
      typed: ["0"],
      piped: "5\n0\n",
    },
    {
      name: "where nothing is dropped, it is taken whole, line by line",
      program: "somma_successione",
      pasted: "3\n4\n5\n6\n",
      typed: [],
      piped: "3\n4\n5\n6\n",
    },
  ];
  for (const { name, program, pasted, typed, piped } of pastes) {
    test(`a paste of many lines ${name}`, async () => {
      const page = await open(program);
      await page.waitForFunction(() =>
        globalThis.esercizi.output().endsWith(": "),
      );
      let seen = (await output(page)).length;
      await paste(page, pasted);
      for (const line of typed) {
        await promptAfter(page, seen);
        seen = (await output(page)).length;
        await type(page, line + "\n");
      }
      await outputEndsWith(page, PAUSE);
      await page.keyboard.press("Enter");
      await ended(page);
      assert.equal(
        await output(page),
        withPause(program, nativeOutput(program, piped)),
      );
      await page.close();
    });
  }

  test("a pasted megabyte on one line is one bad entry, and the page goes on", async () => {
    const page = await open("somma_serie");
    const digits = "9".repeat(1 << 20);
    await paste(page, digits + "\n");
    await outputEndsWith(page, SERIE + SERIE);
    await type(page, "2\n");
    await ended(page);
    assert.equal(
      await output(page),
      nativeOutput("somma_serie", digits + "\n2\n"),
    );
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe("the final pause", () => {
  const keys = [
    { name: "a letter", key: "q", echo: "q" },
    { name: "Enter", key: "Enter", echo: null },
    { name: "an arrow key", key: "ArrowUp", echo: "^[[A" },
    { name: "Ctrl-C", key: "Control+C", echo: "^C" },
  ];
  for (const { name, key, echo } of keys) {
    test(`takes ${name}, unechoed, and nothing after it`, async () => {
      const page = await open("fino_a_zero");
      await dialogue(page, ["0"]);
      await outputEndsWith(page, PAUSE);
      const before = await screen(page);
      assert.ok(before.endsWith(PAUSE), before);
      assert.ok(await running(page), "the pause did not wait");
      await page.keyboard.press(key);
      await ended(page);
      // Keys after the one that ended the pause reach nobody.
      await type(page, "jj\n");
      assert.equal(
        await output(page),
        withPause("fino_a_zero", nativeOutput("fino_a_zero", "0\n")),
      );
      const shown = await screen(page);
      // The line break the program writes after the key, and nothing else: no echo.
      assert.equal(shown, before);
      if (echo) assert.ok(!shown.includes(PAUSE + echo), `${echo} echoed`);
      assert.doesNotMatch(shown, /j/);
      assert.match(await status(page), /è terminato/);
      await page.close();
    });
  }

  test("keys typed before the pause do not end it", async () => {
    const page = await open("fino_a_zero");
    await outputEndsWith(page, NEXT);
    // The 0 ends the reading; the x on the same paste was typed ahead of the pause.
    await paste(page, "0\nx");
    await outputEndsWith(page, PAUSE);
    assert.ok(await running(page));
    await page.keyboard.press("y");
    await ended(page);
    await page.close();
  });
});

describe("the page", () => {
  test("Ctrl-C ends the program, the page says how to start it again, and Ricomincia does", async () => {
    const page = await open("somma_serie");
    await type(page, "12");
    await page.keyboard.press("Control+C");
    await ended(page);
    assert.match(await status(page), /interrotto con Ctrl-C.*Ricomincia/);
    assert.match(await screen(page), /serie: 12\^C$/);
    assert.equal(await output(page), SERIE);
    await page.getByRole("button", { name: "Ricomincia" }).click();
    await page.waitForFunction(() => globalThis.esercizi.running());
    await outputEndsWith(page, SERIE);
    await page.locator(".xterm-helper-textarea").focus();
    await type(page, "1\n");
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_serie", "1\n"));
    await page.close();
  });

  test("Ctrl-C ends a program in the middle of its loops, and the page answers meanwhile", async () => {
    const page = await open("somma_serie");
    // Seconds of loops: 3 x 2147483647 passes.
    await type(page, "2147483647\n");
    await page.keyboard.press("Control+C");
    await ended(page);
    assert.match(await status(page), /interrotto con Ctrl-C/);
    assert.equal(await output(page), SERIE);
    assert.match(await screen(page), /serie: 2147483647\n\^C$/);
    await page.close();
  });

  test("switching program starts it afresh, with its source beside it", async () => {
    const page = await open("somma_serie");
    await type(page, "7");
    await page.locator("#programma").selectOption("ricerca_zero");
    await outputEndsWith(page, SIZE);
    assert.equal(await output(page), SIZE);
    assert.equal(await screen(page), SIZE);
    await page.waitForFunction(
      () => document.querySelector("#sorgente code").textContent !== "",
    );
    assert.equal(
      await page.locator("#sorgente code").textContent(),
      readFileSync(join(site, "programmi", "ricerca_zero.cpp"), "utf8"),
    );
    await page.locator(".xterm-helper-textarea").focus();
    await dialogue(page, ["1", "0"]);
    await outputEndsWith(page, PAUSE);
    // A JPEG, small enough to keep beside README.md.
    if (process.env.SCREENSHOT)
      await page.screenshot({
        path: process.env.SCREENSHOT,
        type: "jpeg",
        quality: 40,
      });
    await page.keyboard.press("Enter");
    await ended(page);
    assert.equal(
      await output(page),
      withPause("ricerca_zero", nativeOutput("ricerca_zero", "1\n0\n")),
    );
    await page.close();
  });

  test("works from the keyboard alone: Tab leaves the terminal for the controls, and back", async () => {
    const page = await open("somma_serie");
    const focused = () =>
      page.evaluate(
        () => document.activeElement.className || document.activeElement.id,
      );
    assert.equal(await focused(), "xterm-helper-textarea");
    await page.keyboard.press("Tab");
    assert.notEqual(await focused(), "xterm-helper-textarea");
    // Back to the controls: Shift-Tab reaches the screen reader switch, then Ricomincia.
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await focused(), "ricomincia");
    await page.keyboard.press("Enter");
    await page.waitForFunction(
      () => document.activeElement.className === "xterm-helper-textarea",
    );
    await outputEndsWith(page, SERIE);
    await type(page, "2\n");
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_serie", "2\n"));
    await page.close();
  });

  test("the screen reader switch gives the terminal's text to assistive technology", async () => {
    const page = await open("somma_serie");
    await outputEndsWith(page, SERIE);
    const rows = page.locator(".xterm-accessibility-tree");
    assert.equal(await rows.count(), 0);
    await page.getByLabel("Modalità lettore di schermo").check();
    await page.waitForFunction(
      (prompt) =>
        document
          .querySelector(".xterm-accessibility-tree")
          ?.textContent.includes(prompt),
      SERIE.trim(),
    );
    await page.close();
  });

  test("is in Italian, and fits a phone's width", async () => {
    const page = await open("somma_cicli");
    assert.equal(await page.locator("html").getAttribute("lang"), "it");
    await page.setViewportSize({ width: 360, height: 740 });
    await page.waitForFunction(
      () => document.documentElement.scrollWidth <= 360,
    );
    await page.close();
  });

  // Where the page cannot work, it says why, and nothing starts.
  const problems = [
    {
      name: "opened from file://, it says that it must be served",
      url: () => pathToFileURL(join(site, "index.html")).href,
      message: /file:\/\/.*python3 -m http\.server/,
    },
    {
      name: "in a browser without WebAssembly, it says so",
      url: () => `${base}#somma_serie`,
      withoutWebAssembly: true,
      message: /non esegue WebAssembly/,
    },
  ];
  for (const { name, url, withoutWebAssembly, message } of problems) {
    test(name, async () => {
      const page = await context.newPage();
      if (withoutWebAssembly)
        await page.addInitScript(() => delete globalThis.WebAssembly);
      await page.goto(url());
      await page.waitForFunction(
        () => document.getElementById("stato").dataset.problem === "yes",
      );
      assert.match(await status(page), message);
      assert.ok(await page.locator("#ricomincia").isDisabled());
      await page.close();
    });
  }
});
