// What the step view's browser tests share: the site and the native programs they are compared
// with, the page opened in the view, and the waits and reads of what the view shows.
import { after, before } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { serveSite } from "./serve.mjs";
import { tracedSteps } from "./traced.mjs";
import { readTable } from "../stepview/step-table.mjs";
import { PAUSING } from "../programs.mjs";
export { PAUSING };

export const site = process.env.WEB_SITE_DIR;
export const native = process.env.NATIVE_PROGRAMS_DIR;
if (!site || !native)
  throw new Error("WEB_SITE_DIR and NATIVE_PROGRAMS_DIR must be set");
export const DEADLINE = 10_000;
export const PAUSE = "Premere un tasto per continuare . . . ";

export function table(program) {
  return readTable(
    readFileSync(join(site, "programmi", `${program}.steps.json`), "utf8"),
  );
}

// The steps the traced program shows under Node for this input: [{step, line, values}].
export function nodeSteps(program, input) {
  return tracedSteps(site, program, input, DEADLINE);
}

export function nativeOutput(program, input) {
  const result = spawnSync(join(native, program), { input, timeout: DEADLINE });
  assert.equal(result.status, 0);
  const output = result.stdout.toString("latin1");
  return PAUSING.has(program) ? output + PAUSE + "\n" : output;
}

// The page at a program, in the step view, its first step shown, the focus on Passo.
export async function openStepView(served, program) {
  const page = await served.context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${served.base}#${program}`);
  await page.waitForFunction(() => globalThis.testRecord?.output.length > 0);
  // By the keyboard: Tab from the terminal to the button, and Enter.
  await page.focus("#step-by-step");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() =>
    document.activeElement?.matches("#step-view [data-action=step]"),
  );
  await waitForPosition(page, 1);
  return { page, errors };
}

export const position = (page) => page.textContent("#step-view .position");

// What the page shows, for a failure's message.
export async function state(page) {
  return page.evaluate(() => ({
    position: document.querySelector("#step-view .position")?.textContent,
    status: document.getElementById("status").textContent,
    focus: document.activeElement?.outerHTML.slice(0, 60),
    output: globalThis.testRecord.output.slice(-80),
  }));
}

// Until the view shows the n-th step.
export async function waitForPosition(page, n) {
  try {
    await page.waitForFunction(
      (wanted) =>
        document
          .querySelector("#step-view .position")
          ?.textContent.startsWith(`passo ${wanted},`),
      n,
    );
  } catch (error) {
    throw new Error(
      `step ${n} not shown: ${JSON.stringify(await state(page))}`,
      { cause: error },
    );
  }
}

export async function waitForEnd(page) {
  try {
    await page.waitForFunction(
      () => document.getElementById("console").dataset.state !== "running",
    );
  } catch (error) {
    throw new Error(
      `the program has not ended: ${JSON.stringify(await state(page))}`,
      {
        cause: error,
      },
    );
  }
}

// The variables as the view shows them: {name: value}.
export function shownValues(page) {
  return page.$$eval("#step-view .variables tbody tr", (rows) =>
    Object.fromEntries(
      rows.map((row) => [
        row.querySelector("th").textContent,
        row.querySelector(".value").firstChild.textContent,
      ]),
    ),
  );
}

// The variables pane as a learner reads it: its columns' names, a row a variable as [name,
// type, the value's cell as read aloud, the row's class], and the notes for a screen reader
// that are drawn on the screen (none should be).
export function shownVariables(page) {
  return page.$eval("#step-view .variables", (table) => ({
    notesDrawn: [...table.querySelectorAll(".value span")]
      .filter((note) => note.getBoundingClientRect().width > 1)
      .map((note) => note.textContent),
    columns: [...table.querySelectorAll("thead th[scope=col]")].map(
      (cell) => cell.textContent,
    ),
    rows: [...table.querySelectorAll("tbody tr")].map((row) => [
      row.querySelector("th[scope=row] code").textContent,
      row.querySelector("td.type code").textContent,
      row.querySelector("td.value").textContent,
      row.className,
    ]),
  }));
}

// The code pane as shown: a row a line, [its number, its text, whether it is marked lit], each
// number hidden from a screen reader; the text of each lit range (a <mark> a line); and whether
// each row ends its line, for the code copied from the pane.
export function shownSource(page) {
  return page.$eval("#step-view .code-pane code", (code) => {
    const rows = [...code.querySelectorAll(".line")];
    return {
      rows: rows.map((row) => [
        Number(row.querySelector(".number[aria-hidden=true]")?.textContent),
        row.querySelector(".text").textContent,
        row.classList.contains("current"),
      ]),
      marks: [...code.querySelectorAll("mark[aria-current=step]")].map(
        (mark) => mark.textContent,
      ),
      lineEnds: rows.every((row) => row.lastChild.textContent === "\n"),
    };
  });
}

// The code pane's rows as shownSource gives them for `text` (a file's text), the lines from
// `begin` to `end` lit; an empty line shows a blank.
export const sourceRows = (text, { begin, end } = { begin: 0, end: -1 }) =>
  text
    .replace(/\n$/, "")
    .split("\n")
    .map((line, i) => [i + 1, line || " ", i + 1 >= begin && i + 1 <= end]);

// The text of a step's range, a line a piece, as the code pane's <mark>s hold it.
export const rangeText = (text, { begin, end }) =>
  text
    .split("\n")
    .slice(begin.line - 1, end.line)
    .map((line, i, all) =>
      line.slice(
        i === 0 ? begin.column : 0,
        i === all.length - 1 ? end.column : undefined,
      ),
    );

// The trace tables as shown: each its caption, whether it is hidden, its columns' names (each
// a column's header), and its rows as {classes, cells: the cells' texts}.
export function shownTraceTables(page) {
  return page.$$eval("#step-view .trace table", (tables) =>
    tables.map((table) => ({
      caption: table.caption.textContent,
      hidden: table.hidden,
      columns: [...table.tHead.rows[0].cells].map((cell) =>
        cell.matches("th[scope=col]") ? cell.textContent : null,
      ),
      rows: [...table.tBodies[0].rows].map((row) => ({
        classes: row.className,
        cells: [...row.cells].map((cell) => cell.textContent),
      })),
    })),
  );
}

// The trace tables shownTraceTables should read after the steps `seen` (nodeSteps'), none
// counted: a row at each of a loop's tests, numbered from 1 each time the loop is entered, with
// the values there and whether the test held (the next step inside the loop), or "…" if no step
// came after it yet; a row between two entries.
export function traceTables({ steps, loops, variables }, seen) {
  const forms = { for: "PER", while: "MENTRE", do: "RIPETI" };
  return loops.map((loop) => {
    const columns = steps[loop.test].scope.map((i) => variables[i].name);
    const rows = [];
    let pass = 0;
    seen.forEach(({ step, values }, i) => {
      if (step !== loop.test) return;
      const next = seen[i + 1]?.step;
      if (pass === 0 && rows.length > 0)
        rows.push({ classes: "again", cells: ["di nuovo nel ciclo"] });
      pass++;
      const held =
        next === undefined
          ? "…"
          : next >= loop.first && next <= loop.last
            ? "vero"
            : "falso";
      rows.push({
        classes: "",
        cells: [String(pass), ...columns.map((name) => values[name]), held],
      });
      if (held === "falso") pass = 0;
    });
    return {
      caption: `Ciclo ${forms[loop.kind]} di riga ${loop.line} (${loop.kind})`,
      hidden: rows.length === 0,
      columns: ["Passaggio", ...columns, "Test"],
      rows,
    };
  });
}

// Until the keys are the view's again (a step after a key or an answer), or the program asks at
// the terminal (its focus) with more written than `before`: "view", "console" or "ended".
export async function settle(page, before) {
  const where = await page.waitForFunction((written) => {
    const focus = document.activeElement;
    if (focus?.closest("#step-view")) return "view";
    if (
      focus?.closest("#console") &&
      globalThis.testRecord.output.length > written
    )
      return "console";
    return (
      document.getElementById("console").dataset.state !== "running" && "ended"
    );
  }, before);
  return where.jsonValue();
}

export const written = (page) =>
  page.evaluate(() => globalThis.testRecord.output.length);

// Types a line at the terminal once the program asks for it; resolves as settle() does.
export async function answer(page, line) {
  await page.waitForFunction(() => document.activeElement?.closest("#console"));
  const before = await written(page);
  await page.keyboard.type(line);
  await page.keyboard.press("Enter");
  return settle(page, before);
}

// From here on, the page keeps the time each new step number was shown (performance.now()),
// and the time of each key the view took: globalThis.stepTimes, globalThis.keyTimes.
export function watchSteps(page) {
  return page.evaluate(() => {
    const shown = document.querySelector("#step-view .position");
    const number = () => Number(/^passo (\d+),/.exec(shown.textContent)?.[1]);
    globalThis.stepTimes = [[number(), performance.now()]];
    globalThis.keyTimes = [];
    new MutationObserver(() => {
      const n = number();
      if (n && n !== globalThis.stepTimes.at(-1)[0])
        globalThis.stepTimes.push([n, performance.now()]);
    }).observe(shown, { childList: true, characterData: true, subtree: true });
    document.addEventListener(
      "keydown",
      (event) => globalThis.keyTimes.push([event.key, event.timeStamp]),
      true,
    );
  });
}

// The step number on screen.
export const stepNumber = (page) =>
  page.evaluate(() =>
    Number(
      /^passo (\d+),/.exec(
        document.querySelector("#step-view .position").textContent,
      )?.[1],
    ),
  );

// Until the view shows a step past n, with no key pressed.
export async function waitForStepPast(page, n) {
  try {
    await page.waitForFunction(
      (after) =>
        Number(
          /^passo (\d+),/.exec(
            document.querySelector("#step-view .position").textContent,
          )?.[1],
        ) > after,
      n,
    );
  } catch (error) {
    throw new Error(
      `no step past ${n} came: ${JSON.stringify(await state(page))}`,
      { cause: error },
    );
  }
}

// Until `milliseconds` have gone by since the page's time `since`, counted in animation frames
// (at least `frames` of them), so that whatever was due by then has come.
export function waitFrames(page, since, milliseconds, frames = 10) {
  return page.evaluate(
    ([from, wait, count]) =>
      new Promise((resolve) => {
        let seen = 0;
        const frame = (now) => {
          seen++;
          if (seen >= count && now - from >= wait) resolve(seen);
          else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }),
    [since, milliseconds, frames],
  );
}

// The captions of the trace tables wider than their box, whose last columns are cut off.
export const cutTables = (page) =>
  page.$$eval("#step-view .trace table", (tables) =>
    tables
      .filter((table) => !table.hidden)
      .filter(
        (table) =>
          table.getBoundingClientRect().right >
          table.parentElement.getBoundingClientRect().right + 0.5,
      )
      .map((table) => table.caption.textContent),
  );

export const running = (page) =>
  page.evaluate(
    () => document.getElementById("console").dataset.state === "running",
  );

// The site served and a browser started before a file's tests, both ended after them: the
// object gets serveSite's {base, context, close} once they have started.
export function servedForTests() {
  const served = {};
  before(async () => Object.assign(served, await serveSite(site, DEADLINE)));
  after(async () => served.close?.());
  return served;
}
