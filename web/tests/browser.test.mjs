// The page in Debian's chromium, headless, driven by playwright-core with real key events, served
// by a plain static server (python3 -m http.server) and by one that misbehaves (server.mjs). What
// the programs write there is compared with what the native programs write from a pipe.
//
// node --test web/tests/browser.test.mjs, with WEB_SITE_DIR (the site folder) and
// NATIVE_PROGRAMS_DIR (the native build's bin/) set; CHROMIUM names the browser when it is not
// chromium on PATH. SCREENSHOT, if set, is where a picture of the page is saved.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGUMENTS, findChromium } from "./chromium.mjs";
import { startStaticServer } from "./serve.mjs";
import { startServer } from "./server.mjs";
import { PAUSING, PROGRAMS } from "../programs.mjs";

// A phone held upright, with a touch screen.
const PHONE = {
  viewport: { width: 360, height: 740 },
  hasTouch: true,
  isMobile: true,
};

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
function withPause(program, output) {
  return PAUSING.has(program) ? output + PAUSE + "\n" : output;
}

let server; // python3 -m http.server: a plain static host
let base;
let browser;
let context;

// What the tests read of the page that the page does not show: each program's output, byte for
// byte, taken from its thread's messages, before the page takes them. The page keeps none of it.
function recordOutput() {
  const record = { output: "", writer: null, decoder: null };
  globalThis.testRecord = record;
  const PageWorker = globalThis.Worker;
  if (!PageWorker) return;
  globalThis.Worker = class extends PageWorker {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", ({ data }) => {
        if (data.type !== "write") return;
        if (record.writer !== this) {
          record.writer = this;
          record.output = "";
          record.decoder = new TextDecoder();
        }
        record.output += record.decoder.decode(data.bytes, { stream: true });
      });
    }
  };
}

// A new browser context (an empty profile), which records the programs' output.
async function newContext(options = {}) {
  const created = await browser.newContext({
    viewport: { width: 1366, height: 900 },
    ...options,
  });
  created.setDefaultTimeout(DEADLINE);
  await created.addInitScript(recordOutput);
  return created;
}

before(async () => {
  ({ base, server } = await startStaticServer(site, DEADLINE));
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    timeout: DEADLINE,
    args: CHROMIUM_ARGUMENTS,
  });
  context = await newContext();
});

after(async () => {
  await browser?.close();
  server?.kill();
});

// A page with the program started, its first output written.
async function open(program, { width, within = context, at = base } = {}) {
  const page = await within.newPage();
  if (width) await page.setViewportSize({ width, height: 800 });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  page.errors = errors;
  await page.goto(`${at}#${program}`);
  await page.waitForFunction(
    (name) =>
      document.getElementById("status").textContent.startsWith(name + " è"),
    program,
  );
  // Every program writes before it reads: a prompt, or all of somma_cicli's sums.
  await page.waitForFunction(() => globalThis.testRecord.output !== "");
  return page;
}

const output = (page) => page.evaluate(() => globalThis.testRecord.output);
const running = (page) =>
  page.evaluate(
    () => document.getElementById("console").dataset.state === "running",
  );
const status = (page) => page.locator("#status").textContent();

// The console's rows as drawn, once the terminal has drawn what it was given. (xterm.js draws
// only a terminal in view.)
async function rows(page) {
  return page.evaluate(async () => {
    document.getElementById("console").scrollIntoView({ block: "nearest" });
    await new Promise((resolve) =>
      setTimeout(
        () => requestAnimationFrame(() => requestAnimationFrame(resolve)),
        20,
      ),
    );
    return [...document.querySelectorAll(".xterm-rows > div")].map((row) =>
      row.textContent.replace(/\s+$/, ""),
    );
  });
}
// The terminal's width in cells, as drawn (a cell measures a little wider than drawn: rounded).
function columns(page) {
  return page.evaluate(() => {
    const measure = document.querySelector(".xterm-char-measure-element");
    const cell =
      measure.getBoundingClientRect().width / measure.textContent.length;
    const width = document
      .querySelector(".xterm-screen")
      .getBoundingClientRect().width;
    return Math.round(width / cell);
  });
}
async function screen(page) {
  return (await rows(page)).join("\n").replace(/\n+$/, "");
}
// Waits until the screen matches `pattern`.
// Reads again until done(value) holds or the deadline has passed; returns the last value read.
async function readUntil(read, done) {
  const deadline = Date.now() + DEADLINE;
  let value;
  do value = await read();
  while (!done(value) && Date.now() < deadline);
  return value;
}

async function screenMatches(page, pattern) {
  const shown = await readUntil(
    () => screen(page),
    (text) => pattern.test(text),
  );
  if (pattern.test(shown)) return shown;
  assert.fail(`the screen never matched ${pattern}:\n${shown}`);
}

// The screen's rows joined without blanks, where a row breaks making no difference; and that,
// once it reads `expected` (or at the deadline).
const withoutBlanks = async (page) =>
  (await rows(page)).join("").replace(/\s/g, "");
const screenWithoutBlanks = (page, expected) =>
  readUntil(
    () => withoutBlanks(page),
    (shown) => shown === expected,
  );

// Waits until the program's output ends with `text`.
async function outputEndsWith(page, text) {
  await page.waitForFunction(
    (end) => globalThis.testRecord.output.endsWith(end),
    text,
  );
}
// Waits for a prompt written after the first `length` bytes of output.
async function promptAfter(page, length) {
  await page.waitForFunction((before) => {
    const written = globalThis.testRecord.output;
    return written.length > before && written.endsWith(": ");
  }, length);
}
async function ended(page) {
  await page.waitForFunction(
    () => document.getElementById("console").dataset.state !== "running",
  );
}

// Ends the dialogue as a user would: a key at the pause where the program has one; then the
// whole output must be what the native program writes for this input through a pipe.
async function endsAsNative(page, program, piped) {
  if (PAUSING.has(program)) {
    await outputEndsWith(page, PAUSE);
    await page.keyboard.press("Enter");
  }
  await ended(page);
  assert.equal(
    await output(page),
    withPause(program, nativeOutput(program, piped)),
  );
}

// Types the text key by key: Enter for a line break; {Name} presses the key Name.
async function type(page, text) {
  for (const [, key, character] of text.matchAll(/\{([^}]+)\}|([\s\S])/g)) {
    if (key) await page.keyboard.press(key);
    else if (character === "\n") await page.keyboard.press("Enter");
    else await page.keyboard.type(character);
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
const VALUE = "Inserisci il valore corrente della SUCCESSIONE: ";
const NEXT = "Inserire il valore corrente della SUCCESSIONE: ";
const WIDTHS = [1366, 360];

describe("each program's whole dialogue, typed key by key, writes what the native one writes", () => {
  const dialogues = [
    { program: "somma_serie", lines: ["0", "-3", "5"] },
    { program: "somma_serie", lines: ["65535"], width: 360 },
    { program: "somma_cicli", lines: [] },
    { program: "somma_successione", lines: ["3", "4", "-5", "6"] },
    { program: "somma_successione", lines: ["3", "4 5 6"], width: 320 },
    { program: "ricerca_zero", lines: ["3", "4", "0"] },
    { program: "ricerca_zero", lines: ["2", "1", "2"], width: 360 },
    { program: "fino_a_zero", lines: ["10", "20", "30", "0"] },
  ];
  for (const { program, lines, width } of dialogues) {
    test(`${program} ${lines.join(" | ")}${width ? ` at ${width} px` : ""}`, async () => {
      const page = await open(program, { width });
      const input = lines.map((line) => line + "\n").join("");
      const expected = withPause(program, nativeOutput(program, input));
      await dialogue(page, lines);
      if (PAUSING.has(program)) {
        await outputEndsWith(page, PAUSE);
        await page.keyboard.press("x");
      }
      await ended(page);
      assert.equal(await output(page), expected);
      // The screen: each line echoed after its prompt, the program's output around it.
      const shown = (await rows(page)).join("");
      for (const line of lines) assert.ok(shown.includes(`: ${line}`), shown);
      assert.match(await status(page), /è terminato/);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

describe("the line being typed, edited as at a Windows console", () => {
  // Keys typed at somma_serie's question ({Name} a key), and the line the program gets: the line
  // as shown when Enter is pressed, never an escape code.
  const edits = [
    { keys: "45{Backspace}", line: "4" },
    { keys: "1{ArrowLeft}2", line: "21" },
    { keys: "123{ArrowLeft}{ArrowLeft}{Backspace}", line: "23" },
    { keys: "12345{Home}{Delete}{End}{Backspace}", line: "234" },
    { keys: "19{ArrowLeft}{ArrowLeft}{ArrowRight}8", line: "189" },
    { keys: "99{Escape}7", line: "7" },
    { keys: "4{F1}{PageDown}{Insert}{Alt+x}{ArrowUp}2", line: "42" },
    { keys: "{ArrowLeft}{Delete}{Backspace}{Home}3", line: "3" },
    { keys: "è", line: "è", again: "2" },
    // A control key that edits nothing is part of the line, shown as ^X.
    { keys: "4{Control+A}", line: "4\x01", shown: "4^A", again: "2" },
    { keys: "45{Control+Backspace}", line: "4" },
    { keys: "12{Home}{Backspace}3", line: "312" },
    { keys: "12{Home}{ArrowLeft}3", line: "312" },
    { keys: "1{ArrowRight}2", line: "12" },
    { keys: "12{ArrowDown}3", line: "123" },
  ];
  const literally = (text) => text.replace(/[\^$\\.*+?()[\]{}|]/g, "\\$&");
  for (const width of WIDTHS)
    for (const { keys, line, shown = line, again } of edits) {
      test(`${keys} at ${width} px shows ${shown} and sends it`, async () => {
        const page = await open("somma_serie", { width });
        await type(page, keys);
        await screenMatches(page, new RegExp(`${literally(shown)}$`));
        await type(page, "\n" + (again ? again + "\n" : ""));
        await ended(page);
        const sent = line + "\n" + (again ? again + "\n" : "");
        assert.equal(await output(page), nativeOutput("somma_serie", sent));
        assert.ok((await rows(page)).join("").startsWith(SERIE + shown));
        assert.deepEqual(page.errors, []);
        await page.close();
      });
    }

  test("Up and Down recall the lines typed earlier in this run, and a new run has none", async () => {
    const page = await open("fino_a_zero");
    await dialogue(page, ["5", "6"]);
    await promptAfter(page, NEXT.length * 2);
    await type(page, "{ArrowUp}{ArrowUp}{ArrowUp}{ArrowDown}");
    await screenMatches(page, new RegExp(`${NEXT}6$`));
    await type(page, "{ArrowUp}{Backspace}7\n");
    await promptAfter(page, NEXT.length * 3);
    await type(page, "0\n");
    await endsAsNative(page, "fino_a_zero", "5\n6\n7\n0\n");
    await page.getByRole("button", { name: "Ricomincia" }).click();
    await outputEndsWith(page, NEXT);
    await type(page, "{ArrowUp}0\n");
    await outputEndsWith(page, PAUSE);
    assert.equal(
      await output(page),
      nativeOutput("fino_a_zero", "0\n") + PAUSE,
    );
    await page.close();
  });

  test("Up and Down pass over a line typed twice in a row, and Down ends at an empty line", async () => {
    const page = await open("fino_a_zero");
    await dialogue(page, ["5", "5", "6"]);
    await promptAfter(page, NEXT.length * 3);
    await type(page, "{ArrowUp}{ArrowUp}{ArrowUp}{ArrowDown}");
    await screenMatches(page, new RegExp(`${NEXT}6$`));
    // Down past the newest line: an empty line again.
    await type(page, "{ArrowDown}");
    await screenMatches(page, new RegExp(`${NEXT.trimEnd()}$`));
    await page.close();
  });

  test("Up recalls the last hundred lines, no more", async () => {
    const page = await open("somma_successione");
    const lines = ["103", ...Array.from({ length: 102 }, (_, i) => `${i + 1}`)];
    await paste(page, lines.join("\n") + "\n");
    // A prompt for each value, the 103rd waiting.
    await page.waitForFunction(
      () =>
        globalThis.testRecord.output.split("Inserire un valore").length === 104,
    );
    for (let i = 0; i < 101; i++) await page.keyboard.press("ArrowUp");
    await screenMatches(page, /SUCCESSIONE: 3$/);
    await page.close();
  });

  test("an escape sequence split over two events is still one key", async () => {
    const page = await open("somma_serie");
    await paste(page, "1\x1b[");
    await paste(page, "D2\n");
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_serie", "21\n"));
    await page.close();
  });

  // The other forms of the editing keys (the cursor keys' application mode, other terminals'
  // Home and End), pasted as such a terminal would send them, edit the line as the usual ones do;
  // a key's sequence ends at its final byte, and what follows it is typed.
  const otherForms = [
    { pieces: ["1\x1b", "[D2\n"], line: "21" },
    { pieces: ["1\x1bO", "D2\n"], line: "21" },
    { pieces: ["12\x1b[D\x1b[D\x1bOC3\n"], line: "132" },
    { pieces: ["12\x1bOH3\n"], line: "312" },
    { pieces: ["12\x1b[1~3\n"], line: "312" },
    { pieces: ["12\x1b[7~3\n"], line: "312" },
    { pieces: ["12\x1b[H\x1bOF3\n"], line: "123" },
    { pieces: ["12\x1b[H\x1b[4~3\n"], line: "123" },
    { pieces: ["12\x1b[H\x1b[8~3\n"], line: "123" },
    // A bad entry, and the question again.
    { pieces: ["1\x1b[Dx\n"], line: "x1", again: "2" },
  ];
  for (const { pieces, line, again } of otherForms) {
    const shown = JSON.stringify(pieces.join(" | "));
    test(`${shown} pasted sends ${line}`, async () => {
      const page = await open("somma_serie");
      for (const piece of pieces) await paste(page, piece);
      if (again) {
        await promptAfter(page, SERIE.length);
        await type(page, again + "\n");
      }
      await ended(page);
      const sent = line + "\n" + (again ? again + "\n" : "");
      assert.equal(await output(page), nativeOutput("somma_serie", sent));
      await page.close();
    });
  }
  const recalls = [
    { pasted: "\x1bOA\n", line: "5" },
    { pasted: "9\x1b[A\x1bOB4\n", line: "4" },
  ];
  for (const { pasted, line } of recalls)
    test(`${JSON.stringify(pasted)} pasted after 5 sends ${line}`, async () => {
      const page = await open("fino_a_zero");
      await dialogue(page, ["5"]);
      await promptAfter(page, NEXT.length);
      await paste(page, pasted);
      await promptAfter(page, NEXT.length * 2);
      await type(page, "0\n");
      await endsAsNative(page, "fino_a_zero", `5\n${line}\n0\n`);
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

  test("Ctrl-J ends the line as Enter does", async () => {
    const page = await open("somma_serie");
    await type(page, "3");
    await page.keyboard.press("Control+J");
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_serie", "3\n"));
    assert.ok((await rows(page)).join("").startsWith(SERIE + "3CICLO"));
    await page.close();
  });

  test("Ctrl-D after some keys sends them, and a second one ends the input", async () => {
    const page = await open("somma_serie");
    await type(page, "34");
    await page.keyboard.press("Control+D");
    assert.ok(await running(page));
    await page.keyboard.press("Control+D");
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_serie", "34"));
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
});

describe("a resize or a rotation keeps the question and the line typed whole", () => {
  const sizes = [
    { name: "narrowed to a phone", from: [1366, 800], to: [360, 740] },
    { name: "a phone turned sideways", from: [360, 740], to: [740, 360] },
    { name: "a phone turned upright", from: [740, 360], to: [320, 640] },
  ];
  for (const { name, from, to } of sizes) {
    test(`${name}, and back`, async () => {
      const page = await open("ricerca_zero", { width: from[0] });
      await page.setViewportSize({ width: from[0], height: from[1] });
      await dialogue(page, ["3"]);
      await outputEndsWith(page, VALUE);
      await type(page, "12345{ArrowLeft}{ArrowLeft}");
      const question = VALUE + "12345";
      for (const [width, height] of [to, from]) {
        await page.setViewportSize({ width, height });
        // The question and the line read whole at the new width: from the question's first row
        // on, the rows it wraps to are full and the last one ends it.
        const deadline = Date.now() + DEADLINE;
        let drawn;
        let owned;
        while (Date.now() < deadline) {
          await rows(page);
          ({ drawn, owned } = await page.evaluate(
            (start) => {
              const measure = document.querySelector(
                ".xterm-char-measure-element",
              );
              const cell =
                measure.getBoundingClientRect().width /
                measure.textContent.length;
              const screenWidth = document
                .querySelector(".xterm-screen")
                .getBoundingClientRect().width;
              const columns = Math.floor(screenWidth / cell + 0.01);
              const drawn = [...document.querySelectorAll(".xterm-rows > div")]
                .map((row) => row.textContent)
                .filter((row) => row.length <= columns + 1);
              const first = drawn.findLastIndex((row) => row.startsWith(start));
              const owned = drawn.slice(first).filter((row) => row.trim());
              const full = owned
                .slice(0, -1)
                .every((row) => row.length === columns);
              return { drawn, owned: full ? owned.join("").trimEnd() : null };
            },
            VALUE.slice(0, 12),
          ));
          if (owned === question) break;
        }
        assert.equal(owned, question, `at ${width} px:\n${drawn.join("\n")}`);
      }
      // The next key goes where the cursor is: between the 3 and the 4.
      await type(page, "9");
      await screenMatches(page, /123945$/);
      await page.setViewportSize({ width: to[0], height: to[1] });
      await type(page, "\n");
      await outputEndsWith(page, VALUE + VALUE);
      await type(page, "0\n");
      await endsAsNative(page, "ricerca_zero", "3\n123945\n0\n");
      await page.close();
    });
  }

  // Where the owned line is other than one question and the line typed: the screen reads the
  // same after a rotation, each thing on it once, only its rows broken elsewhere.
  const owned = [
    {
      name: "the program ended, after the pause's line break",
      program: "fino_a_zero",
      async until(page) {
        await dialogue(page, ["0"]);
        await outputEndsWith(page, PAUSE);
        await page.keyboard.press("q");
        await ended(page);
      },
    },
    {
      name: "the program interrupted by Ctrl-C after a line of keys",
      program: "somma_serie",
      async until(page) {
        await type(page, "12");
        await page.keyboard.press("Control+C");
        await ended(page);
      },
    },
    {
      name: "the questions that answers typed ahead have left on one line",
      program: "somma_successione",
      async until(page) {
        await paste(page, "4\n5\n6\n");
        await page.waitForFunction(
          () => globalThis.testRecord.output.split("un valore").length === 4,
        );
      },
    },
  ];
  for (const { name, program, until } of owned)
    test(`${name}: turned sideways and back, the screen reads the same`, async () => {
      const page = await open(program, { width: 360 });
      await page.setViewportSize({ width: 360, height: 740 });
      await until(page);
      const before = await withoutBlanks(page);
      for (const [width, height] of [
        [740, 360],
        [360, 740],
      ]) {
        const across = await columns(page);
        await page.setViewportSize({ width, height });
        // Until the terminal has the new width and has drawn the screen again.
        const after = await readUntil(
          async () => ({
            text: await withoutBlanks(page),
            across: await columns(page),
          }),
          (now) => now.across !== across && now.text === before,
        );
        assert.equal(after.text, before, `at ${width} px`);
      }
      await page.close();
    });

  test("a rotation while the program computes, after Enter: its output follows the line at once", async () => {
    const page = await open("somma_serie", { width: 360 });
    await page.setViewportSize({ width: 360, height: 740 });
    // Seconds of loops, during which the owned line is empty.
    await type(page, "2147483647\n");
    await page.setViewportSize({ width: 740, height: 360 });
    await ended(page);
    assert.match(
      await screenMatches(page, /CICLO RIPETI/),
      /^Inserisci la dimensione della serie: 2147483647\nCICLO PER/,
    );
    await page.close();
  });

  test("a line typed while the terminal changes its width is shown, and its answer after it", async () => {
    const page = await open("somma_serie");
    await page.evaluate(
      () =>
        new Promise((resolve) => {
          const container = document.getElementById("console");
          let sizes = 0;
          // Called after the page's own observer, in the same turn: the terminal has erased its
          // line at the old width and has yet to draw it at the new one.
          new ResizeObserver((_, observer) => {
            if (++sizes === 1) {
              container.style.width = "400px";
              return;
            }
            observer.disconnect();
            const data = new DataTransfer();
            data.setData("text/plain", "12\n");
            document.querySelector(".xterm-helper-textarea").dispatchEvent(
              new ClipboardEvent("paste", {
                clipboardData: data,
                bubbles: true,
              }),
            );
            resolve();
          }).observe(container);
        }),
    );
    await ended(page);
    const piped = nativeOutput("somma_serie", "12\n");
    const expected = (SERIE + "12" + piped.slice(SERIE.length)).replace(
      /\s/g,
      "",
    );
    assert.equal(await screenWithoutBlanks(page, expected), expected);
    await page.close();
  });

  test("output that comes while a long line is typed ahead leaves nothing of it under the output", async () => {
    const page = await open("somma_serie");
    const typed = "1".repeat(200);
    await type(page, "2147483647\n");
    await paste(page, typed);
    await ended(page);
    const piped = nativeOutput("somma_serie", "2147483647\n");
    const expected = (
      SERIE +
      "2147483647" +
      piped.slice(SERIE.length) +
      typed
    ).replace(/\s/g, "");
    assert.equal(await screenWithoutBlanks(page, expected), expected);
    await page.close();
  });

  test("output that comes while a line is typed ahead goes before it", async () => {
    const page = await open("somma_serie");
    await type(page, "2147483647\n12");
    await ended(page);
    const shown = await screenMatches(page, /12$/);
    assert.match(
      shown,
      /^Inserisci la dimensione della serie: 2147483647\nCICLO PER/,
    );
    await page.close();
  });
});

describe("a line that ends at the last column, on the screen's last row", () => {
  const VALUE_PROMPT = "Inserire un valore della SUCCESSIONE: ";
  // Keys typed once the line, ending in 7, fills its last row; how the line then ends, and the
  // screen's last row, past the last column.
  const edits = [
    { keys: "{ArrowLeft}{End}8", end: "78", past: "8" },
    { keys: "{Home}{End}8", end: "78", past: "8" },
    { keys: "{Backspace}7{ArrowLeft}{ArrowRight}8", end: "78", past: "8" },
    { keys: "8{ArrowLeft}9", end: "798", past: "98" },
    // Ctrl-D hands the line over, which then stands before the cursor as the question does.
    { keys: "{Control+D}{ArrowLeft}8", end: "78", past: "8" },
  ];
  for (const width of WIDTHS)
    test(`at ${width} px, the key typed past the last column starts the next row`, async () => {
      const page = await open("somma_successione", { width });
      // Enough answers for the questions to reach the screen's last row, where a cursor moved
      // down stays put.
      await dialogue(page, ["99", ...Array(50).fill("1")]);
      const asked = (count) =>
        page.waitForFunction(
          ([prompt, count]) =>
            globalThis.testRecord.output.split(prompt).length === count + 1,
          [VALUE_PROMPT, count],
        );
      await asked(51);
      const across = await columns(page);
      const lines = [];
      for (const [i, { keys, end, past }] of edits.entries()) {
        // Zeros, then a 7: the question and the line fill their last row exactly.
        const fill = across - (VALUE_PROMPT.length % across);
        const typed = "0".repeat(fill - 1) + "7";
        await type(page, typed + keys);
        lines.push(typed.slice(0, -1) + end);
        const shown = VALUE_PROMPT + lines.at(-1);
        const drawn = await readUntil(
          () => rows(page),
          (now) => now.join("").endsWith(shown),
        );
        const where = `after ${typed}${keys}:\n${drawn.join("\n")}`;
        assert.ok(drawn.join("").endsWith(shown), where);
        // The line is on the screen's last row, alone on it: the keys past the last column.
        assert.equal(drawn.at(-1), past, where);
        await type(page, "\n");
        await asked(52 + i);
      }
      const answers = ["99", ...Array(50).fill("1"), ...lines];
      const written = await output(page);
      const piped = nativeOutput(
        "somma_successione",
        answers.join("\n") + "\n",
      );
      assert.equal(written, piped.slice(0, written.length));
      await page.close();
    });
});

describe("a key that ends the line with the cursor inside it", () => {
  // Longer than a row at each width, so that the cursor, at the line's start, is a row above
  // its end.
  const typed = "1".repeat(80);
  // The rows that the text fills at this width, as rows() reads them.
  const wrapped = (text, across) =>
    text.match(new RegExp(`.{1,${across}}`, "g")).map((row) => row.trimEnd());
  // Each key, and the lines then on screen: the line whole, what comes after it after its end.
  const keys = [
    { key: "Enter", lines: [SERIE + typed, SERIE] },
    { key: "Control+C", lines: [SERIE + typed + "^C"] },
  ];
  for (const width of WIDTHS)
    for (const { key, lines } of keys)
      test(`at ${width} px, ${key} after Home writes after the whole line`, async () => {
        const page = await open("somma_serie", { width });
        await type(page, typed + "{Home}");
        await page.keyboard.press(key);
        const across = await columns(page);
        const expected = lines.flatMap((line) => wrapped(line, across));
        const shown = await readUntil(
          async () => (await screen(page)).split("\n"),
          (now) => now.at(-1) === expected.at(-1),
        );
        assert.deepEqual(shown, expected);
        await page.close();
      });
});

describe("copy and paste", () => {
  let clipboardContext;
  before(async () => {
    clipboardContext = await newContext();
    await clipboardContext.grantPermissions(
      ["clipboard-read", "clipboard-write"],
      { origin: base },
    );
  });
  after(() => clipboardContext.close());
  const setClipboard = (page, text) =>
    page.evaluate((copied) => navigator.clipboard.writeText(copied), text);

  test("Ctrl-C with text selected copies it and the program goes on", async () => {
    const page = await open("somma_serie", { within: clipboardContext });
    const row = await page.locator(".xterm-rows > div").first().boundingBox();
    await page.mouse.click(row.x + 20, row.y + row.height / 2, {
      clickCount: 3,
    });
    await page.keyboard.press("Control+C");
    await page.waitForFunction(
      async (text) => (await navigator.clipboard.readText()).includes(text),
      SERIE.trim(),
    );
    assert.ok(await running(page));
    assert.doesNotMatch(await screen(page), /\^C/);
    await type(page, "3\n");
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_serie", "3\n"));
    await page.close();
  });

  // Keys typed around a paste, and what the program then reads: as if the text had been typed.
  const pastes = [
    {
      name: "Ctrl-V pastes into the line",
      program: "somma_serie",
      clipboard: "5",
      keys: "1{Control+V}2\n",
      piped: "152\n",
    },
    {
      name: "Ctrl-Shift-V pastes into the line, in the middle too",
      program: "somma_serie",
      clipboard: "77",
      keys: "12{ArrowLeft}{Control+Shift+V}\n",
      piped: "1772\n",
    },
    {
      name: "a pasted line after the first is dropped where typed-ahead input is",
      program: "fino_a_zero",
      clipboard: "5\n8\n",
      keys: "{Control+V}",
      then: "0\n",
      piped: "5\n0\n",
    },
  ];
  for (const width of WIDTHS)
    for (const { name, program, clipboard, keys, then, piped } of pastes) {
      test(`${name}, at ${width} px`, async () => {
        const page = await open(program, { within: clipboardContext, width });
        await setClipboard(page, clipboard);
        await type(page, keys);
        if (then) {
          await outputEndsWith(page, NEXT + NEXT);
          await type(page, then);
        }
        await endsAsNative(page, program, piped);
        await page.close();
      });
    }

  describe("with text selected", () => {
    // A triple click on the console's first row: the prompt selected.
    async function selectPrompt(page) {
      const row = await page.locator(".xterm-rows > div").first().boundingBox();
      await page.mouse.click(row.x + 20, row.y + row.height / 2, {
        clickCount: 3,
      });
    }

    test("Ctrl-Shift-C copies too, and C, V and Ctrl-D typed then go to the program", async () => {
      const page = await open("somma_serie", { within: clipboardContext });
      await setClipboard(page, "");
      await selectPrompt(page);
      await page.keyboard.press("Control+Shift+C");
      await page.waitForFunction(
        async (text) => (await navigator.clipboard.readText()).includes(text),
        SERIE.trim(),
      );
      assert.ok(await running(page));
      // Letters and control keys typed with the prompt still selected are keys like any other.
      await selectPrompt(page);
      await type(page, "cv");
      await screenMatches(page, new RegExp(`^${SERIE}cv$`));
      await type(page, "\n");
      await outputEndsWith(page, SERIE + SERIE);
      await selectPrompt(page);
      await page.keyboard.press("Control+D");
      await ended(page);
      assert.equal(await output(page), nativeOutput("somma_serie", "cv\n"));
      await page.close();
    });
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
        globalThis.testRecord.output.endsWith(": "),
      );
      let seen = (await output(page)).length;
      await paste(page, pasted);
      for (const line of typed) {
        await promptAfter(page, seen);
        seen = (await output(page)).length;
        await type(page, line + "\n");
      }
      await endsAsNative(page, program, piped);
      await page.close();
    });
  }

  // A megabyte, and a line exactly as long as a program's read, its line break included.
  const longLines = [
    { name: "a megabyte", length: 1 << 20 },
    { name: "a program's whole read (64 KiB)", length: 65535 },
  ];
  for (const { name, length } of longLines)
    test(`${name} pasted on one line is one bad entry, and the page goes on`, async () => {
      const page = await open("somma_serie");
      const digits = "9".repeat(length);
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
      const before = await screenMatches(
        page,
        new RegExp(`${PAUSE.trimEnd()}$`),
      );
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

describe("choosing a program", () => {
  const focused = (page) =>
    page.evaluate(
      () =>
        document.activeElement.className ||
        document.activeElement.id ||
        document.activeElement.textContent,
    );

  for (const width of WIDTHS)
    test(`browsing the list starts nothing; following a link starts its program, which takes the keys, at ${width} px`, async () => {
      const page = await open("somma_serie", { width });
      await page.getByRole("link", { name: "somma_serie" }).focus();
      for (const key of ["ArrowDown", "ArrowDown", "ArrowUp", "Tab", "Tab"])
        await page.keyboard.press(key);
      assert.equal(await focused(page), "somma_successione");
      assert.match(await status(page), /^somma_serie è in esecuzione/);
      assert.equal(await output(page), SERIE);
      assert.equal((await rows(page)).join("").trimEnd(), SERIE.trimEnd());
      await page.keyboard.press("Enter");
      await page.waitForFunction(() =>
        globalThis.testRecord.output.startsWith("Inserire la dimensione"),
      );
      assert.equal(new URL(page.url()).hash, "#somma_successione");
      await page.waitForFunction(
        () => document.activeElement.className === "xterm-helper-textarea",
      );
      assert.equal(
        await page
          .getByRole("link", { name: "somma_successione" })
          .getAttribute("aria-current"),
        "true",
      );
      assert.equal(await page.locator("#programs [aria-current]").count(), 1);
      await dialogue(page, ["1", "4"]);
      await outputEndsWith(page, PAUSE);
      await page.close();
    });

  test("the list offers the programs of programs.txt, in its order, each with its description", async () => {
    const page = await open("somma_serie");
    const items = await page.locator("#programs li").allTextContents();
    assert.deepEqual(
      items,
      PROGRAMS.map(
        ({ name, description }) =>
          `${name}: ${description[0].toLowerCase()}${description.slice(1)}`,
      ),
    );
    for (const { name } of PROGRAMS)
      assert.equal(
        await page
          .getByRole("link", { name, exact: true })
          .getAttribute("href"),
        `#${name}`,
      );
    await page.close();
  });

  test("the address is the program: a changed hash switches, Back and Forward move between the programs chosen", async () => {
    const page = await open("somma_serie");
    await page.getByRole("link", { name: "ricerca_zero" }).click();
    await outputEndsWith(page, SIZE);
    await page.evaluate(() => (location.hash = "#fino_a_zero"));
    await page.waitForFunction(
      (prompt) => globalThis.testRecord.output === prompt,
      NEXT,
    );
    assert.match(await status(page), /^fino_a_zero è in esecuzione/);
    await page.goBack();
    await page.waitForFunction(
      (prompt) => globalThis.testRecord.output === prompt,
      SIZE,
    );
    assert.match(await status(page), /^ricerca_zero è in esecuzione/);
    await page.goBack();
    await page.waitForFunction(
      (prompt) => globalThis.testRecord.output === prompt,
      SERIE,
    );
    await page.goForward();
    await page.waitForFunction(
      (prompt) => globalThis.testRecord.output === prompt,
      SIZE,
    );
    assert.match(await status(page), /^ricerca_zero è in esecuzione/);
    // The source beside it is the program's, byte for byte.
    await page.waitForFunction(
      (text) => document.querySelector("#source code").textContent === text,
      readFileSync(join(site, "programmi", "ricerca_zero.cpp"), "utf8"),
    );
    assert.equal(
      await page.locator("#source-name").textContent(),
      "ricerca_zero/main.cpp",
    );
    await page.close();
  });

  test("following the link of the program shown starts it again", async () => {
    const page = await open("somma_serie");
    await type(page, "7");
    await screenMatches(page, /serie: 7$/);
    await page.getByRole("link", { name: "somma_serie" }).click();
    await screenMatches(page, new RegExp(`^${SERIE.trimEnd()}$`));
    assert.equal(new URL(page.url()).hash, "#somma_serie");
    await type(page, "3\n");
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_serie", "3\n"));
    await page.close();
  });

  test("an address that names no program, opened first, says so and offers the list", async () => {
    const page = await context.newPage();
    await page.goto(`${base}#somma_tutto`);
    await page.waitForFunction(() =>
      document.getElementById("status").textContent.includes("somma_tutto"),
    );
    assert.match(
      await status(page),
      /«somma_tutto» non è uno degli esercizi.*elenco/,
    );
    assert.equal(await focused(page), "somma_serie");
    await page.close();
  });

  // Addresses that name a program loosely, or none: the program they stand for starts, and the
  // address then names it as the list does.
  const addresses = [
    { address: "", program: "somma_serie", prompt: SERIE },
    { address: "#", program: "somma_serie", prompt: SERIE },
    { address: "#%20Ricerca_Zero%20", program: "ricerca_zero", prompt: SIZE },
  ];
  for (const { address, program, prompt } of addresses)
    test(`the address «${address}» starts ${program} and then names it`, async () => {
      const page = await context.newPage();
      await page.goto(base + address);
      await outputEndsWith(page, prompt);
      assert.equal(await output(page), prompt);
      assert.match(
        await status(page),
        new RegExp(`^${program} è in esecuzione`),
      );
      assert.equal(new URL(page.url()).hash, `#${program}`);
      await page.close();
    });

  test("a name written in capitals is the program; a name that is not one says so and offers the list", async () => {
    const page = await context.newPage();
    await page.goto(`${base}#FINO_A_ZERO`);
    await outputEndsWith(page, NEXT);
    assert.equal(new URL(page.url()).hash, "#fino_a_zero");
    await page.evaluate(() => (location.hash = "#somma_tutto"));
    await page.waitForFunction(() =>
      document.getElementById("status").textContent.includes("somma_tutto"),
    );
    assert.match(
      await status(page),
      /«somma_tutto» non è uno degli esercizi.*elenco/,
    );
    assert.ok(!(await running(page)));
    assert.ok(await page.locator("#restart").isDisabled());
    assert.equal(await focused(page), "somma_serie");
    await page.keyboard.press("Enter");
    await outputEndsWith(page, SERIE);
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
    await page.waitForFunction(
      () => document.getElementById("console").dataset.state === "running",
    );
    await outputEndsWith(page, SERIE);
    await page.locator(".xterm-helper-textarea").focus();
    await type(page, "1\n");
    await endsAsNative(page, "somma_serie", "1\n");
    await page.close();
  });

  test("a line typed at once after Ricomincia, while the program ended with Ctrl-C was reading, goes to the new run", async () => {
    const page = await open("somma_serie");
    await page.keyboard.press("Control+C");
    await ended(page);
    // The click and the paste in one turn: the line comes before the new run's first read.
    await page.evaluate(() => {
      document.getElementById("restart").click();
      const data = new DataTransfer();
      data.setData("text/plain", "3\n");
      document
        .querySelector(".xterm-helper-textarea")
        .dispatchEvent(
          new ClipboardEvent("paste", { clipboardData: data, bubbles: true }),
        );
    });
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_serie", "3\n"));
    await page.close();
  });

  test("an error in a script once the page has started does not say it could not start", async () => {
    const page = await open("somma_serie");
    await page.addScriptTag({ content: "setTimeout(() => missing());" });
    // (rows() waits 20 ms and two frames: the error has come by then.)
    await rows(page);
    assert.match(await status(page), /^somma_serie è in esecuzione/);
    await page.close();
  });

  test("a paste with Ctrl-C in it ends the program there: what follows is neither shown nor sent", async () => {
    const page = await open("somma_serie");
    await paste(page, "12\x0334\n");
    await ended(page);
    assert.match(await status(page), /interrotto con Ctrl-C/);
    assert.match(await screen(page), /serie: 12\^C$/);
    assert.equal(await output(page), SERIE);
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

  test("an ended program looks ended: no live cursor, and the status says how to start again", async () => {
    const page = await open("somma_serie");
    const cursor = page.locator(".xterm-rows .xterm-cursor");
    await cursor.waitFor({ state: "attached" });
    await type(page, "2\n");
    await ended(page);
    await cursor.waitFor({ state: "detached" });
    assert.equal(
      await page.locator("#console").getAttribute("data-state"),
      "ended",
    );
    assert.match(await status(page), /è terminato.*«Ricomincia»/);
    await page.getByRole("button", { name: "Ricomincia" }).click();
    await cursor.waitFor({ state: "attached" });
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
    assert.equal(await focused(), "restart");
    await page.keyboard.press("Enter");
    await page.waitForFunction(
      () => document.activeElement.className === "xterm-helper-textarea",
    );
    await outputEndsWith(page, SERIE);
    await type(page, "2\n");
    await endsAsNative(page, "somma_serie", "2\n");
    await page.close();
  });

  test("a screen reader hears the prompts, the results and the pause, in Italian, with the switch off", async () => {
    const page = await open("ricerca_zero");
    const heard = (text) =>
      page.waitForFunction(
        (said) =>
          document.getElementById("announcements").textContent.includes(said),
        text,
      );
    assert.ok(
      !(await page.getByLabel("Modalità lettore di schermo").isChecked()),
    );
    await heard(SIZE.trim());
    const input = page.getByRole("textbox", {
      name: /^Console del programma: scrivere qui la risposta/,
    });
    assert.ok(await input.isVisible());
    await dialogue(page, ["1", "0"]);
    await heard("Il valore 0 e' presente nella SUCCESSIONE in posizione: 1");
    await heard(PAUSE.trim());
    assert.equal(
      await page.locator("#announcements").getAttribute("aria-live"),
      "polite",
    );
    await page.keyboard.press("Enter");
    await ended(page);
    await page.close();
  });

  test("the screen reader switch gives the terminal's rows to assistive technology, and is remembered", async () => {
    const own = await newContext();
    const page = await open("somma_serie", { within: own });
    await outputEndsWith(page, SERIE);
    const rowsTree = page.locator(".xterm-accessibility-tree");
    assert.equal(await rowsTree.count(), 0);
    await page.getByLabel("Modalità lettore di schermo").check();
    const tree = () =>
      page.waitForFunction(
        (prompt) =>
          document
            .querySelector(".xterm-accessibility-tree")
            ?.textContent.includes(prompt),
        SERIE.trim(),
      );
    await tree();
    await page.reload();
    await outputEndsWith(page, SERIE);
    assert.ok(await page.getByLabel("Modalità lettore di schermo").isChecked());
    await tree();
    await page.getByLabel("Modalità lettore di schermo").uncheck();
    await page.reload();
    await outputEndsWith(page, SERIE);
    assert.ok(
      !(await page.getByLabel("Modalità lettore di schermo").isChecked()),
    );
    await own.close();
  });

  test("switching program starts it afresh, with its source beside it", async () => {
    const page = await open("somma_serie");
    await type(page, "7");
    await page.getByRole("link", { name: "ricerca_zero" }).click();
    await outputEndsWith(page, SIZE);
    assert.equal(await output(page), SIZE);
    await screenMatches(page, new RegExp(`^${SIZE.trimEnd()}$`));
    await page.waitForFunction(
      (text) => document.querySelector("#source code").textContent === text,
      readFileSync(join(site, "programmi", "ricerca_zero.cpp"), "utf8"),
    );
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

  test("is in Italian, and nothing is cut or scrolls sideways at 360 and 320 px", async () => {
    const page = await open("somma_cicli");
    assert.equal(await page.locator("html").getAttribute("lang"), "it");
    for (const width of [360, 320]) {
      await page.setViewportSize({ width, height: 740 });
      await page.waitForFunction(
        (most) => document.documentElement.scrollWidth <= most,
        width,
      );
      const cut = await page.evaluate(() =>
        [
          ...document.querySelectorAll(
            "h1, p:not(.screen-reader-only), li, a, button, label, #status, #source-name",
          ),
        ]
          .filter((element) => element.scrollWidth > element.clientWidth + 1)
          .filter((element) => getComputedStyle(element).display !== "inline")
          .map((element) => element.outerHTML.slice(0, 80)),
      );
      assert.deepEqual(cut, [], `at ${width} px`);
    }
    await page.close();
  });

  test("on a touch screen: Invio, Fine input and Interrompi, the help says so, and the keyboard stays", async () => {
    const touch = await newContext(PHONE);
    const page = await open("fino_a_zero", { within: touch });
    const help = page.locator("#console-help");
    assert.match(await help.innerText(), /«Invio» manda la riga/);
    assert.doesNotMatch(await help.innerText(), /Ctrl-D/);
    await type(page, "5");
    await page.getByRole("button", { name: "Invio" }).tap();
    await outputEndsWith(page, NEXT + NEXT);
    assert.equal(
      await page.evaluate(() => document.activeElement.className),
      "xterm-helper-textarea",
    );
    await page.getByRole("button", { name: "Fine input" }).tap();
    await ended(page);
    assert.equal(await output(page), nativeOutput("fino_a_zero", "5\n"));
    await page.getByRole("button", { name: "Ricomincia" }).tap();
    await outputEndsWith(page, NEXT);
    await page.getByRole("button", { name: "Interrompi" }).tap();
    await ended(page);
    assert.match(await status(page), /interrotto/);
    await touch.close();
    // With a mouse and a keyboard, the keys are not shown.
    const desk = await open("fino_a_zero");
    assert.ok(!(await desk.getByRole("button", { name: "Invio" }).isVisible()));
    await desk.close();
  });

  test("ships no test hook, and holds no program's whole output", async () => {
    const page = await open("somma_cicli");
    assert.equal(
      await page.evaluate(() => typeof globalThis.esercizi),
      "undefined",
    );
    for (const file of readdirSync(site).filter((name) =>
      /\.(js|html)$/.test(name),
    ))
      assert.doesNotMatch(
        readFileSync(join(site, file), "utf8"),
        /globalThis\.esercizi|firstOutputShown|testRecord/,
        file,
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
      remove: ["WebAssembly"],
      message: /non ha WebAssembly, che esegue i programmi, che servono/,
    },
    {
      name: "in a browser without module workers or ResizeObserver, it names both",
      remove: ["Worker", "ResizeObserver"],
      message:
        /non ha i Web Worker di tipo modulo, ResizeObserver, che servono/,
    },
  ];
  for (const { name, url, remove = [], message } of problems) {
    test(name, async () => {
      const page = await context.newPage();
      await page.addInitScript((names) => {
        for (const feature of names) delete globalThis[feature];
      }, remove);
      await page.goto(url ? url() : `${base}#somma_serie`);
      await page.waitForFunction(
        () => document.documentElement.dataset.page === "problem",
      );
      assert.match(await status(page), message);
      assert.equal(await page.locator("#status").getAttribute("role"), "alert");
      assert.ok(await page.locator("#restart").isDisabled());
      await page.close();
    });
  }
});

describe("the console for a screen reader, a touch screen and the eye", () => {
  const screenReaderSwitch = (page) =>
    page.getByLabel("Modalità lettore di schermo");

  test("with the switch off, each announcement is the new output alone, as the program wrote it", async () => {
    const page = await open("ricerca_zero");
    const announced = (text) =>
      page.waitForFunction(
        (said) => document.getElementById("announcements").textContent === said,
        text,
      );
    await announced(SIZE.trim());
    await dialogue(page, ["2"]);
    await announced(VALUE.trim());
    await page.close();
  });

  test("with the switch off, a program chosen before the last one's output was announced is heard alone", async () => {
    const page = await open("ricerca_zero");
    await outputEndsWith(page, SIZE);
    await type(page, "2\n");
    await outputEndsWith(page, VALUE);
    // Within the moment that the announcement waits for more output.
    await page.getByRole("link", { name: "fino_a_zero" }).click();
    await page.waitForFunction(
      (prompt) =>
        document.getElementById("announcements").textContent.endsWith(prompt),
      NEXT.trim(),
    );
    assert.equal(
      await page.locator("#announcements").textContent(),
      NEXT.trim(),
    );
    await page.close();
  });

  test("with the switch off, a long answer is announced by its end, at most 2000 characters", async () => {
    const page = await open("somma_successione");
    await outputEndsWith(page, SIZE);
    // Sixty prompts for sixty values, the sum and the pause: some 2400 characters at once.
    const values = Array.from({ length: 60 }, (_, i) => `${i + 1}`);
    await paste(page, ["60", ...values].join("\n") + "\n");
    await page.waitForFunction(
      (pause) =>
        document.getElementById("announcements").textContent.endsWith(pause),
      PAUSE.trim(),
    );
    const heard = await page.locator("#announcements").textContent();
    assert.ok(heard.length <= 2000, `${heard.length} characters`);
    assert.match(heard, /La SOMMA dei valori della SUCCESSIONE e': 1830\n/);
    await page.keyboard.press("Enter");
    await ended(page);
    await page.close();
  });

  test("with the switch on, the terminal's rows speak and nothing is announced twice", async () => {
    const page = await open("ricerca_zero");
    await outputEndsWith(page, SIZE);
    await screenReaderSwitch(page).check();
    // Every text the page's own announcements take from here on.
    await page.evaluate(() => {
      globalThis.announcedSince = [];
      const region = document.getElementById("announcements");
      new MutationObserver(() =>
        globalThis.announcedSince.push(region.textContent),
      ).observe(region, {
        childList: true,
        characterData: true,
        subtree: true,
      });
    });
    await page.locator(".xterm-helper-textarea").focus();
    await dialogue(page, ["2", "5"]);
    await outputEndsWith(page, VALUE + VALUE);
    // Switched off again: the next output is announced, and it alone.
    await screenReaderSwitch(page).uncheck();
    await page.locator(".xterm-helper-textarea").focus();
    await type(page, "0\n");
    await page.waitForFunction(
      (pause) =>
        document.getElementById("announcements").textContent.endsWith(pause),
      PAUSE.trim(),
    );
    const announced = await page.evaluate(() => globalThis.announcedSince);
    assert.ok(
      announced.every((text) => !text.includes(VALUE.trim())),
      announced.join("\n"),
    );
    await page.keyboard.press("Enter");
    await ended(page);
    await page.close();
  });

  test("with the switch on, too much output at once is said to be so, in Italian", async () => {
    const own = await newContext();
    const page = await open("somma_successione", { within: own });
    await screenReaderSwitch(page).check();
    await page.getByRole("button", { name: "Ricomincia" }).click();
    await outputEndsWith(page, SIZE);
    const values = Array.from({ length: 30 }, (_, i) => `${i + 1}`);
    await paste(page, ["30", ...values].join("\n") + "\n");
    await page.waitForFunction(() =>
      document
        .querySelector(".xterm .live-region")
        ?.textContent.endsWith(
          "Troppo testo da leggere: andare alla console per leggerlo",
        ),
    );
    await own.close();
  });

  test("in a browser that keeps no site data, the switch starts off and still works", async () => {
    const page = await context.newPage();
    await page.addInitScript(() =>
      Object.defineProperty(globalThis, "localStorage", {
        get() {
          throw new DOMException("site data blocked", "SecurityError");
        },
      }),
    );
    const errors = [];
    page.on("pageerror", (error) => errors.push(error));
    await page.goto(`${base}#somma_serie`);
    await outputEndsWith(page, SERIE);
    assert.ok(!(await screenReaderSwitch(page).isChecked()));
    assert.equal(await page.locator(".xterm-accessibility-tree").count(), 0);
    await screenReaderSwitch(page).check();
    await page.waitForFunction(() =>
      document
        .querySelector(".xterm-accessibility-tree")
        ?.textContent.includes("Inserisci la dimensione"),
    );
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("a touch key leaves the focus in the terminal all along: the keyboard does not close", async () => {
    const touch = await newContext(PHONE);
    const page = await open("fino_a_zero", { within: touch });
    await page.evaluate(() => {
      globalThis.terminalBlurs = 0;
      document
        .querySelector(".xterm-helper-textarea")
        .addEventListener("blur", () => globalThis.terminalBlurs++);
    });
    await type(page, "5");
    await page.getByRole("button", { name: "Invio" }).tap();
    await outputEndsWith(page, NEXT + NEXT);
    assert.equal(await page.evaluate(() => globalThis.terminalBlurs), 0);
    await touch.close();
  });

  test("each line of output starts at the first column, as at a terminal", async () => {
    const page = await open("somma_cicli");
    await ended(page);
    assert.equal(await screen(page), nativeOutput("somma_cicli", "").trimEnd());
    await page.close();
  });

  test("after each resize the terminal is as wide as the console: nothing cut off, no room left", async () => {
    const page = await open("somma_serie");
    // The terminal's drawn width against the console's: short of it by the scrollbar and less
    // than a cell, under three cells.
    const fitted = ({ room, drawn, cell }) =>
      drawn <= room && drawn > room - 3 * cell;
    const fits = () =>
      page.evaluate(() => {
        const box = document.getElementById("console");
        const style = getComputedStyle(box);
        const room =
          box.clientWidth -
          parseFloat(style.paddingLeft) -
          parseFloat(style.paddingRight);
        const drawn = document
          .querySelector(".xterm-screen")
          .getBoundingClientRect().width;
        const measure = document.querySelector(".xterm-char-measure-element");
        const cell =
          measure.getBoundingClientRect().width / measure.textContent.length;
        return { room, drawn, cell };
      });
    for (const [width, height] of [
      [360, 740],
      [1366, 800],
      [740, 360],
    ]) {
      await page.setViewportSize({ width, height });
      const deadline = Date.now() + DEADLINE;
      let size = await fits();
      while (!fitted(size) && Date.now() < deadline) {
        await rows(page);
        size = await fits();
      }
      assert.ok(fitted(size), `at ${width} px: ${JSON.stringify(size)}`);
    }
    await type(page, "3\n");
    await endsAsNative(page, "somma_serie", "3\n");
    await page.close();
  });

  test("the cursor blinks while a program runs, after Ricomincia too", async () => {
    const page = await open("somma_serie");
    const blinking = page.locator(
      ".xterm-rows .xterm-cursor.xterm-cursor-blink",
    );
    await blinking.waitFor({ state: "attached" });
    await type(page, "2\n");
    await ended(page);
    await blinking.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Ricomincia" }).click();
    await outputEndsWith(page, SERIE);
    await blinking.waitFor({ state: "attached" });
    await page.close();
  });
});

describe("a host that misbehaves: each failure is said, in Italian, and a retry works", () => {
  let host;
  before(async () => {
    host = await startServer(site);
  });
  after(() => host.close());

  async function visit(program) {
    const page = await context.newPage();
    page.errors = [];
    page.on("pageerror", (error) => page.errors.push(error));
    await page.goto(`${host.url}#${program}`);
    return page;
  }
  const statusSays = (page, pattern) =>
    page.waitForFunction(
      (source) =>
        new RegExp(source).test(document.getElementById("status").textContent),
      pattern.source,
    );

  // The page's own script, which cannot be retried from the page.
  const pageScript = [
    { name: "page.js missing", fault: { status: 404 } },
    {
      name: "page.js sent as application/octet-stream",
      fault: { type: "application/octet-stream" },
    },
    { name: "page.js sent as text/plain", fault: { type: "text/plain" } },
  ];
  for (const { name, fault } of pageScript) {
    test(name, async () => {
      host.faults.set("/page.js", fault);
      try {
        const page = await visit("somma_serie");
        await page.waitForFunction(
          () => document.documentElement.dataset.page === "problem",
        );
        assert.match(await status(page), /page\.js.*JavaScript/);
        assert.ok(await page.locator("#restart").isDisabled());
        assert.equal(
          await page.locator("#console").getAttribute("data-state"),
          "error",
        );
        await page.close();
      } finally {
        host.faults.clear();
      }
    });
  }

  // The program's thread and the program: said, and retried once the host is right again.
  const starts = [
    {
      name: "worker.js missing",
      path: "/worker.js",
      fault: { status: 404 },
      message: /worker\.js/,
    },
    {
      name: "worker.js sent as text/plain",
      path: "/worker.js",
      fault: { type: "text/plain" },
      message: /worker\.js.*JavaScript/,
    },
    {
      name: "the program missing",
      path: "/programmi/somma_serie.wasm",
      fault: { status: 404 },
      message: /somma_serie\.wasm: errore 404/,
    },
    {
      name: "the program not a program (a page of errors, with status 200)",
      path: "/programmi/somma_serie.wasm",
      fault: { body: "<h1>Non trovato</h1>", type: "text/html" },
      message:
        /Non è stato possibile caricare il programma somma_serie \(programmi\/somma_serie\.wasm: la rete o il file non vanno\)/,
    },
  ];
  // The host mended: Ricomincia fetches somma_serie again, which runs as the native one does.
  async function mendedAndRetried(page) {
    host.faults.clear();
    await page.getByRole("button", { name: "Ricomincia" }).click();
    await outputEndsWith(page, SERIE);
    await type(page, "3\n");
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_serie", "3\n"));
  }
  for (const { name, path, fault, message } of starts) {
    test(`${name}: the page says so and Ricomincia retries`, async () => {
      host.faults.set(path, fault);
      const page = await visit("somma_serie");
      await statusSays(page, message);
      assert.match(await status(page), /«Ricomincia» per riprovare/);
      assert.equal(
        await page.locator("#console").getAttribute("data-state"),
        "error",
      );
      assert.ok(await page.locator("#restart").isEnabled());
      await mendedAndRetried(page);
      await page.close();
    });
  }

  // A WebAssembly module with nothing in it: it compiles, but has no program to start.
  const EMPTY_MODULE = Buffer.from([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
  ]);
  // A program that stops with an error: the page says so, in Italian, and keeps what it wrote.
  const failures = [
    {
      name: "fails as it starts",
      body: EMPTY_MODULE,
      shown: /^$/,
    },
    {
      name: "traps as it runs, after a line of output",
      // As wasm-as assembles this:
      //   (module
      //     (import "wasi_snapshot_preview1" "fd_write" (func $fd_write (param i32 i32 i32 i32) (result i32)))
      //     (memory (export "memory") 1)
      //     (data (i32.const 16) "\18\00\00\00\05\00\00\00ciao\n")
      //     (global (export "suspended_stack") i32 (i32.const 1024))
      //     (global (export "suspended_stack_size") i32 (i32.const 2048))
      //     (func (export "asyncify_get_state") (result i32) (i32.const 0))
      //     (func (export "_start")
      //       (drop (call $fd_write (i32.const 1) (i32.const 16) (i32.const 1) (i32.const 8)))
      //       (unreachable)))
      body: Buffer.from(
        "AGFzbQEAAAABEANgBH9/f38Bf2AAAX9gAAACIwEWd2FzaV9zbmFwc2hvdF9wcmV2aWV3MQhmZF93cml0ZQAAAwMCAQIFAwEAAQYNAn8AQYAIC38AQYAQCwdRBQZtZW1vcnkCAA9zdXNwZW5kZWRfc3RhY2sDABRzdXNwZW5kZWRfc3RhY2tfc2l6ZQMBEmFzeW5jaWZ5X2dldF9zdGF0ZQABBl9zdGFydAACChUCBABBAAsOAEEBQRBBAUEIEAAaAAsLEwEAQRALDRgAAAAFAAAAY2lhbwo=",
        "base64",
      ),
      shown: /^ciao$/,
    },
  ];
  for (const { name, body, shown } of failures)
    test(`a program that ${name}: the page says it stopped for an error, in Italian`, async () => {
      host.faults.set("/programmi/somma_serie.wasm", {
        body,
        type: "application/wasm",
      });
      try {
        const page = await visit("somma_serie");
        // (A normal end too, which must not be said.)
        await statusSays(page, /errore inatteso|è terminato/);
        assert.equal(
          await status(page),
          "somma_serie si è fermato per un errore inatteso. Premere «Ricomincia» per avviarlo di nuovo.",
        );
        assert.equal(
          await page.locator("#console").getAttribute("data-state"),
          "error",
        );
        assert.ok(await page.locator("#restart").isEnabled());
        await screenMatches(page, shown);
        await page.close();
      } finally {
        host.faults.clear();
      }
    });

  test("a program that failed as it started is fetched again by Ricomincia, once the host has it right", async () => {
    host.faults.set("/programmi/somma_serie.wasm", {
      body: EMPTY_MODULE,
      type: "application/wasm",
    });
    try {
      const page = await visit("somma_serie");
      await statusSays(page, /errore inatteso/);
      await mendedAndRetried(page);
      await page.close();
    } finally {
      host.faults.clear();
    }
  });

  test("a program sent as application/octet-stream runs all the same", async () => {
    host.faults.set("/programmi/somma_cicli.wasm", {
      type: "application/octet-stream",
    });
    try {
      const page = await visit("somma_cicli");
      await ended(page);
      assert.equal(await output(page), nativeOutput("somma_cicli", ""));
      await page.close();
    } finally {
      host.faults.clear();
    }
  });

  test("a missing source says why in its pane; a slow one never shows under another's name", async () => {
    host.faults.set("/programmi/fino_a_zero.cpp", { status: 404 });
    host.faults.set("/programmi/somma_serie.cpp", { delay: 1500 });
    try {
      const page = await visit("fino_a_zero");
      const pane = page.locator("#source code");
      await page.waitForFunction(() =>
        document.querySelector("#source code").textContent.includes("404"),
      );
      assert.match(
        await pane.textContent(),
        /Il sorgente di fino_a_zero non è disponibile: il server ha risposto 404/,
      );
      const late = page.waitForEvent("requestfinished", (request) =>
        request.url().endsWith("/somma_serie.cpp"),
      );
      await page.getByRole("link", { name: "somma_serie" }).click();
      // While it comes, the pane says so under its name.
      await page.waitForFunction(
        () =>
          document.getElementById("source-name").textContent ===
          "somma_serie/main.cpp",
      );
      assert.equal(await pane.textContent(), "Caricamento del sorgente…");
      await page.getByRole("link", { name: "ricerca_zero" }).click();
      const source = readFileSync(
        join(site, "programmi", "ricerca_zero.cpp"),
        "utf8",
      );
      await page.waitForFunction(
        (text) => document.querySelector("#source code").textContent === text,
        source,
      );
      // somma_serie's source arrives after ricerca_zero's, and is not shown.
      await late;
      await rows(page);
      assert.equal(await pane.textContent(), source);
      await page.close();
    } finally {
      host.faults.clear();
    }
  });

  test("a source that the network drops says so in its pane, and the program runs", async () => {
    const page = await context.newPage();
    await page.route("**/programmi/somma_cicli.cpp", (route) =>
      route.abort("connectionreset"),
    );
    await page.goto(`${host.url}#somma_cicli`);
    await page.waitForFunction(() =>
      document.querySelector("#source code").textContent.includes("rete"),
    );
    assert.equal(
      await page.locator("#source code").textContent(),
      "Il sorgente di somma_cicli non è arrivato: la rete non ha risposto.",
    );
    await ended(page);
    assert.equal(await output(page), nativeOutput("somma_cicli", ""));
    await page.close();
  });

  // A program chosen, then another before the first has come: whether the first comes late or
  // fails late, the one chosen after it runs, and the page says so.
  const lateOnes = [
    { name: "arrives late", fault: { delay: 1500 }, event: "requestfinished" },
    // (The body of a 404 is never read: its request never finishes.)
    {
      name: "fails late",
      fault: { delay: 1500, status: 404 },
      event: "response",
    },
  ];
  for (const { name, fault, event } of lateOnes)
    test(`a program that ${name} does not stand for the one chosen after it`, async () => {
      host.faults.set("/programmi/somma_serie.wasm", fault);
      try {
        const page = await context.newPage();
        const late = page.waitForEvent(event, (arrived) =>
          arrived.url().endsWith("/somma_serie.wasm"),
        );
        await page.goto(`${host.url}#somma_serie`);
        await statusSays(page, /^Avvio di somma_serie/);
        await page.getByRole("link", { name: "fino_a_zero" }).click();
        await outputEndsWith(page, NEXT);
        await late;
        await rows(page);
        assert.equal(await output(page), NEXT);
        assert.match(await status(page), /^fino_a_zero è in esecuzione/);
        assert.ok(await running(page));
        await type(page, "0\n");
        await outputEndsWith(page, PAUSE);
        await page.close();
      } finally {
        host.faults.clear();
      }
    });

  test("keys that move the cursor while a slow program loads: its first question is on the first row", async () => {
    host.faults.set("/programmi/somma_serie.wasm", { delay: 1500 });
    try {
      const page = await visit("somma_serie");
      await page.waitForFunction(
        () =>
          document.getElementById("console").dataset.state === "running" &&
          globalThis.testRecord.output === "",
      );
      // The terminal is there before the program: it takes keys while the program comes.
      await page.locator(".xterm-helper-textarea").waitFor({ timeout: 1000 });
      assert.equal(await output(page), "");
      await page.locator(".xterm-helper-textarea").focus();
      await type(page, "{ArrowLeft}{Home}{ArrowUp}");
      await outputEndsWith(page, SERIE);
      await screenMatches(page, new RegExp(`^${SERIE.trimEnd()}$`));
      await page.close();
    } finally {
      host.faults.clear();
    }
  });

  test("every file slow (400 ms each): the page starts all the same", async () => {
    for (const file of [
      "/",
      "/index.html",
      "/page.js",
      "/worker.js",
      "/style.css",
      "/programmi/somma_serie.wasm",
    ])
      host.faults.set(file, { delay: 400 });
    try {
      const page = await visit("somma_serie");
      await outputEndsWith(page, SERIE);
      assert.deepEqual(page.errors, []);
      await page.close();
    } finally {
      host.faults.clear();
    }
  });
});
