// The step view ("Passo per passo") in Debian's chromium, headless, driven with real key events,
// on the site served by a plain static server. The steps it shows are compared with those the
// traced program shows under Node (web/stepview/run-traced.mjs, which the step oracle holds to
// gdb's), and what the program writes with what the native program writes from a pipe.
//
// node --test web/tests/stepview.test.mjs, with WEB_SITE_DIR and NATIVE_PROGRAMS_DIR set.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  site,
  PAUSING,
  table,
  nodeSteps,
  nativeOutput,
  position,
  waitForPosition,
  waitForEnd,
  shownValues,
  shownVariables,
  shownSource,
  shownTraceTables,
  traceTables,
  sourceRows,
  rangeText,
  written,
  answer,
  watchSteps,
  stepNumber,
  waitForStepPast,
  waitFrames,
  cutTables,
  running,
  openStepView as openView,
  servedForTests,
} from "./stepview-page.mjs";

const served = servedForTests();
const openStepView = (program) => openView(served, program);

describe("the step view", () => {
  test("Passo, key by key, shows the steps, lines and values the traced program shows", async () => {
    const program = "somma_successione";
    const expected = nodeSteps(program, "2\n5\n-3\n");
    const { steps, variables } = table(program);
    const source = readFileSync(
      join(site, "programmi", `${program}.cpp`),
      "latin1",
    );
    const { page, errors } = await openStepView(program);
    // The view and each of its panes a region named by its heading.
    for (const name of [
      "Passo per passo",
      "Sorgente",
      "Variabili",
      "Tabella di traccia",
    ])
      assert.equal(
        await page.getByRole("region", { name, exact: true }).count(),
        1,
        `the region ${name}`,
      );
    const questions = ["2", "5", "-3"];
    for (let n = 1; n <= expected.length; n++) {
      await waitForPosition(page, n);
      const { step, values } = expected[n - 1];
      assert.equal(
        await position(page),
        `passo ${n}, riga ${steps[step].begin.line}`,
      );
      // The whole source, each line numbered, the lines of the step's range lit, and the lit
      // range the step's, exactly.
      const range = steps[step];
      const pane = await shownSource(page);
      assert.deepEqual(
        pane.rows,
        sourceRows(source, { begin: range.begin.line, end: range.end.line }),
        `step ${n}'s source`,
      );
      assert.deepEqual(
        pane.marks,
        rangeText(source, range),
        `step ${n}'s range`,
      );
      assert.ok(pane.lineEnds, "each row of the code pane ends its line");
      // Each variable with its type and its value, or why it has none (declared at no step
      // before, or gone out of its block); marked changed: those whose value is not the one at
      // the step before (or just declared), the change said to a screen reader too.
      const previous = expected[n - 2]?.values ?? {};
      const declaredBefore = new Set(
        expected.slice(0, n - 1).flatMap((seen) => Object.keys(seen.values)),
      );
      assert.deepEqual(
        await shownVariables(page),
        {
          notesDrawn: [],
          columns: ["Nome", "Tipo", "Valore"],
          rows: variables.map(({ name, type }) => {
            if (!(name in values))
              return [
                name,
                type,
                declaredBefore.has(name)
                  ? "fuori dal suo blocco"
                  : "non ancora dichiarata",
                "absent",
              ];
            const changed = n > 1 && previous[name] !== values[name];
            return [
              name,
              type,
              changed ? `${values[name]} (cambiata)` : values[name],
              changed ? "changed" : "",
            ];
          }),
        },
        `step ${n}'s variables`,
      );
      // What a screen reader hears: the step, its line, a loop's test, the values changed (at
      // the first step, all in scope).
      const said = variables
        .filter(({ name }) => name in values && previous[name] !== values[name])
        .map(({ name }) => `${name} vale ${values[name]}`);
      assert.equal(
        await page.textContent("#step-view [role=status][aria-live=polite]"),
        `Passo ${n}, riga ${range.begin.line}` +
          (range.kind === "test" ? ", il test del ciclo" : "") +
          (said.length ? `: ${said.join(", ")}` : ""),
      );
      if (n === expected.length) break;
      const before = await written(page);
      await page.keyboard.press(n % 2 ? "p" : "ArrowRight");
      // The next step, or a question at the terminal (the focus on the view until then).
      const where = await page.waitForFunction(
        ([next, length]) => {
          const shown = document.querySelector("#step-view .position");
          if (shown?.textContent.startsWith(`passo ${next},`)) return "step";
          return (
            document.activeElement?.closest("#console") &&
            globalThis.testRecord.output.length > length &&
            "console"
          );
        },
        [n + 1, before],
      );
      if ((await where.jsonValue()) !== "console") continue;
      const paused = (
        await page.evaluate(() => globalThis.testRecord.output)
      ).endsWith(". . . ");
      if (paused) await page.keyboard.press("x");
      else assert.equal(await answer(page, questions.shift()), "view");
    }
    assert.deepEqual(questions, []);
    await page.keyboard.press("p");
    await waitForEnd(page);
    // The trace tables: a table a loop, a row a test.
    assert.deepEqual(
      await shownTraceTables(page),
      traceTables(table(program), expected),
    );
    assert.equal(
      await page.evaluate(() => globalThis.testRecord.output),
      nativeOutput(program, "2\n5\n-3\n"),
    );
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("as a learner reads it at the first step: each control's name, key and title, in order; the status; each loop's table titled, its columns named, hidden until its first pass", async () => {
    const { page, errors } = await openStepView("somma_serie");
    const controls = (selector) =>
      page.$$eval(selector, (all) =>
        all.map((control) => [
          control.labels?.[0]?.textContent ??
            control.getAttribute("aria-label") ??
            control.textContent,
          control.title,
          control.getAttribute("aria-keyshortcuts"),
        ]),
      );
    assert.equal(
      await page.getAttribute("#step-view [role=toolbar]", "aria-label"),
      "Comandi del passo per passo",
    );
    assert.deepEqual(
      await controls("#step-view [role=toolbar] :is(button, select, input)"),
      [
        ["Passo", "Passo (tasto P)", "P ArrowRight"],
        ["Indietro", "Indietro (tasto I)", "I ArrowLeft"],
        ["Esegui", "Esegui (tasto E)", "E"],
        ["Pausa", "Pausa (tasto A)", "A"],
        ["Fino alla fine", "Fino alla fine (tasto F)", "F"],
        ["Velocità di Esegui", "", null],
        [" Prevedi (V)", "", "V"],
        [
          "Collegamento",
          "Copia un collegamento che apre questo programma a questo passo, con le risposte date",
          null,
        ],
        ["Testo più piccolo", "Testo più piccolo", null],
        ["Testo più grande", "Testo più grande", null],
      ],
    );
    assert.deepEqual(
      await page.$$eval("#step-view [role=toolbar] option", (options) =>
        options.map((option) => [
          option.textContent,
          option.value,
          option.selected,
        ]),
      ),
      [
        ["Lento", "1000", false],
        ["Medio", "350", true],
        ["Veloce", "80", false],
      ],
    );
    assert.deepEqual(
      await page.$eval("#step-view .text-size-control", (group) => [
        group.getAttribute("role"),
        group.getAttribute("aria-label"),
        group.querySelector("output").textContent,
      ]),
      ["group", "Dimensione del testo", "100%"],
    );
    assert.deepEqual(await controls("#step-view .scrub input"), [
      ["Passo da mostrare", "", null],
      ["Vai al passo (G) ", "", "G"],
    ]);
    assert.equal(
      await page.textContent("#step-view .help"),
      "Tasti, fuori dalla console: P o → un passo; I o ← indietro; E esegue al ritmo scelto; " +
        "A pausa; F fino alla prossima domanda o alla fine; G vai al passo; V Prevedi; H console.h; " +
        "Inizio e Fine il primo e l'ultimo passo visto. Tab passa dalla console ai comandi.",
    );
    assert.equal(
      await page.getAttribute("#step-view .code-pane pre", "aria-label"),
      "Il sorgente, con il passo corrente evidenziato",
    );
    assert.equal(
      await page.textContent("#status"),
      "somma_serie, passo per passo: P fa un passo, E va avanti da solo, F fino alla prossima domanda.",
    );
    assert.deepEqual(
      await shownTraceTables(page),
      traceTables(table("somma_serie"), []),
    );
    // What is for a screen reader only: drawn nowhere, or not read twice.
    assert.deepEqual(
      await page.$eval("#step-view", (view) => ({
        announcer: view.querySelector("[role=status]").getBoundingClientRect()
          .width,
        hidden: [".position", ".step-status"].map((selector) =>
          view.querySelector(selector).getAttribute("aria-hidden"),
        ),
      })),
      { announcer: 1, hidden: ["true", "true"] },
    );
    // The view's own status line says only what the page's status leaves out: nothing here.
    assert.equal(await page.textContent("#step-view .step-status"), "");
    // Collegamento where the browser refuses the clipboard (a page not served over https): the
    // link shown, selected, to be copied by hand; hidden until then.
    const field = "#step-view input.link";
    assert.ok(await page.isHidden(field));
    await page.evaluate(() => {
      navigator.clipboard.writeText = () =>
        Promise.reject(new DOMException("refused", "NotAllowedError"));
    });
    await page.click("#step-view [data-action=link]");
    await page.waitForSelector(`${field}:focus`);
    assert.deepEqual(
      await page.$eval(field, (input) => [
        input.readOnly,
        input.getAttribute("aria-label"),
        input.selectionStart,
        input.selectionEnd === input.value.length,
        new URL(input.value).search,
      ]),
      [true, "Collegamento (da copiare):", 0, true, "?passi&passo=1"],
    );
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("Indietro, Home, G and the slider go back over the steps seen; the sum shows when written", async () => {
    const program = "somma_serie";
    const expected = nodeSteps(program, "3\n");
    const { page } = await openStepView(program);
    await page.keyboard.press("f"); // to the question
    await answer(page, "3");
    await waitForPosition(page, 3);
    // To the step after the first sum is written: the output is there at that step, not later.
    const written = expected.findIndex(
      (step, i) => i > 0 && expected[i - 1].line === 22 && step.line !== 22,
    );
    for (let n = 3; n <= written; n++) {
      await page.keyboard.press("p");
      await waitForPosition(page, n + 1);
    }
    assert.match(
      await page.evaluate(() => globalThis.testRecord.output),
      /CICLO PER CRESCENTE: La SOMMA dei valori della SUCCESSIONE e': 6$/,
    );
    const seen = written + 1;
    // Back, without the program running again: nothing more is written, no step is added.
    const output = await page.evaluate(() => globalThis.testRecord.output);
    await page.keyboard.press("i");
    await waitForPosition(page, seen - 1);
    await page.keyboard.press("ArrowLeft");
    await waitForPosition(page, seen - 2);
    assert.match(await position(page), new RegExp(`\\(di ${seen} visti\\)`));
    await page.keyboard.press("Home");
    await waitForPosition(page, 1);
    assert.equal((await shownValues(page)).size, "non ancora dichiarata");
    await page.keyboard.press("g");
    await page.keyboard.press("Control+a");
    await page.keyboard.type("12");
    await page.keyboard.press("Enter");
    await waitForPosition(page, 12);
    assert.equal(
      (await shownValues(page)).counter,
      expected[11].values.counter,
    );
    await page.focus("#step-view input[type=range]");
    await page.keyboard.press("End");
    await waitForPosition(page, seen);
    assert.equal(
      await page.evaluate(() => globalThis.testRecord.output),
      output,
    );
    // Forward again over what was seen, then on with the program.
    await page.focus("#step-view [data-action=step]");
    await page.keyboard.press("p");
    await waitForPosition(page, seen + 1);
    // The screen reader hears the step, its line and the values that changed.
    assert.match(
      await page.textContent("#step-view [aria-live]"),
      new RegExp(`^Passo ${seen + 1}, riga ${expected[seen].line}`),
    );
    await page.close();
  });

  test("Esegui runs by itself at the pace chosen; Pausa stops it, the program waiting; Passo then goes one step", async () => {
    const { page, errors } = await openStepView("somma_cicli");
    // Not "write in the console": the keys are the view's.
    assert.equal(
      await page.textContent("#status"),
      "somma_cicli, passo per passo: P fa un passo, E va avanti da solo, F fino alla prossima domanda.",
    );
    const pace = "#step-view select";
    const choosePace = async (key, wanted) => {
      await page.focus(pace);
      await page.keyboard.press(key);
      assert.equal(await page.inputValue(pace), wanted);
    };
    // Timers never fire early: each gap between two steps is at least the pace.
    const gaps = () =>
      page.evaluate(() =>
        globalThis.stepTimes
          .slice(1)
          .map(([n, time], i) => [n, time - globalThis.stepTimes[i][1]]),
      );
    await choosePace("ArrowDown", "80"); // Veloce
    await watchSteps(page);
    // E where the pace was chosen.
    await page.keyboard.press("e");
    await waitForStepPast(page, 5);
    for (const [n, gap] of await gaps())
      assert.ok(gap >= 75, `step ${n} came ${gap} ms after the one before`);
    // Lento, chosen while it runs: from the next step on, a second between steps.
    await choosePace("Home", "1000");
    const slow = (await stepNumber(page)) + 1;
    await waitForStepPast(page, slow + 1);
    const slowGap = (await gaps()).find(([n]) => n === slow + 1)[1];
    assert.ok(slowGap >= 995, `at Lento, a step ${slowGap} ms after the last`);
    // Pausa at once after a step: the next one was a second away, and never comes.
    await page.focus("#step-view [data-action=step]");
    await watchSteps(page);
    const paused = await stepNumber(page);
    await page.keyboard.press("a");
    const [[, shownAt]] = await page.evaluate(() => globalThis.stepTimes);
    const [[key, pressedAt]] = await page.evaluate(() => globalThis.keyTimes);
    assert.equal(key, "a");
    assert.ok(
      pressedAt - shownAt < 990,
      `Pausa pressed ${pressedAt - shownAt} ms after the step, too late to tell`,
    );
    await waitFrames(page, shownAt, 2 * 1000);
    assert.equal(await stepNumber(page), paused, "a step came after Pausa");
    assert.ok(await running(page), "the program ended at Pausa");
    assert.equal(
      await page.textContent("#status"),
      `somma_cicli in pausa al passo ${paused}: P per un passo, E per riprendere.`,
    );
    assert.ok(
      await page.isDisabled("#step-view [data-action=pause]"),
      "Pausa still offered once paused",
    );
    // Passo, after Pausa: one step a key, even at the fastest pace.
    await choosePace("End", "80");
    await page.focus("#step-view [data-action=step]");
    for (let n = paused + 1; n <= paused + 2; n++) {
      await page.keyboard.press("p");
      await waitForPosition(page, n);
      const [, at] = await page.evaluate(() => globalThis.stepTimes.at(-1));
      await waitFrames(page, at, 5 * 80);
      assert.equal(await stepNumber(page), n, "Passo ran on by itself");
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("Esegui stops at each question for the terminal to take the answer, and runs on after it", async () => {
    const program = "ricerca_zero";
    const lines = ["2", "5", "0"];
    const input = lines.map((line) => line + "\n").join("");
    const { page, errors } = await openStepView(program);
    await page.focus("#step-view select");
    await page.keyboard.press("End"); // Veloce
    await page.focus("#step-view [data-action=step]");
    await page.keyboard.press("e");
    let before = 1;
    for (const line of lines) {
      await page.waitForFunction(() =>
        document.activeElement?.closest("#console"),
      );
      assert.match(
        await page.textContent("#status"),
        /aspetta un valore: scriverlo nella console/,
      );
      assert.match(
        await page.evaluate(() => globalThis.testRecord.output),
        /SUCCESSIONE: $/,
      );
      // The steps to the question came with no key pressed.
      const at = await stepNumber(page);
      assert.ok(at > before, `step ${at} at the question, ${before} before`);
      before = at;
      assert.equal(await answer(page, line), "view");
    }
    // Past the last answer, on by itself to the pause's key, then to the end.
    await page.waitForFunction(() =>
      globalThis.testRecord.output.endsWith(". . . "),
    );
    await page.waitForFunction(() =>
      document.activeElement?.closest("#console"),
    );
    assert.match(await page.textContent("#status"), /aspetta un tasto/);
    await page.keyboard.press("Enter");
    await waitForEnd(page);
    assert.equal(
      await page.evaluate(() => globalThis.testRecord.output),
      nativeOutput(program, input),
    );
    assert.match(
      await position(page),
      new RegExp(`^passo ${nodeSteps(program, input).length},`),
    );
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("on a phone's screen, a step's range on two lines is lit whole in the code pane", async () => {
    const program = "ricerca_zero";
    const expected = nodeSteps(program, "3\n0\n");
    const { steps } = table(program);
    // The first step whose range goes on to the line after its own.
    const wanted =
      expected.findIndex(
        ({ step }) => steps[step].end.line > steps[step].begin.line,
      ) + 1;
    assert.ok(wanted > 2, "no step on two lines after the question");
    const { page } = await openStepView(program);
    await page.setViewportSize({ width: 360, height: 740 });
    await page.keyboard.press("f");
    await answer(page, "3");
    for (let n = await stepNumber(page); n < wanted; n++) {
      await page.keyboard.press("p");
      await waitForPosition(page, n + 1);
    }
    const outside = await page.$$eval("#step-view .code-pane mark", (marks) => {
      const pane = marks[0].closest("pre").getBoundingClientRect();
      return marks
        .filter((mark) => {
          const box = mark.getBoundingClientRect();
          return box.top < pane.top || box.bottom > pane.bottom;
        })
        .map((mark) => mark.textContent);
    });
    assert.deepEqual(outside, [], "lit but scrolled out of the code pane");
    // Lit from its start on its first line to its end on its last, the rest of each line not.
    const range = steps[expected[wanted - 1].step];
    const source = readFileSync(
      join(site, "programmi", `${program}.cpp`),
      "latin1",
    );
    const pane = await shownSource(page);
    assert.deepEqual(pane.marks, rangeText(source, range));
    assert.deepEqual(
      pane.rows,
      sourceRows(source, { begin: range.begin.line, end: range.end.line }),
    );
    await page.close();
  });

  test("the trace table: a row a pass, and Prevedi's guesses shown right or wrong", async () => {
    const { page } = await openStepView("somma_cicli");
    // Into the first loop: its first test.
    for (let n = 1; n <= 7; n++) await page.keyboard.press("p");
    await page.waitForSelector(
      "#step-view .trace table:not([hidden]) tbody tr",
    );
    await page.keyboard.press("v");
    const guess = page.locator("#step-view .trace .to-predict input");
    await guess.first().waitFor();
    // The row of guesses and its button within the table's box on a laptop's screen.
    await page.setViewportSize({ width: 1366, height: 768 });
    assert.deepEqual(await cutTables(page), [], "Prevedi's row cut at 1366 px");
    // The next row of the loop of line 15: counter 2, sum 1, the test true; one guess wrong.
    const names = await page.$$eval(
      "#step-view .trace table:first-of-type thead th",
      (cells) => cells.map((c) => c.textContent),
    );
    const truth = {
      first: "1",
      last: "5",
      counter: "2",
      sum: "1",
      Test: "vero",
    };
    const wrong = "sum";
    for (const [i, name] of names.slice(1).entries()) {
      await guess.nth(i).fill(name === wrong ? "7" : truth[name]);
    }
    // Controlla, clicked (the other test of Prevedi presses Enter in a box).
    await page.click("#step-view .trace .to-predict button");
    // The program runs to the row's test; the next step tells whether the test held.
    await page.waitForFunction(
      () =>
        document.querySelectorAll(
          "#step-view .trace table:first-of-type tbody tr:not(.to-predict)",
        ).length === 2,
    );
    await page.focus("#step-view [data-action=step]");
    await page.keyboard.press("p");
    await page.waitForFunction(() =>
      document
        .querySelector(
          "#step-view .trace table:first-of-type tbody tr:nth-child(2) td:last-child",
        )
        .textContent.startsWith("vero"),
    );
    const row = await page.$$eval(
      "#step-view .trace table:first-of-type tbody tr:nth-child(2) td",
      (cells) => cells.map((c) => [c.textContent, c.className]),
    );
    for (const [i, name] of names.entries()) {
      if (i === 0) continue;
      const [text, verdict] = row[i];
      assert.ok(text.startsWith(truth[name]), `${name}: ${text}`);
      assert.equal(verdict, name === wrong ? "wrong" : "right", name);
    }
    // The row of the step on screen is marked.
    assert.equal(
      await page.$eval(
        "#step-view [aria-current=true]",
        (r) => r.firstChild.textContent,
      ),
      "2",
    );
    await page.close();
  });

  test("somma_serie 2147483647: counted passes climb, Fino alla fine ends it, Ctrl-C and Ricomincia stop it at once", async () => {
    const { page } = await openStepView("somma_serie");
    await page.keyboard.press("f");
    await answer(page, "2147483647");
    await waitForPosition(page, 3);
    await page.keyboard.press("f");
    const counted = () =>
      page.evaluate(() => {
        const match = /: (\d+) passaggi contati/.exec(
          document.querySelector("#step-view .step-status").textContent,
        );
        return match ? Number(match[1]) : 0;
      });
    await page.waitForFunction(() =>
      /passaggi contati/.test(
        document.querySelector("#step-view .step-status").textContent,
      ),
    );
    const first = await counted();
    await page.waitForFunction((before) => {
      const match = /: (\d+) passaggi contati/.exec(
        document.querySelector("#step-view .step-status").textContent,
      );
      return match && Number(match[1]) > before;
    }, first);
    // The first passes were shown, one row each.
    assert.equal(
      await page.$$eval(
        "#step-view .trace table:nth-of-type(2) tbody tr",
        (r) => r.length,
      ),
      11,
    );
    // Pausa stops the counting: the loop's next test shown, the program waiting there; F
    // counts on from it.
    await page.keyboard.press("a");
    await page.waitForFunction(() =>
      /^somma_serie in pausa al passo \d+:/.test(
        document.getElementById("status").textContent,
      ),
    );
    const pausedAt = await stepNumber(page);
    assert.ok(await running(page), "the program ended at Pausa");
    assert.match(await position(page), /^passo \d+, riga 19$/);
    await page.keyboard.press("f");
    await page.waitForFunction(
      (from) =>
        /passaggi contati/.test(
          document.querySelector("#step-view .step-status").textContent,
        ) &&
        Number(
          /^passo (\d+),/.exec(
            document.querySelector("#step-view .position").textContent,
          )?.[1],
        ) >= from,
      pausedAt,
    );
    // Ctrl-C at the terminal stops it at once.
    await page.focus("#console textarea");
    await page.keyboard.press("Control+c");
    await waitForEnd(page);
    const sums = await page.evaluate(() => globalThis.testRecord.output);
    assert.doesNotMatch(sums, /CICLO/);
    // Ricomincia: again in the step view, from its first step.
    await page.click("#restart");
    await waitForPosition(page, 1);
    assert.ok(
      await page.evaluate(
        () => document.getElementById("console").dataset.state === "running",
      ),
    );
    await page.close();
  });

  test("each program stepped to its end with Fino alla fine writes what the native program writes", async () => {
    const inputs = {
      somma_serie: ["3"],
      somma_cicli: [],
      somma_successione: ["3", "4", "0", "x", "-5"],
      ricerca_zero: ["3", "4", "0"],
      fino_a_zero: ["2", "-7", "0"],
    };
    for (const [program, lines] of Object.entries(inputs)) {
      const { page, errors } = await openStepView(program);
      // A laptop's screen, on which every column of the trace table is to be seen.
      await page.setViewportSize({ width: 1366, height: 768 });
      let where = "view";
      for (const line of lines) {
        if (where === "view") await page.keyboard.press("f");
        where = await answer(page, line);
      }
      await page.keyboard.press("f");
      if (PAUSING.has(program)) {
        await page.waitForFunction(() =>
          globalThis.testRecord.output.endsWith(". . . "),
        );
        // The pause is a question too: after its key, its last step, and on to the end. The key
        // once the terminal has the focus, or it goes to the view.
        await page.waitForFunction(() =>
          document.activeElement?.closest("#console"),
        );
        await page.keyboard.press("Enter");
        await page.waitForFunction(() =>
          document.activeElement?.closest("#step-view"),
        );
        await page.keyboard.press("f");
      }
      await waitForEnd(page);
      const input = lines.map((line) => line + "\n").join("");
      assert.equal(
        await page.evaluate(() => globalThis.testRecord.output),
        nativeOutput(program, input),
        program,
      );
      assert.match(await position(page), /il programma è terminato/, program);
      // Each loop's table whole in its box, its last column (the test) not cut off.
      assert.deepEqual(
        await cutTables(page),
        [],
        `${program}: trace tables cut at 1366 px`,
      );
      // As many steps as the traced program shows under Node.
      assert.match(
        await position(page),
        new RegExp(`^passo ${nodeSteps(program, input).length},`),
      );
      assert.deepEqual(errors, [], program);
      await page.close();
    }
  });

  test("a link opens a program in the step view; console.h is one key away, and back", async () => {
    const page = await served.context.newPage();
    await page.goto(`${served.base}?passi#fino_a_zero`);
    await waitForPosition(page, 1);
    assert.equal(
      await page.textContent("#step-view .tabs button"),
      "fino_a_zero/main.cpp",
    );
    await page.waitForFunction(() =>
      document.activeElement?.matches("#step-view [data-action=step]"),
    );
    const read = (file) =>
      readFileSync(join(site, "programmi", file), "latin1");
    const [source, header] = [read("fino_a_zero.cpp"), read("console.h")];
    const { steps } = table("fino_a_zero");
    const [first, second] = nodeSteps("fino_a_zero", "0\n").map(
      ({ step }) => steps[step],
    );
    const lit = (range) =>
      sourceRows(source, { begin: range.begin.line, end: range.end.line });
    // The tabs: [label, pressed, key].
    const tabs = () =>
      page.$$eval("#step-view .tabs button", (buttons) =>
        buttons.map((button) => [
          button.textContent,
          button.getAttribute("aria-pressed"),
          button.getAttribute("aria-keyshortcuts"),
        ]),
      );
    const onMain = [
      ["fino_a_zero/main.cpp", "true", null],
      ["console.h (H)", "false", "H"],
    ];
    const onHeader = [
      ["fino_a_zero/main.cpp", "false", null],
      ["console.h (H)", "true", "H"],
    ];
    const shows = async (rows, pressed, what) => {
      const pane = await shownSource(page);
      assert.deepEqual(pane.rows, rows, what);
      assert.deepEqual(await tabs(), pressed, what);
    };
    assert.deepEqual(await tabs(), onMain);
    await page.keyboard.press("h");
    await page.waitForFunction(() =>
      document
        .querySelector("#step-view .code-pane pre")
        .textContent.includes("#pragma once"),
    );
    // console.h whole, with nothing lit, also once a step is taken while it is shown.
    await shows(sourceRows(header), onHeader, "H: console.h");
    await page.keyboard.press("p");
    await waitForPosition(page, 2);
    await shows(sourceRows(header), onHeader, "a step: console.h still");
    // Its tab and main.cpp's, clicked, show each file, main.cpp with the step on screen lit.
    await page.click("#step-view .tabs button >> nth=0");
    await shows(lit(second), onMain, "main.cpp's tab");
    await page.click("#step-view .tabs button >> nth=1");
    await shows(sourceRows(header), onHeader, "console.h's tab");
    await page.click("#step-view .tabs button >> nth=0");
    await page.keyboard.press("i");
    await waitForPosition(page, 1);
    await shows(lit(first), onMain, "back at the first step");
    await page.keyboard.press("h");
    await page.keyboard.press("h");
    await shows(lit(first), onMain, "H twice: main.cpp again");
    await page.close();
    // console.h that does not come (the network down): its tab shows an empty file.
    const lost = await served.context.newPage();
    await lost.route("**/console.h", (route) => route.fulfill({ status: 404 }));
    await lost.goto(`${served.base}?passi#fino_a_zero`);
    await waitForPosition(lost, 1);
    await lost.click("#step-view .tabs button >> nth=1");
    assert.deepEqual((await shownSource(lost)).rows, [[1, " ", false]]);
    await lost.close();
  });

  // The terminal is opened with the first output, or a little after the page is made. A program
  // that starts before it is opened has asked the terminal for the focus; in the step view, Passo
  // takes it right after. The page's clock is held until the program runs, so that the terminal
  // opens after the start whatever this machine's speed.
  test("a terminal opened after the program started takes the focus only where nothing else took it", async () => {
    const cases = [
      { address: "#fino_a_zero", focus: "#console textarea" },
      {
        address: "?passi#fino_a_zero",
        focus: "#step-view [data-action=step]",
      },
    ];
    for (const { address, focus } of cases) {
      const page = await served.context.newPage();
      await page.clock.install();
      await page.clock.pauseAt(Date.now() + 1000);
      await page.goto(`${served.base}${address}`);
      // Started: the ordinary page says it runs, the step view that it steps.
      await page.waitForFunction(() =>
        /in esecuzione|passo per passo/.test(
          document.getElementById("status").textContent,
        ),
      );
      assert.equal(await page.$("#console textarea"), null, address);
      await page.clock.runFor(1000);
      await page.clock.resume();
      await page.waitForSelector("#console textarea");
      assert.equal(
        await page.evaluate(
          (wanted) => document.activeElement?.matches(wanted),
          focus,
        ),
        true,
        `${address}: ${JSON.stringify(await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 60)))}`,
      );
      await page.close();
    }
  });

  test("the program's thread: a counted loop reports its passes, and a stop shows its next test with its values", async () => {
    const page = await served.context.newPage();
    await page.goto(served.base);
    // The protocol spoken to worker.js itself: the answer, a count at the for's first test, a
    // stop after two reports, then a count again to the loop's end.
    const seen = await page.evaluate(async () => {
      const table = await (
        await fetch("programmi/somma_serie.steps.json")
      ).json();
      const module = await WebAssembly.compileStreaming(
        fetch("programmi/somma_serie.traced.wasm"),
      );
      const loop = 1;
      const { test, first, last } = table.loops[loop];
      const worker = new Worker("worker.js", { type: "module" });
      const shown = (record) => ({
        step: record.step,
        passes: String(record.passes),
        counter: record.values[1],
        sum: record.values[2],
      });
      return new Promise((resolve, reject) => {
        const seen = { steps: [], reports: 0 };
        let stopped = 0;
        const go = (more) => worker.postMessage({ type: "go", ...more });
        worker.onerror = (event) => reject(new Error(event.message));
        worker.onmessage = ({ data }) => {
          if (data.type === "read")
            worker.postMessage({
              type: "input",
              bytes: new TextEncoder().encode("2147483647\n"),
            });
          else if (data.type === "passes" && ++seen.reports === 2) {
            stopped = performance.now();
            worker.postMessage({ type: "stop" });
          } else if (data.type === "step") {
            const record = shown(data.record);
            if (stopped) record.afterStop = performance.now() - stopped;
            stopped = 0;
            seen.steps.push(record);
            const tests = seen.steps.filter((s) => s.step === test).length;
            if (seen.steps.length > 200) {
              worker.terminate();
              resolve(seen);
            } else if (record.step === test && (tests === 1 || tests === 4)) {
              seen.reports = tests === 4 ? -1e9 : 0;
              go({ count: { loop, first, last } });
            } else if (record.step > last) {
              worker.terminate();
              resolve(seen);
            } else go({});
          }
        };
        worker.postMessage({ type: "start", module, table });
      });
    });
    const { test: forTest } = table("somma_serie").loops[1];
    const tests = seen.steps.filter(({ step }) => step === forTest);
    const [counted, stopped, , , end] = tests;
    // The first test shown at pass 1; after the stop, pass p + N + 1: counter N + 2, the sum
    // of 1 to N + 1; shown within a second of the stop (bench/passi measures it).
    assert.equal(counted.counter, "1");
    const n = BigInt(stopped.passes);
    assert.ok(
      n > 0n && n < 2147483646n,
      `stopped after ${n} passes, not at the end`,
    );
    assert.equal(BigInt(stopped.counter), n + 2n);
    assert.equal(BigInt(stopped.sum), ((n + 1n) * (n + 2n)) / 2n);
    assert.ok(stopped.afterStop < 1000, `${stopped.afterStop} ms`);
    // Then the loop goes on from there, step by step: its body, its last part, its test.
    const after = seen.steps.slice(
      seen.steps.indexOf(stopped) + 1,
      seen.steps.indexOf(stopped) + 4,
    );
    assert.deepEqual(
      after.map(({ step, counter }) => [step, counter]),
      [
        [forTest + 2, stopped.counter],
        [forTest + 1, stopped.counter],
        [forTest, String(n + 3n)],
      ],
    );
    // Counted to its end: the failing test, counter 2147483648, then the step after the loop.
    assert.equal(end.counter, "2147483648");
    assert.equal(end.sum, "2305843008139952128");
    assert.equal(BigInt(end.passes), 2147483647n - 4n);
    assert.equal(
      seen.steps.at(-1).step,
      table("somma_serie").loops[1].last + 1,
    );
    await page.close();
  });

  test("the program's thread: a counted loop that asks runs by its copy through each question", async () => {
    const page = await served.context.newPage();
    await page.goto(served.base);
    const lines = ["6", "1", "2", "3", "4", "5", "6"];
    // somma_successione's while, counted from its first test: its copy waits at each read.
    const seen = await page.evaluate(async (lines) => {
      const table = await (
        await fetch("programmi/somma_successione.steps.json")
      ).json();
      const module = await WebAssembly.compileStreaming(
        fetch("programmi/somma_successione.traced.wasm"),
      );
      const loop = 1;
      const { test, first, last } = table.loops[loop];
      const worker = new Worker("worker.js", { type: "module" });
      const seen = { steps: [], output: "" };
      let counted = false;
      return new Promise((resolve, reject) => {
        worker.onerror = (event) => reject(new Error(event.message));
        worker.onmessage = ({ data }) => {
          if (data.type === "write")
            seen.output += new TextDecoder().decode(data.bytes);
          else if (data.type === "read")
            worker.postMessage({
              type: "input",
              bytes: new TextEncoder().encode(
                lines.length ? lines.shift() + "\n" : "",
              ),
            });
          else if (data.type === "waitKey") worker.postMessage({ type: "key" });
          else if (data.type === "exit") {
            worker.terminate();
            resolve(seen);
          } else if (data.type === "step") {
            seen.steps.push({
              step: data.record.step,
              passes: String(data.record.passes),
              values: data.record.values,
            });
            if (seen.steps.length > 100) {
              worker.terminate();
              resolve(seen);
            } else if (data.record.step === test && !counted) {
              counted = true;
              worker.postMessage({ type: "go", count: { loop, first, last } });
            } else worker.postMessage({ type: "go" });
          }
        };
        worker.postMessage({ type: "start", module, table });
      });
    }, lines);
    const input = lines.map((line) => line + "\n").join("");
    assert.equal(seen.output, nativeOutput("somma_successione", input));
    // The first test shown, then the test that fails: 5 passes counted, the sum of 1 to 6.
    const steps = table("somma_successione");
    const names = steps.variables.map(({ name }) => name);
    const tests = seen.steps.filter(({ step }) => step === steps.loops[1].test);
    assert.equal(tests.length, 2);
    assert.equal(tests[1].passes, "5");
    assert.equal(tests[1].values[names.indexOf("sum")], "21");
    assert.equal(tests[1].values[names.indexOf("counter")], "7");
    await page.close();
  });
});
