// The step view through a lesson, in Debian's chromium, headless, by the keyboard: the states a
// class meets (a program's end, a loop run to its end, a loop that asks at each pass, Prevedi,
// going back, a teacher's link), each checked for what the learner sees and can do next.
//
// node --test web/tests/stepview-lesson.test.mjs, with WEB_SITE_DIR and NATIVE_PROGRAMS_DIR set.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { serveSite } from "./serve.mjs";
import {
  DEADLINE,
  answer,
  openStepView as openView,
  servedForTests,
  position,
  shownValues,
  site,
  stepNumber,
  waitForEnd,
  waitForPosition,
} from "./stepview-page.mjs";

const served = servedForTests();
const openStepView = (program) => openView(served, program);

const status = (page) => page.textContent("#status");
const focused = (page) =>
  page.evaluate(() => {
    const focus = document.activeElement;
    return {
      inView: Boolean(focus?.closest("#step-view")),
      disabled: Boolean(focus?.disabled),
      action: focus?.dataset.action ?? focus?.tagName,
    };
  });

// The rows of the trace table of the loop at `line`: each row's cells' texts.
const traceRows = (page, line) =>
  page.$$eval(
    "#step-view .trace table",
    (tables, wanted) => {
      const table = tables.find((t) =>
        t.caption.textContent.includes(`di riga ${wanted} `),
      );
      return [...table.tBodies[0].rows].map((row) => ({
        classes: row.className,
        cells: [...row.cells].map((cell) => cell.textContent),
      }));
    },
    line,
  );

// The trace tables' rows of one cell (rows left out, passes counted, a loop entered again) that
// do not span their table's columns.
const narrowRows = (page) =>
  page.$$eval("#step-view .trace tbody tr", (rows) =>
    rows
      .filter(
        (row) =>
          row.cells.length === 1 &&
          row.cells[0].colSpan !==
            row.closest("table").tHead.rows[0].cells.length,
      )
      .map((row) => row.textContent),
  );

// The marked row and the variables on screen, with the lit text.
const onScreen = (page) =>
  page.evaluate(() => {
    const row = document.querySelector("#step-view .trace tr.current");
    const table = row?.closest("table");
    const names = table
      ? [...table.tHead.rows[0].cells].map((cell) => cell.textContent)
      : [];
    return {
      lit: [...document.querySelectorAll("#step-view .code-pane mark")]
        .map((mark) => mark.textContent)
        .join("\n"),
      marked: row
        ? Object.fromEntries(
            [...row.cells].map((cell, i) => [
              names[i],
              cell.firstChild?.textContent,
            ]),
          )
        : null,
      variables: Object.fromEntries(
        [...document.querySelectorAll("#step-view .variables tbody tr")].map(
          (tr) => [
            tr.querySelector("th").textContent,
            tr.querySelector(".value").firstChild.textContent,
          ],
        ),
      ),
    };
  });

describe("the step view through a lesson", () => {
  test("after the end the focus stays on a control that acts; I, Home and G work at once, and G says when a step is not there", async () => {
    const { page, errors } = await openStepView("somma_cicli");
    await page.keyboard.press("f");
    await waitForEnd(page);
    await page.waitForFunction(
      () => document.querySelector("#step-view [data-action=toEnd]").disabled,
    );
    const end = await stepNumber(page);
    const focus = await focused(page);
    assert.ok(focus.inView && !focus.disabled, JSON.stringify(focus));
    assert.ok(await page.isDisabled("#step-view [data-action=pause]"));
    assert.match(await status(page), /terminato/);
    await page.keyboard.press("i");
    await waitForPosition(page, end - 1);
    await page.keyboard.press("Home");
    await waitForPosition(page, 1);
    // G puts the focus on the number with it selected: what is typed replaces it.
    await page.keyboard.press("g");
    await page.keyboard.type("3");
    await page.keyboard.press("Enter");
    await waitForPosition(page, 3);
    await page.keyboard.press("Control+a");
    await page.keyboard.type(String(end + 50));
    await page.keyboard.press("Enter");
    await page.waitForFunction(() =>
      document.getElementById("status").textContent.includes("non c'è"),
    );
    assert.equal(
      await status(page),
      `Il passo ${end + 50} non c'è: i passi visti vanno da 1 a ${end}.`,
    );
    assert.equal(await stepNumber(page), 3);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("the view's keys: each its control, in capitals too; none with Ctrl, Alt or Meta, and Tab, Enter and the slider's arrows the browser's", async () => {
    const { page, errors } = await openStepView("somma_cicli");
    const at = async (n, what) => {
      assert.equal(await stepNumber(page), n, what);
      assert.ok(
        await page.isDisabled("#step-view [data-action=pause]"),
        `${what}: the view runs by itself`,
      );
    };
    const action = () =>
      page.evaluate(() => document.activeElement?.dataset.action ?? null);
    for (const key of [
      "Control+f",
      "Alt+f",
      "Meta+f",
      "Control+e",
      "Alt+p",
      "Meta+p",
      "Control+ArrowRight",
    ]) {
      await page.keyboard.press(key);
      await at(1, key);
    }
    // On the page's own button that opens the view, a letter is not the view's; on the page's
    // body (where a control gone left the focus), it is.
    await page.focus("#step-by-step");
    await page.keyboard.press("p");
    await at(1, "P on the page's button");
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press("p");
    await waitForPosition(page, 2);
    await page.keyboard.press("i");
    await waitForPosition(page, 1);
    await page.focus("#step-view [data-action=step]");
    await page.keyboard.press("Shift+P");
    await waitForPosition(page, 2);
    await page.keyboard.press("Shift+I");
    await waitForPosition(page, 1);
    // Tab leaves Passo for the next control that acts; Enter and Space on Passo take a step.
    await page.keyboard.press("Tab");
    assert.equal(await action(), "run");
    await at(1, "Tab");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await action(), "step");
    await page.keyboard.press("Enter");
    await waitForPosition(page, 2);
    await page.keyboard.press(" ");
    await waitForPosition(page, 3);
    // The slider's arrows move it a step, and the view's letters work on it too.
    await page.keyboard.press("Home");
    await waitForPosition(page, 1);
    await page.focus("#step-view input[type=range]");
    await page.keyboard.press("ArrowRight");
    await waitForPosition(page, 2);
    await page.keyboard.press("End");
    await waitForPosition(page, 3);
    await page.keyboard.press("ArrowLeft");
    await waitForPosition(page, 2);
    await page.keyboard.press("Home");
    await waitForPosition(page, 1);
    assert.match(await status(page), /^Passo 1 di 3 visti/);
    await page.keyboard.press("p");
    await waitForPosition(page, 2);
    await page.keyboard.press("i");
    await waitForPosition(page, 1);
    // G's box takes the digits and the letters alike, the view none of them; V is Prevedi's.
    await page.keyboard.press("g");
    await page.keyboard.type("p2f");
    await at(1, "typed in Vai al passo");
    // Left, the box goes to the step it holds; its arrows go no lower than the first.
    await page.keyboard.press("Tab");
    await waitForPosition(page, 2);
    await page.keyboard.press("g");
    for (let press = 0; press < 3; press++)
      await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await waitForPosition(page, 1);
    assert.doesNotMatch(await status(page), /non c'è/);
    // Up to the last step seen, and no further.
    await page.keyboard.press("g");
    for (let press = 0; press < 4; press++)
      await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Enter");
    await waitForPosition(page, 3);
    assert.doesNotMatch(await status(page), /non c'è/);
    await page.focus("#step-view [data-action=step]");
    await page.keyboard.press("Home");
    await waitForPosition(page, 1);
    for (const checked of [true, false]) {
      await page.keyboard.press("v");
      assert.equal(
        await page.isChecked("#step-view .predict input"),
        checked,
        "V",
      );
    }
    // Prevedi's box, clicked, turns it on and off as V does: it stays so after a step.
    for (const checked of [true, false]) {
      await page.click("#step-view .predict input");
      await page.keyboard.press("p");
      await waitForPosition(page, 2);
      await page.keyboard.press("i");
      await waitForPosition(page, 1);
      assert.equal(
        await page.isChecked("#step-view .predict input"),
        checked,
        "Prevedi clicked",
      );
    }
    // Each button, clicked, does what its key does.
    const click = (action) => page.click(`#step-view [data-action=${action}]`);
    await click("step");
    await waitForPosition(page, 2);
    await click("back");
    await waitForPosition(page, 1);
    await click("run");
    await page.waitForSelector("#step-view [data-action=pause]:enabled");
    await click("pause");
    await page.waitForSelector("#step-view [data-action=pause]:disabled");
    await page.waitForSelector("#step-view [data-action=run]:enabled");
    const paused = await stepNumber(page);
    await click("toEnd");
    await page.waitForFunction(
      (from) =>
        document.activeElement?.closest("#console") ||
        document.getElementById("console").dataset.state !== "running" ||
        Number(
          /^passo (\d+),/.exec(
            document.querySelector("#step-view .position").textContent,
          )?.[1],
        ) >
          from + 1,
      paused,
    );
    // Ricomincia while the program runs, an earlier step on screen: the new run steps on,
    // whatever the old one's end, with the live console.
    await page.focus("#step-view [data-action=step]");
    await page.keyboard.press("Home");
    await waitForPosition(page, 1);
    assert.ok(await page.isVisible("pre.past-console"));
    await page.click("#restart");
    // The new run's first step: the last seen, where the old view's said "di N visti".
    await page.waitForFunction(() =>
      /^passo 1, riga \d+$/.test(
        document.querySelector("#step-view .position").textContent,
      ),
    );
    assert.equal(await page.locator("pre.past-console:visible").count(), 0);
    await page.evaluate(
      () => new Promise((resolve) => setTimeout(resolve, 300)),
    );
    await page.focus("#step-view [data-action=step]");
    await page.keyboard.press("p");
    await waitForPosition(page, 2);
    assert.doesNotMatch(await status(page), /terminato/);
    // Closed while an earlier step is on screen: the console of that step goes with the view.
    await page.keyboard.press("Home");
    await waitForPosition(page, 1);
    assert.ok(await page.isVisible("pre.past-console"));
    await page.click("#step-by-step");
    await page.waitForFunction(() => location.search === "");
    assert.equal(await page.locator("pre.past-console").count(), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("somma_serie 25 run to its end: each loop's exit test has its row, the counted passes one row, and the marked row agrees with the variables", async () => {
    const { page, errors } = await openStepView("somma_serie");
    await page.keyboard.press("f");
    assert.equal(await answer(page, "25"), "view");
    await page.keyboard.press("f");
    await waitForEnd(page);
    for (const line of [19, 27, 37]) {
      const rows = await traceRows(page, line);
      const passes = rows.filter((row) => !row.classes);
      const counted = rows.filter((row) => row.classes === "counted");
      assert.equal(
        counted.length,
        1,
        `line ${line}: one row for the counted passes`,
      );
      assert.match(counted[0].cells[0], /… \d+ passaggi senza mostrarli/);
      const last = passes.at(-1);
      assert.equal(last.cells.at(-1), "falso", `line ${line}: the exit test`);
      assert.ok(
        passes.slice(0, -1).every((row) => row.cells.at(-1) === "vero"),
        `line ${line}: every test before the last held`,
      );
      // The exit test's pass: 26 for a counter from 1 to 25 tested before its body, 25 after.
      assert.equal(last.cells[0], line === 37 ? "25" : "26", `line ${line}`);
    }
    assert.deepEqual(await narrowRows(page), []);
    // Back over the last steps: at each loop test shown, the marked row is that test's.
    let tests = 0;
    for (let back = 0; back < 40; back++) {
      const { lit, marked, variables } = await onScreen(page);
      if (lit === "counter <= size") {
        tests++;
        assert.ok(marked, `step ${await stepNumber(page)}: no row marked`);
        for (const name of ["size", "counter", "sum"])
          assert.equal(
            marked[name],
            variables[name],
            `${name} at ${await position(page)}`,
          );
      }
      const before = await stepNumber(page);
      await page.keyboard.press("ArrowLeft");
      await waitForPosition(page, before - 1);
    }
    assert.ok(tests > 0, "no loop test among the last 40 steps");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("fino_a_zero by F and E: each answer reaches the variables, also past ten passes", async () => {
    const { page, errors } = await openStepView("fino_a_zero");
    for (let n = 1; n <= 13; n++) {
      await page.keyboard.press(n % 3 ? "f" : "e");
      assert.equal(await answer(page, String(n)), "view", `answer ${n}`);
      await page.waitForFunction(
        (wanted) =>
          [...document.querySelectorAll("#step-view .variables tbody tr")].some(
            (tr) =>
              tr.querySelector("th").textContent === "value" &&
              tr.querySelector(".value").firstChild.textContent === wanted,
          ),
        String(n),
      );
      await page.keyboard.press("a");
    }
    await page.keyboard.press("f");
    assert.equal(await answer(page, "0"), "view");
    assert.equal((await shownValues(page)).value, "0");
    assert.deepEqual(errors, []);
    await page.close();
  });

  // F pressed as soon as the view has the keys: the program runs to its first question, which
  // gives the terminal the focus, and the answer gives it back to the view.
  test("F at once: the first question gives the terminal the focus, the answer the view", async () => {
    const page = await served.context.newPage();
    await page.goto(`${served.base}?passi#somma_serie`);
    await page.waitForFunction(() =>
      document.activeElement?.matches("#step-view [data-action=step]"),
    );
    await page.keyboard.press("f");
    await page.waitForFunction(() =>
      document
        .getElementById("status")
        .textContent.includes("aspetta un valore"),
    );
    await page.waitForFunction(() =>
      document.activeElement?.closest("#console"),
    );
    assert.equal(await answer(page, "2"), "view");
    await page.close();
  });

  test("F then I: the status no longer says the view runs; Pausa is offered only while it runs", async () => {
    const { page } = await openStepView("somma_cicli");
    await page.keyboard.press("f");
    await waitForEnd(page);
    await page.keyboard.press("Home");
    await waitForPosition(page, 1);
    assert.doesNotMatch(await status(page), /da solo|fino alla prossima/);
    assert.match(await status(page), /^Passo 1 di \d+ visti/);
    assert.ok(await page.isDisabled("#step-view [data-action=pause]"));
    await page.close();
  });

  test("Prevedi: P steps and never types into the boxes; the first pass can be guessed, +1 and 03 read as numbers; an ended loop leaves no row", async () => {
    const { page, errors } = await openStepView("somma_serie");
    await page.keyboard.press("v");
    await page.keyboard.press("f");
    assert.equal(await answer(page, "3"), "view");
    // To the first loop's start, counter = 1: its first pass is offered.
    while ((await onScreen(page)).lit !== "counter = 1") {
      const before = await stepNumber(page);
      await page.keyboard.press("p");
      await waitForPosition(page, before + 1);
    }
    const boxes = "#step-view .trace .to-predict input";
    await page.waitForSelector(boxes);
    assert.ok((await focused(page)).inView);
    assert.equal((await focused(page)).action, "step", "the focus left Passo");
    assert.deepEqual(
      await page.$$eval(boxes, (inputs) => inputs.map((input) => input.value)),
      ["", "", "", ""],
    );
    const names = await page.$eval(boxes, (input) =>
      [...input.closest("table").tHead.rows[0].cells]
        .map((cell) => cell.textContent)
        .slice(1),
    );
    const guesses = { size: "03", counter: "+1", sum: "0", Test: "vero" };
    // Each box named for a screen reader, the button under them with its hint.
    assert.deepEqual(
      await page.$$eval(boxes, (inputs) =>
        inputs.map((input) => input.getAttribute("aria-label")),
      ),
      names.map((name) => `Previsione: ${name} al passaggio 1`),
    );
    assert.equal(
      await page.textContent("#step-view .trace tr.to-predict:has(button)"),
      "Controlla (o Invio in una casella)",
    );
    const inputs = page.locator(boxes);
    // Typed key by key: the view's letters (V, E, A...) type there, and act on nothing.
    for (const [i, name] of names.entries()) {
      await inputs.nth(i).focus();
      await page.keyboard.type(guesses[name]);
    }
    assert.deepEqual(
      await page.$$eval(boxes, (inputs) => inputs.map((input) => input.value)),
      names.map((name) => guesses[name]),
    );
    assert.ok(await page.isChecked("#step-view .predict input"));
    assert.deepEqual(await narrowRows(page), []);
    await inputs.first().press("Enter");
    // The row comes; the test's verdict once the next step tells it held. The learner, who was
    // guessing, is in the next pass's first box.
    await page.waitForFunction(() =>
      document.querySelector("#step-view .trace tr.current"),
    );
    await page.waitForFunction(() =>
      document.activeElement
        ?.getAttribute("aria-label")
        ?.endsWith("al passaggio 2"),
    );
    assert.deepEqual(await narrowRows(page), []);
    await page.focus("#step-view [data-action=step]");
    await page.keyboard.press("p");
    await page.waitForFunction(
      () =>
        document.querySelectorAll("#step-view .trace tbody .right").length ===
        4,
    );
    assert.equal(
      await page.$$eval(
        "#step-view .trace tbody .wrong",
        (cells) => cells.length,
      ),
      0,
    );
    // On to past the loop: its table keeps no guess row.
    while ((await onScreen(page)).lit !== "sum = 0;") {
      const before = await stepNumber(page);
      await page.keyboard.press("p");
      await waitForPosition(page, before + 1);
      if (before > 60) break;
    }
    const rows = await traceRows(page, 19);
    assert.equal(rows.filter((row) => row.classes === "to-predict").length, 0);
    assert.equal(rows.at(-1).cells.at(-1), "falso");
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("a loop of hundreds of passes: its table draws the rows round the step on screen and says how many it leaves out", async () => {
    const { page, errors } = await openStepView("somma_serie");
    await page.keyboard.press("f");
    assert.equal(await answer(page, "200"), "view");
    // Passo by hand, 400 presses at once: some 130 passes of the first loop, each its row.
    await page.evaluate(() => {
      for (let i = 0; i < 400; i++)
        document.activeElement.dispatchEvent(
          new KeyboardEvent("keydown", { key: "p", bubbles: true }),
        );
    });
    await page.waitForFunction(
      () =>
        Number(
          /passo (\d+)/.exec(
            document.querySelector("#step-view .position").textContent,
          )?.[1],
        ) >= 400,
      null,
      { timeout: 60_000 },
    );
    const drawn = async () => {
      const rows = await traceRows(page, 19);
      return {
        passes: rows
          .filter((row) => /^(current)?$/.test(row.classes))
          .map((row) => Number(row.cells[0])),
        left: rows
          .filter((row) => row.classes === "outside-window")
          .map((row) => row.cells[0]),
      };
    };
    // The rows drawn are passes one after the other, the rows left out before and after them
    // said, and all of them add up to the loop's passes, wherever the step on screen is.
    let passes;
    const whole = async (where) => {
      const rows = await traceRows(page, 19);
      const count = (row) =>
        row?.classes === "outside-window"
          ? Number(/^… (\d+) righ/.exec(row.cells[0])[1])
          : 0;
      const before = count(rows[0]);
      const after = count(rows.at(-1));
      const shown = rows
        .filter((row) => /^(current)?$/.test(row.classes))
        .map((row) => Number(row.cells[0]));
      const marked = rows.findIndex((row) => row.classes === "current");
      passes ??= before + shown.length + after;
      assert.deepEqual(
        { before, shown, after, marked: marked >= 0 },
        {
          before,
          shown: Array.from({ length: shown.length }, (_, i) => before + 1 + i),
          after: passes - before - shown.length,
          marked: true,
        },
        where,
      );
      assert.ok(shown.length <= 60, `${where}: ${shown.length} rows drawn`);
      // Each test drawn held (the loop goes on), but the last one's, still to come.
      assert.deepEqual(
        rows
          .filter((row) => /^(current)?$/.test(row.classes))
          .filter((row) => Number(row.cells[0]) < passes)
          .map((row) => row.cells.at(-1))
          .filter((test) => test !== "vero"),
        [],
        `${where}: a test drawn without its outcome`,
      );
    };
    await whole("at the last step");
    const atEnd = await drawn();
    assert.ok(atEnd.passes.length <= 60, `${atEnd.passes.length} rows drawn`);
    assert.match(atEnd.left[0], /^… \d+ righe non mostrate$/);
    assert.deepEqual(await narrowRows(page), []);
    // The last rows drawn, one after the other, up to the pass on screen.
    const { marked } = await onScreen(page);
    assert.equal(Number(marked.Passaggio), atEnd.passes.at(-1));
    // Back to step 20: its pass drawn and marked, the rows after it left out and said.
    await page.keyboard.press("g");
    await page.keyboard.type("20");
    await page.keyboard.press("Enter");
    await waitForPosition(page, 20);
    const early = await drawn();
    const back = await onScreen(page);
    assert.ok(back.marked, "no row marked at step 20");
    assert.ok(early.passes.includes(Number(back.marked.Passaggio)));
    assert.equal(early.passes[0], 1);
    assert.match(early.left.at(-1), /^… \d+ righe non mostrate$/);
    assert.deepEqual(await narrowRows(page), []);
    await whole("at step 20");
    // Step by step past the rows drawn, then to the last step, to the middle, and back.
    await page.focus("#step-view [data-action=step]");
    for (let n = 21; n <= 200; n++) {
      await page.keyboard.press("ArrowRight");
      await waitForPosition(page, n);
      if (n % 10 === 0 || n > 170) await whole(`at step ${n}, stepped to`);
    }
    await page.keyboard.press("End");
    await page.waitForFunction(
      () =>
        !document
          .querySelector("#step-view .position")
          .textContent.includes("(di "),
    );
    await whole("End");
    await page.keyboard.press("g");
    await page.keyboard.type("250");
    await page.keyboard.press("Enter");
    await waitForPosition(page, 250);
    await whole("at step 250");
    await page.focus("#step-view [data-action=step]");
    for (let n = 249; n >= 180; n--) {
      await page.keyboard.press("ArrowLeft");
      await waitForPosition(page, n);
      if (n % 10 === 0) await whole(`at step ${n}, back to`);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("going back shows the console as it was at that step; the last step the live console", async () => {
    const { page } = await openStepView("somma_serie");
    await page.keyboard.press("f");
    assert.equal(await answer(page, "4"), "view");
    await page.keyboard.press("f");
    await waitForEnd(page);
    const past = "pre.past-console";
    assert.ok(await page.isHidden(past));
    await page.keyboard.press("Home");
    await waitForPosition(page, 1);
    assert.ok(await page.isVisible(past));
    assert.doesNotMatch(await page.textContent(past), /Inserisci/);
    // After the answer: the question and the answer, and no sum yet.
    await page.keyboard.press("g");
    await page.keyboard.type("4");
    await page.keyboard.press("Enter");
    await waitForPosition(page, 4);
    const text = await page.textContent(past);
    assert.match(text, /^La console com'era al passo 4\n\n/);
    assert.match(text, /Inserisci la dimensione della serie: 4\n/);
    assert.doesNotMatch(text, /CICLO/);
    // From the number box, Tab back to the controls, where End is the view's.
    await page.focus("#step-view [data-action=back]");
    await page.keyboard.press("End");
    await page.waitForFunction(
      (selector) => document.querySelector(selector).hidden,
      past,
    );
    await page.close();
  });

  test("the address follows the view, and Collegamento opens the program at the same step with the answers given, in a fresh browser", async () => {
    await served.context.grantPermissions([
      "clipboard-read",
      "clipboard-write",
    ]);
    const page = await served.context.newPage();
    await page.goto(`${served.base}#ricerca_zero`);
    await page.waitForFunction(() => globalThis.testRecord?.output.length > 0);
    await page.click("#step-by-step");
    await waitForPosition(page, 1);
    assert.equal(new URL(page.url()).search, "?passi");
    await page.keyboard.press("f");
    assert.equal(await answer(page, "3"), "view");
    await page.keyboard.press("f");
    assert.equal(await answer(page, "+7"), "view");
    for (let n = 0; n < 3; n++) {
      const before = await stepNumber(page);
      await page.keyboard.press("p");
      await waitForPosition(page, before + 1);
    }
    const step = await stepNumber(page);
    const values = await shownValues(page);
    await page.click("#step-view [data-action=link]");
    await page.waitForFunction(() =>
      document
        .getElementById("status")
        .textContent.startsWith("Collegamento copiato"),
    );
    const address = await page.evaluate(() => navigator.clipboard.readText());
    assert.ok(await page.isHidden("#step-view input.link"));
    // Closed, the view's mark leaves the address.
    await page.click("#step-by-step");
    await page.waitForFunction(() => location.search === "");
    await page.close();

    const fresh = await serveSite(site, DEADLINE);
    try {
      const url = new URL(address);
      const other = await fresh.context.newPage();
      await other.goto(`${fresh.base}${url.search}${url.hash}`);
      await waitForPosition(other, step);
      assert.deepEqual(await shownValues(other), values);
      assert.equal(new URL(other.url()).search, "?passi");
      // And it goes on from there as the program would.
      const before = await stepNumber(other);
      await other.keyboard.press("p");
      await waitForPosition(other, before + 1);
    } finally {
      await fresh.close();
    }
  });
});
