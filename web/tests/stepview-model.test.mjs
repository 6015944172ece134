// The step view's model (web/stepview/model.mjs) driven by the five programs' real runs: each
// traced program run once under Node on its answers (simulated-thread.mjs), its log replayed as
// the page's thread would, with the learner's controls, the pace's ticks and the answers in
// between. Tables of what a learner does, with what must hold after; then seeded random
// sequences, with the model's promises checked after every event against what the run showed.
//
// node --test web/tests/stepview-model.test.mjs, with WEB_SITE_DIR (the built site) set.
// STEPVIEW_SEQUENCES sets how many random sequences (300 unless set), STEPVIEW_SEED the first seed;
// STEPVIEW_RUNS a folder where the real runs are kept between processes.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import {
  existsSync,
  mkdirSync,
  readFileSync,
  renameSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import {
  PASSES_SHOWN,
  announcement,
  controls,
  guessTarget,
  link,
  litRange,
  markedRow,
  pastConsole,
  position,
  replayOf,
  status,
  update,
  variables,
  verdicts,
} from "../stepview/model.mjs";
import * as strings from "../stepview/strings.mjs";
import {
  PACES,
  STATUS,
  announcement as announcementText,
  position as positionText,
} from "../stepview/strings.mjs";
import { realRun } from "./simulated-thread.mjs";
import { Session } from "./model-session.mjs";

const site = process.env.WEB_SITE_DIR;
if (!site) throw new Error("WEB_SITE_DIR must be set");

// One real run for each program and answers, shared by the tests that replay it; kept in the
// folder STEPVIEW_RUNS, if set, for the next process (Stryker's, one a mutant of the model).
const runs = new Map();
function runOf(program, answers = []) {
  const key = JSON.stringify([program, answers]);
  if (!runs.has(key)) runs.set(key, keptRun(program, answers, key));
  return runs.get(key);
}
function keptRun(program, answers, key) {
  const folder = process.env.STEPVIEW_RUNS;
  if (!folder) return realRun(site, program, answers);
  const file = join(
    folder,
    `${createHash("sha256").update(key).digest("hex")}.json`,
  );
  const big = (name, value) =>
    typeof value === "bigint" ? { bigint: `${value}` } : value;
  const back = (name, value) =>
    value?.bigint !== undefined ? BigInt(value.bigint) : value;
  if (existsSync(file)) {
    const kept = JSON.parse(readFileSync(file, "utf8"), back);
    return { ...kept, output: Buffer.from(kept.output, "base64") };
  }
  const run = realRun(site, program, answers);
  mkdirSync(folder, { recursive: true });
  writeFileSync(
    `${file}.${process.pid}`,
    JSON.stringify({ ...run, output: run.output.toString("base64") }, big),
  );
  renameSync(`${file}.${process.pid}`, file);
  return run;
}
const session = (program, answers, options) =>
  new Session(runOf(program, answers), options);

const CONTROLS = [
  "step",
  "back",
  "home",
  "end",
  "goTo",
  "run",
  "pause",
  "toEnd",
  "predict",
];
const inLoop = (step, loop) => step >= loop.first && step <= loop.last;

// --- The model's promises, each checked against what the run showed, not the model's own code.

// (a) The marked row is the row of the step on screen, with the values the program held there
// and the pass the loop's entry had come to, counting the passes counted unshown.
function checkMarkedRow({ state, thread, table }) {
  const viewing = state.viewing;
  if (viewing < 0) {
    assert.equal(markedRow(state), null);
    return;
  }
  const shown = thread.shown;
  const record = shown[viewing];
  assert.ok(record, `step ${viewing + 1} on screen was never shown`);
  const place = table.steps[record.step];
  variables(state).forEach((variable, i) =>
    assert.equal(variable.value, record.values[i], `${variable.name}`),
  );
  const mark = markedRow(state);
  if (place.loop === null) {
    assert.equal(mark, null, "a row marked outside every loop");
    return;
  }
  const loop = table.loops[place.loop];
  let start = viewing;
  while (start > 0 && inLoop(shown[start - 1].step, loop)) start--;
  let lastTest = -1;
  let tests = 0;
  for (let i = start; i <= viewing; i++)
    if (shown[i].step === loop.test) {
      lastTest = i;
      tests++;
    }
  if (lastTest < 0) {
    assert.equal(mark, null, "a row marked before the loop's first test");
    return;
  }
  assert.ok(mark, `no row marked at step ${viewing + 1}`);
  assert.equal(mark.loop, place.loop);
  const row = state.loops[mark.loop].entries[mark.entry].rows[mark.row];
  assert.equal(row.kind, "pass");
  assert.equal(row.step, lastTest, "the row marked is not the last test's");
  if (lastTest === viewing) {
    const columns = table.steps[loop.test].scope;
    assert.deepEqual(
      row.values,
      columns.map((i) => record.values[i]),
      "the row's values are not the variables shown",
    );
    const counted = record.passes - shown[start].passes;
    assert.equal(row.pass, BigInt(tests) + counted, "the row's pass");
  }
}

// (b) Each control is enabled exactly when pressing it would change something.
function checkControls({ state }) {
  const enabled = controls(state);
  const { table, ...rest } = state;
  for (const name of CONTROLS) {
    const copy = { ...structuredClone(rest), table };
    const value = name === "goTo" ? (state.viewing === 0 ? 2 : 1) : undefined;
    const effects = update(copy, { type: "control", name, value });
    const acted =
      effects.length > 0 ||
      ["viewing", "mode", "paused", "queued", "predicting"].some(
        (key) => copy[key] !== state[key],
      );
    const changed = [
      "viewing",
      "mode",
      "paused",
      "queued",
      "predicting",
    ].filter((key) => copy[key] !== state[key]);
    assert.equal(
      enabled[name],
      acted,
      `${name} is ${enabled[name] ? "enabled" : "disabled"} but pressing it ${acted ? `acts (${JSON.stringify(effects)}, ${changed})` : "does nothing"} (program ${state.program}, mode ${state.mode}, step ${state.viewing + 1} of ${state.steps.length})`,
    );
  }
}

// (c) The status line says what is happening.
function expectedStatus({ state, thread, table, reported }) {
  const name = table.program;
  if (state.replay && thread.program !== "key")
    return STATUS.replaying(state.replay.step);
  if (state.notice) return state.notice;
  const atLatest = state.viewing === state.steps.length - 1;
  if (thread.program === "ended")
    return atLatest
      ? STATUS.ended(name)
      : STATUS.looking(state.viewing + 1, state.steps.length);
  if (state.steps.length === 0) return STATUS.starting(name);
  if (thread.program === "line") return STATUS.line;
  if (thread.program === "key") return STATUS.key;
  if (thread.counting) {
    const loop = table.loops[thread.counting.loop];
    if (thread.counting.stopping) return STATUS.stopping(loop.line);
    const values = reported.values
      ? table.steps[loop.test].scope
          .map((i) => `${table.variables[i].name} = ${reported.values[i]}`)
          .join(", ")
      : "";
    return STATUS.counting(loop.line, reported.passes - reported.from, values);
  }
  if (!atLatest && state.mode === "step")
    return STATUS.looking(state.viewing + 1, state.steps.length);
  switch (state.mode) {
    case "run":
      return STATUS.running(name, PACES.find(([, ms]) => ms === state.pace)[0]);
    case "toEnd":
      return STATUS.toEnd(name);
    case "row":
      return STATUS.row(table.loops[state.target.loop].line);
  }
  return state.paused
    ? STATUS.paused(name, state.viewing + 1)
    : STATUS.stepping(name);
}

// (d), (e) The model and the thread agree on where the program is; no state leaves the learner
// without a control that acts but a question at the console; and a view that runs by itself has
// something under way (a timer, the program going, a counting).
function checkProgress(session) {
  const { state, thread } = session;
  assert.equal(state.program, thread.program, "the model's program state");
  assert.equal(
    state.counting !== null,
    thread.counting !== null,
    `the model counts (${JSON.stringify(state.counting, (k, v) => (typeof v === "bigint" ? `${v}` : v))}) where the thread does not (${JSON.stringify(thread.counting)}), or the other way`,
  );
  const enabled = controls(state);
  const acting = CONTROLS.filter((name) => name !== "predict").some(
    (name) => enabled[name],
  );
  if (!acting)
    assert.ok(
      thread.asking || (state.program === "ended" && state.steps.length === 0),
      "no control acts, and the program does not ask",
    );
  const idle =
    thread.program === "atStep" &&
    !(session.timer && state.timer === session.timer);
  if (idle) {
    assert.equal(
      state.mode,
      "step",
      `the view waits on nothing in ${state.mode}`,
    );
    assert.ok(enabled.step || enabled.run || enabled.toEnd, "nothing goes on");
  }
}

// What stands for the step on screen: its range lit, its position, each variable in scope or
// why not, changed since the step before or not, and what a screen reader hears of it.
function checkStepShown({ state, thread, table }) {
  const viewing = state.viewing;
  const record = thread.shown[viewing];
  if (!record) {
    assert.equal(litRange(state), null);
    assert.equal(announcement(state), "");
    assert.equal(
      position(state),
      thread.program === "ended" ? "Il programma è terminato." : "In avvio…",
    );
    return;
  }
  const place = table.steps[record.step];
  assert.deepEqual(litRange(state), { begin: place.begin, end: place.end });
  assert.equal(
    position(state),
    positionText({
      number: viewing + 1,
      line: place.begin.line,
      total: thread.shown.length,
      atLatest: viewing === thread.shown.length - 1,
      ended: thread.program === "ended",
    }),
  );
  const before = thread.shown[viewing - 1];
  const shown = variables(state);
  const changed = [];
  table.variables.forEach(({ name }, i) => {
    const value = record.values[i];
    assert.equal(shown[i].inScope, value !== null, `${name} in scope`);
    if (value === null) {
      const seen = thread.shown
        .slice(0, viewing)
        .some(({ values }) => values[i] !== null);
      assert.equal(shown[i].absence, seen ? "outOfBlock" : "notDeclared");
      return;
    }
    const isChanged = before !== undefined && before.values[i] !== value;
    assert.equal(shown[i].changed, isChanged, `${name} changed`);
    if (isChanged || viewing === 0) changed.push([name, value]);
  });
  assert.equal(
    announcement(state),
    announcementText({
      number: viewing + 1,
      line: place.begin.line,
      test: place.kind === "test",
      changed,
    }),
  );
}

function checkAll(session) {
  checkMarkedRow(session);
  checkStepShown(session);
  // No row to guess unless Prevedi is on, at the latest step, the program not ended.
  const { state } = session;
  if (
    !state.predicting ||
    state.program === "ended" ||
    state.viewing !== state.steps.length - 1
  )
    assert.equal(guessTarget(state), null, "a row to guess");
  checkControls(session);
  assert.equal(status(session.state), expectedStatus(session), "the status");
  checkProgress(session);
  const past = pastConsole(session.state);
  const { viewing, steps } = session.state;
  assert.equal(
    past,
    viewing >= 0 && viewing < steps.length - 1
      ? session.consoleAtStep[viewing]
      : null,
    "the console at the step on screen",
  );
}

// --- Helpers of the tables.

const stepsOf = (run) => run.log.filter((entry) => entry.kind === "step");

// Presses a control and lets the program answer it; the checks after each event.
function press(s, name, value) {
  const effects = s.control(name, value);
  checkAll(s);
  settle(s);
  return effects;
}
function settle(s, limit = 10_000) {
  for (let i = 0; i < limit; i++) {
    if (!s.programEvent()) return;
    checkAll(s);
  }
  throw new Error(`the program gave more than ${limit} events at once`);
}
// Passo (and the answers asked for) until `done`, at most `limit` times.
function stepUntil(s, done, limit = 1000) {
  for (let i = 0; i < limit; i++) {
    if (done(s)) return;
    if (s.thread.asking) {
      s.answer();
      settle(s);
    } else press(s, "step");
  }
  throw new Error(`not there after ${limit} presses of Passo`);
}
// Ticks of the pace's timer while one is set, answers typed when asked, until `done`.
function runUntil(s, done, limit = 10_000) {
  for (let i = 0; i < limit; i++) {
    if (done(s)) return;
    if (s.programEvent()) checkAll(s);
    else if (s.thread.asking) s.answer();
    else if (s.state.timer && s.state.timer === s.timer) {
      s.tick();
      checkAll(s);
    } else
      throw new Error(
        `nothing goes on in mode ${s.state.mode}, the program ${s.thread.program} at step ${s.state.steps.length}`,
      );
  }
  throw new Error(`not there after ${limit} events`);
}
const atLatest = ({ state }) => state.viewing === state.steps.length - 1;
const testsOf = (s, loop) =>
  s.thread.shown.filter(({ step }) => step === s.table.loops[loop].test).length;
const rowOf = (state, mark) =>
  state.loops[mark.loop].entries[mark.entry].rows[mark.row];

describe("Passo, Indietro, Inizio, Fine, Vai al passo", () => {
  test("Passo goes through a run one step a press, every step shown, to the end", () => {
    for (const [program, answers] of [
      ["somma_cicli", []],
      ["somma_successione", ["x", "2", "3", "-4"]],
      ["ricerca_zero", ["2", "5", "0"]],
    ]) {
      const s = session(program, answers);
      settle(s);
      const logged = stepsOf(s.run);
      for (let i = 0; i < logged.length + 20; i++) {
        if (s.state.program === "ended") break;
        if (s.thread.asking) {
          s.answer();
          settle(s);
          continue;
        }
        const seen = s.state.steps.length;
        const effects = press(s, "step");
        assert.deepEqual(effects, [{ do: "go" }], program);
        assert.ok(s.state.steps.length <= seen + 1, program);
        assert.ok(atLatest(s), program);
      }
      assert.equal(s.state.program, "ended", program);
      assert.deepEqual(
        s.state.steps.map(({ step, values }) => ({ step, values })),
        logged.map(({ step, values }) => ({ step, values })),
        `${program}: the steps shown are the run's`,
      );
      assert.equal(s.thread.written, s.run.output.toString(), program);
    }
  });

  // From five steps of somma_cicli shown: what each sequence leaves on screen.
  const FIVE = 5;
  const notice = (wanted) => STATUS.noSuchStep(wanted, FIVE);
  for (const [name, presses, viewing, said] of [
    ["Indietro", [["back"]], 3],
    ["Indietro twice, then Passo", [["back"], ["back"], ["step"]], 3],
    ["Inizio", [["home"]], 0],
    ["Inizio, then Indietro", [["home"], ["back"]], 0],
    ["Inizio, then Fine", [["home"], ["end"]], 4],
    ["Vai al passo 3", [["goTo", "3"]], 2],
    ["Vai al passo ' +2 '", [["goTo", " +2 "]], 1],
    ["Vai al passo 5 from the first", [["home"], ["goTo", "5"]], 4],
    ["Vai al passo 0", [["goTo", "0"]], 4, notice("0")],
    ["Vai al passo 6", [["goTo", "6"]], 4, notice("6")],
    ["Vai al passo -1", [["home"], ["goTo", "-1"]], 0, notice("-1")],
    ["Vai al passo abc", [["goTo", "abc"]], 4, notice("abc")],
    ["Vai al passo 2.5", [["goTo", "2.5"]], 4, notice("2.5")],
    ["Vai al passo ''", [["goTo", ""]], 4, notice("")],
    ["Vai al passo '  9 '", [["goTo", "  9 "]], 4, notice("9")],
    ["a notice gone at the next press", [["goTo", "9"], ["back"]], 3],
  ])
    test(`${name}: step ${viewing + 1} on screen`, () => {
      const s = session("somma_cicli", []);
      settle(s);
      stepUntil(s, ({ state }) => state.steps.length === FIVE);
      for (const [control, value] of presses) {
        const effects = press(s, control, value);
        assert.ok(
          !effects.some(({ do: what }) => what === "go"),
          "the program went on for a step already seen",
        );
      }
      assert.equal(s.state.viewing, viewing);
      assert.equal(s.state.steps.length, FIVE);
      if (said) assert.equal(status(s.state), said);
      else assert.notEqual(status(s.state), notice("9"));
    });

  test("Passo pressed twice before the program has come to the next step: two steps", () => {
    const s = session("somma_cicli", []);
    settle(s);
    assert.equal(status(s.state), STATUS.stepping("somma_cicli"));
    s.control("step");
    assert.deepEqual(
      s.control("step"),
      [],
      "the second Passo went to the program",
    );
    settle(s);
    assert.equal(s.state.steps.length, 3);
    assert.equal(s.state.viewing, 2);
  });

  test("Inizio while the program goes to its next step: the view stays at the first", () => {
    const s = session("somma_cicli", []);
    settle(s);
    press(s, "step");
    s.control("step");
    s.control("home");
    settle(s);
    assert.equal(s.state.steps.length, 3);
    assert.equal(s.state.viewing, 0);
  });

  test("Vai al passo before any step says none has been seen", () => {
    const s = session("somma_cicli", []);
    s.control("goTo", "1");
    assert.equal(status(s.state), STATUS.noSuchStep("1", 0));
    assert.equal(s.state.viewing, -1);
  });
});

describe("Esegui and its pace", () => {
  test("each step at the pace: a tick lets the program go, a stale tick does nothing", () => {
    const s = session("somma_cicli", []);
    settle(s);
    const [timer] = press(s, "run");
    assert.deepEqual(timer, { do: "timer", ms: PACES[1][1], token: s.timer });
    const first = s.timer;
    assert.deepEqual(s.tick(), [{ do: "go" }]);
    settle(s);
    assert.equal(s.state.steps.length, 2);
    assert.equal(s.state.viewing, 1);
    assert.notEqual(s.timer, first, "no new timer for the step shown");
    assert.deepEqual(s.tick(first), [], "a stale tick acted");
    assert.equal(s.state.steps.length, 2);
    // A new pace: the timer set again at it, the one before it stale.
    const before = s.timer;
    const [again] = press(s, "pace", PACES[2][1]);
    assert.equal(again.ms, PACES[2][1]);
    assert.equal(status(s.state), STATUS.running("somma_cicli", PACES[2][0]));
    assert.deepEqual(s.tick(before), []);
    assert.deepEqual(s.tick(), [{ do: "go" }]);
  });

  test("Esegui from a step seen before goes over the steps seen, then on", () => {
    const s = session("somma_cicli", []);
    settle(s);
    stepUntil(s, ({ state }) => state.steps.length === 4);
    press(s, "home");
    press(s, "run");
    for (const viewing of [1, 2, 3]) {
      assert.deepEqual(
        s.tick().map(({ do: what }) => what),
        ["timer"],
      );
      assert.equal(s.state.viewing, viewing);
      checkAll(s);
    }
    assert.deepEqual(s.tick(), [{ do: "go" }]);
    settle(s);
    assert.equal(s.state.viewing, 4);
  });

  test("Esegui going over the steps seen goes on once a question is answered", () => {
    const s = session("ricerca_zero", ["3", "1", "2", "0"]);
    settle(s);
    press(s, "step");
    // The program goes on to its question, asked once Esegui goes over the steps seen.
    s.control("step");
    s.control("back");
    s.control("run");
    settle(s);
    assert.ok(s.thread.asking);
    s.answer();
    settle(s);
    runUntil(s, ({ state }) => state.viewing === 2, 10);
  });

  test("after more than ten passes by hand, Esegui still shows ten before counting", () => {
    const s = session("somma_serie", ["30"]);
    settle(s);
    stepUntil(s, () => testsOf(s, 1) === PASSES_SHOWN + 2);
    press(s, "run");
    const before = testsOf(s, 1);
    runUntil(s, ({ thread }) => thread.counting !== null);
    assert.equal(testsOf(s, 1) - before, PASSES_SHOWN + 1);
  });
});

describe("Pausa", () => {
  // How each mode is reached, from somma_serie on 30 settled at its first step.
  const MODES = {
    run: (s) => {
      press(s, "run");
      s.tick();
      settle(s);
    },
    toEnd: (s) => {
      stepUntil(s, ({ state }) => state.steps.length === 4);
      s.control("toEnd");
      for (let i = 0; i < 4; i++) s.programEvent();
    },
    row: (s) => {
      stepUntil(s, ({ state }) => state.steps.at(-1)?.step === 7);
      press(s, "predict");
      s.send({ type: "guesses", values: ["", "", ""], test: "" });
    },
  };
  for (const [mode, reach] of Object.entries(MODES))
    test(`in ${mode}: the view stops at the next step, paused`, () => {
      const s = session("somma_serie", ["30"]);
      settle(s);
      reach(s);
      assert.equal(s.state.mode, mode);
      assert.ok(controls(s.state).pause);
      press(s, "pause");
      assert.equal(s.state.mode, "step");
      assert.equal(controls(s.state).pause, false);
      assert.ok(s.state.program === "atStep" || s.thread.asking);
      assert.equal(
        status(s.state),
        STATUS.paused("somma_serie", s.state.viewing + 1),
      );
      assert.deepEqual(s.tick(), [], "a tick after the pause acted");
      if (s.state.program === "atStep") {
        s.control("step");
        assert.equal(status(s.state), STATUS.stepping("somma_serie"));
      }
    });

  test("while a loop is counted: a stop, Pausa disabled, stopping said, then the loop's next test", () => {
    for (const [program, answers, control = "pause"] of [
      ["somma_serie", ["30"]],
      ["somma_serie", ["5000"]],
      ["somma_serie", ["2147483647"]],
      ["somma_serie", ["30"], "step"],
      ["somma_serie", ["2147483647"], "step"],
    ]) {
      const s = session(program, answers, { reportEvery: 1 });
      settle(s);
      stepUntil(s, ({ state }) => state.steps.length === 4);
      s.control("toEnd");
      runUntil(s, ({ thread }) => thread.counting !== null);
      const counted = s.thread.loopCounted;
      assert.ok(counted, `${program}: no loop counted`);
      s.programEvent();
      assert.deepEqual(press(s, control), [{ do: "stop" }], program);
      assert.equal(controls(s.state).pause, false);
      assert.equal(s.state.program, "atStep");
      const shown = s.state.steps.at(-1);
      assert.equal(shown.step, counted.test, `${program}: not the loop's test`);
      assert.equal(s.state.counting, null);
      assert.equal(
        rowOf(s.state, markedRow(s.state)).kind,
        "pass",
        "the test shown has no row",
      );
    }
  });

  test("the stopping is said until the test comes", () => {
    const s = session("somma_serie", ["30"], { reportEvery: 1 });
    settle(s);
    stepUntil(s, ({ state }) => state.steps.length === 4);
    s.control("toEnd");
    runUntil(s, ({ thread }) => thread.counting !== null);
    s.programEvent();
    s.control("pause");
    assert.equal(status(s.state), STATUS.stopping(19));
    assert.equal(controls(s.state).pause, false);
    assert.equal(controls(s.state).step, false, "Passo enabled while stopping");
  });
});

describe("Fino alla fine", () => {
  test("stops at each question, and goes on after the answer at the next F", () => {
    const answers = ["abc", "3", "4", "x", "0", "-5"];
    const s = session("somma_successione", answers);
    settle(s);
    let questions = 0;
    for (let i = 0; i < 50 && s.state.program !== "ended"; i++) {
      if (s.thread.asking) {
        questions++;
        s.answer();
        settle(s);
        continue;
      }
      press(s, "toEnd");
      if (s.state.program === "ended") break;
      assert.ok(s.thread.asking, "F stopped short of a question");
      assert.equal(s.state.mode, "step");
      assert.equal(
        status(s.state),
        s.thread.program === "key" ? STATUS.key : STATUS.line,
      );
    }
    assert.equal(s.state.program, "ended");
    assert.equal(
      questions,
      answers.length + 1,
      "a question (or the key) missed",
    );
  });

  test("counts after ten passes, each loop ending with its exit test's row", () => {
    for (const answers of [["30"], ["5000"], ["2147483647"]]) {
      const s = session("somma_serie", answers);
      settle(s);
      s.finish({ check: checkAll });
      assert.equal(s.state.program, "ended");
      const size = BigInt(answers[0]);
      for (const loop of s.state.loops.slice(1)) {
        const [entry] = loop.entries;
        const rows = entry.rows;
        const passes = rows.filter(({ kind }) => kind === "pass");
        assert.equal(
          passes.length,
          PASSES_SHOWN + 2,
          `loop of line ${loop.line}`,
        );
        assert.equal(rows[PASSES_SHOWN + 1].kind, "counted");
        const last = rows.at(-1);
        assert.equal(last.held, false, "the exit test's row is not falso");
        // The for and the while test size + 1 times, the do size times.
        assert.equal(last.pass, loop.kind === "do" ? size : size + 1n);
        assert.ok(passes.slice(0, -1).every(({ held }) => held === true));
        s.control("goTo", String(last.step + 1));
        checkAll(s);
        assert.deepEqual(rowOf(s.state, markedRow(s.state)), last);
      }
      assert.equal(s.thread.written, s.run.output.toString());
    }
  });

  test("a loop that asks is never counted; a run ended while a loop is counted leaves nothing counting", () => {
    for (const [program, answers] of [
      ["fino_a_zero", Array.from({ length: 15 }, (_, i) => String(i + 1))],
      ["somma_successione", ["20", ...Array.from({ length: 15 }, () => "1")]],
    ]) {
      const s = session(program, answers);
      settle(s);
      // Esegui through more than ten passes of a loop whose every pass asks: shown, each.
      press(s, "run");
      runUntil(s, ({ state }) => state.program === "ended", 20_000);
      assert.deepEqual(
        s.state.counts,
        [],
        `${program}: a loop that asks counted`,
      );
      assert.equal(status(s.state), STATUS.ended(program));
    }
    // somma_serie's first loop counted, and the run ended there (Ctrl-C, Ricomincia).
    const s = session("somma_serie", ["2147483647"]);
    settle(s);
    for (let i = 0; i < 10_000 && s.state.counting === null; i++) {
      if (s.programEvent()) continue;
      if (s.thread.asking) s.answer();
      // F alone, the program's events taken one at a time: a settle would run it to the end.
      else s.control("toEnd");
    }
    assert.notEqual(s.state.counting, null, "somma_serie: no loop counted");
    s.send({ type: "end" });
    assert.equal(s.state.counting, null);
    assert.equal(status(s.state), STATUS.ended("somma_serie"));
    assert.equal(controls(s.state).pause, false);
  });

  test("fino_a_zero: every answer reaches the variables, with F and with E", () => {
    const answers = [
      ...Array.from({ length: 24 }, (_, i) => String(i + 1)),
      "0",
    ];
    for (const control of ["toEnd", "run"]) {
      const s = session("fino_a_zero", answers);
      settle(s);
      for (let i = 0; i < 10_000 && s.state.program !== "ended"; i++) {
        if (s.thread.asking) {
          s.answer();
          settle(s);
        } else if (s.state.mode !== control) press(s, control);
        else if (s.state.timer) {
          s.tick();
          checkAll(s);
          settle(s);
        } else settle(s);
      }
      assert.equal(s.state.program, "ended");
      const test = s.table.loops[0].test;
      const read = s.thread.shown
        .filter(({ step }) => step === test)
        .map(({ values }) => values[3]);
      assert.deepEqual(read, answers, `${control}: the values at the tests`);
      assert.equal(s.thread.written, s.run.output.toString());
    }
  });
});

describe("after the end, and the status line", () => {
  test("ended: Pausa disabled, the status says so, Indietro still acts", () => {
    const s = session("somma_cicli", []);
    settle(s);
    s.finish({ check: checkAll });
    assert.equal(controls(s.state).pause, false);
    assert.equal(status(s.state), STATUS.ended("somma_cicli"));
    const last = s.state.viewing;
    press(s, "back");
    assert.equal(s.state.viewing, last - 1);
    assert.equal(status(s.state), STATUS.looking(last, last + 1));
    press(s, "toEnd");
    assert.equal(s.state.viewing, last);
  });

  test("the focus: to the console at a question, back to the controls after the answer and at the end", () => {
    const s = session("somma_successione", ["2", "1", "2"]);
    const focus = () =>
      s.effects
        .filter(({ do: what }) => what === "focus")
        .map(({ target }) => target);
    const seen = [];
    for (let i = 0; i < 1000 && s.state.program !== "ended"; i++) {
      if (s.thread.asking) {
        s.answer(); // typed: no event to the model yet
        continue;
      }
      if (!s.programEvent()) s.control("step");
      for (const target of focus()) seen.push([s.thread.program, target]);
    }
    // From the run's log: each read and the key wait, and the first step after each.
    const expected = [];
    let answered = false;
    for (const { kind } of s.run.log) {
      if (kind === "read" || kind === "key") {
        expected.push([kind === "read" ? "line" : "key", "console"]);
        answered = true;
      } else if (kind === "step" && answered) {
        expected.push(["atStep", "controls"]);
        answered = false;
      }
    }
    expected.push(["ended", "controls"]);
    assert.deepEqual(seen, expected);
  });

  test("F then Indietro: the status no longer says it runs", () => {
    const s = session("somma_serie", ["30"]);
    settle(s);
    stepUntil(s, ({ state }) => state.steps.length === 3);
    s.control("toEnd");
    s.programEvent();
    s.control("back");
    checkAll(s);
    assert.notEqual(status(s.state), STATUS.toEnd("somma_serie"));
    settle(s);
    assert.equal(s.state.mode, "step");
  });
});

describe("Prevedi", () => {
  // somma_serie on 4: the steps just before its for, its while and its do.
  // The guesses right there: size 4, counter 1, sum 0 at the for's and the while's first test;
  // the do's after its body; the first do's column is size alone, its test false on 4.
  for (const [form, before, loop, right, held = "vero"] of [
    ["PER", 7, 1, ["+4", "01", "0"]],
    ["MENTRE", 14, 2, ["+4", "01", "0"]],
    ["RIPETI", 21, 3, ["+4", "02", "1"]],
    ["RIPETI (the program's first loop)", 1, 0, ["04"], "falso"],
  ])
    test(`the first pass of a ${form} loop can be guessed, and is judged`, () => {
      const s = session("somma_serie", ["4"]);
      settle(s);
      stepUntil(s, ({ state }) => state.steps.at(-1).step === before);
      press(s, "predict");
      assert.deepEqual(guessTarget(s.state), { loop, entry: 0, pass: 1n });
      s.send({ type: "guesses", values: right, test: held });
      assert.equal(s.state.mode, "row");
      settle(s);
      // The first do asks for the size on its way to the test.
      if (s.thread.asking) {
        s.answer();
        settle(s);
      }
      checkAll(s);
      assert.equal(s.state.mode, "step");
      const row = rowOf(s.state, markedRow(s.state));
      assert.equal(row.pass, 1n);
      // The test's verdict waits for the step after it.
      assert.deepEqual(verdicts(s.state, loop, row).test, {
        guess: held,
        right: null,
      });
      press(s, "step");
      const judged = verdicts(s.state, loop, row);
      assert.ok(
        judged.columns.every(({ right }) => right),
        JSON.stringify(judged),
      );
      assert.deepEqual(judged.test, { guess: held, right: true });
    });

  test("a wrong guess is marked wrong, and a blank one not judged", () => {
    const s = session("somma_serie", ["4"]);
    settle(s);
    stepUntil(s, ({ state }) => state.steps.at(-1).step === 7);
    press(s, "predict");
    s.send({ type: "guesses", values: ["4", "", "x"], test: "falso" });
    settle(s);
    press(s, "step");
    const row = rowOf(s.state, markedRow(s.state));
    const { columns, test } = verdicts(s.state, 1, row);
    assert.deepEqual(columns, [
      { guess: "4", right: true },
      null,
      { guess: "x", right: false },
    ]);
    assert.deepEqual(test, { guess: "falso", right: false });
  });

  test("a bool's guess is judged as a truth: falso, f and 0 for false", () => {
    // ricerca_zero on 2, 5, 0: its while's columns are size, sum, position, found, counter.
    // The test held: each way of saying true, for the test's guess.
    const truths = ["v", "1", "true", " Vero ", "V", "vero", "1", "true", "v"];
    for (const [n, [found, right]] of [
      ["falso", true],
      ["F", true],
      ["0", true],
      [" Falso ", true],
      ["false", true],
      ["vero", false],
      ["true", false],
      ["1", false],
      ["no", false],
    ].entries()) {
      const s = session("ricerca_zero", ["2", "5", "0"]);
      settle(s);
      stepUntil(s, ({ state }) => state.steps.at(-1).step === 7);
      press(s, "predict");
      s.send({
        type: "guesses",
        values: ["2", "0", "0", found, "1"],
        test: truths[n],
      });
      settle(s);
      press(s, "step");
      const row = rowOf(s.state, markedRow(s.state));
      const { columns, test } = verdicts(s.state, 1, row);
      assert.deepEqual(
        columns.map((column) => column.right),
        [true, true, true, right, true],
        found,
      );
      assert.deepEqual(test, { guess: truths[n].trim(), right: true });
    }
  });

  test("a row past the loop's end is not met: the guess goes, the loop is left unguessable", () => {
    const s = session("somma_serie", ["4"]);
    settle(s);
    press(s, "predict");
    // To the for's exit test (its fifth), then a guess of a sixth pass.
    stepUntil(s, () => testsOf(s, 1) === 5);
    assert.deepEqual(guessTarget(s.state), { loop: 1, entry: 0, pass: 6n });
    s.send({ type: "guesses", values: ["4", "6", "10"], test: "vero" });
    settle(s);
    assert.equal(status(s.state), STATUS.rowEnded(19));
    assert.equal(s.state.mode, "step");
    assert.equal(s.state.guesses.size, 0);
    const target = guessTarget(s.state);
    assert.ok(target === null || target.loop !== 1, JSON.stringify(target));
  });

  test("filling the row ahead runs to it over the body's steps", () => {
    const s = session("somma_serie", ["4"]);
    settle(s);
    press(s, "predict");
    stepUntil(s, () => testsOf(s, 1) === 2);
    const target = guessTarget(s.state);
    assert.deepEqual(target, { loop: 1, entry: 0, pass: 3n });
    s.send({ type: "guesses", values: ["4", "3", "3"], test: "" });
    settle(s);
    assert.equal(testsOf(s, 1), 3);
    const row = rowOf(s.state, markedRow(s.state));
    assert.equal(row.pass, 3n);
    assert.deepEqual(
      verdicts(s.state, 1, row).columns.map(({ right }) => right),
      [true, true, true],
    );
    press(s, "step");
    assert.equal(verdicts(s.state, 1, row).test, null, "a test not guessed");
    // The guesses are that row's alone.
    const rows = s.state.loops[1].entries[0].rows;
    assert.deepEqual(
      rows.map((other) => verdicts(s.state, 1, other) !== null),
      [false, false, true],
    );
  });
});

describe("the link and the console of a step seen", () => {
  for (const [program, answers, control, goTo] of [
    [
      "fino_a_zero",
      [...Array.from({ length: 14 }, (_, i) => String(-i)).slice(1), "7", "0"],
      "toEnd",
      "40",
    ],
    ["somma_serie", ["x", "30"], "toEnd", "70"],
    ["somma_successione", ["3", "1", "2", "3"], "step", "9"],
    ["somma_successione", ["2", "1", "2"], "step", "19"],
    [
      "ricerca_zero",
      ["-1", "20", ...Array.from({ length: 19 }, () => "2"), "0"],
      "run",
      "60",
    ],
  ])
    test(`${program}: the link opens the same step, with the same variables`, () => {
      const s = session(program, answers);
      settle(s);
      for (let i = 0; i < 5000 && s.state.program !== "ended"; i++) {
        if (s.thread.asking) s.answer();
        else if (s.programEvent()) continue;
        else if (s.state.timer && s.state.timer === s.timer) s.tick();
        else s.control(control);
      }
      assert.equal(s.state.program, "ended");
      press(s, "goTo", goTo);
      assert.equal(s.state.viewing, Number(goTo) - 1);
      const address = new URL(link(s.state, "https://example.org/esercizi/"));
      assert.equal(address.hash, `#${program}`);
      const replay = replayOf(address.search);
      const again = session(program, answers, { replay });
      for (let i = 0; i < 100_000 && again.state.replay; i++) {
        checkAll(again);
        if (again.programEvent()) continue;
        // The pause's key is the learner's to press, the status says so.
        if (again.thread.program === "key") {
          assert.equal(status(again.state), STATUS.key);
          again.answer();
        } else
          throw new Error(
            `the link's replay waits at step ${again.state.steps.length}`,
          );
      }
      checkAll(again);
      assert.equal(
        again.state.steps.length,
        Number(goTo),
        "steps past the link's",
      );
      assert.ok(
        again.effects.some(
          ({ do: what, target }) => what === "focus" && target === "controls",
        ),
        "the controls not focused at the link's step",
      );
      assert.equal(again.state.viewing, s.state.viewing);
      assert.deepEqual(variables(again.state), variables(s.state));
      assert.deepEqual(markedRow(again.state), markedRow(s.state));
      assert.deepEqual(
        again.state.steps
          .slice(0, Number(goTo))
          .map(({ step, values, passes }) => [step, values, passes]),
        s.state.steps
          .slice(0, Number(goTo))
          .map(({ step, values, passes }) => [step, values, passes]),
      );
    });

  // A link's address as a learner may have it, copied whole or cut or edited.
  for (const [search, replay] of [
    ["?passi&passo=1", { answers: [], counts: [], step: 1 }],
    [
      "?passi&risposta=a&risposta=&conta=9&conta=3&conta=-1&conta=x&passo=12",
      { answers: ["a", ""], counts: [3, 9], step: 12 },
    ],
    ["?passo=3", null],
    ["?passi", null],
    ["?passi&passo=0", null],
    ["?passi&passo=x", null],
    ["", null],
  ])
    test(`the link's address ${JSON.stringify(search)}`, () =>
      assert.deepEqual(replayOf(search), replay));

  test("the console at a step seen is what had been written and echoed by then", () => {
    const s = session("somma_successione", ["abc", "2", "5", "7"]);
    settle(s);
    s.finish({ toEnd: false, check: checkAll });
    const ask = "Inserire la dimensione della SUCCESSIONE: ";
    const value = "Inserire un valore della SUCCESSIONE: ";
    // The first step after each answer, by its step number in the table.
    const at = (step, nth = 0) =>
      s.state.steps.findIndex(
        (seen, i) =>
          seen.step === step &&
          s.state.steps.slice(0, i).filter((o) => o.step === step).length ===
            nth,
      );
    for (const [index, text] of [
      [0, ""],
      [at(3), `${ask}abc\n${ask}2\n`],
      [at(8), `${ask}abc\n${ask}2\n${value}5\n`],
      [at(8, 1), `${ask}abc\n${ask}2\n${value}5\n${value}7\n`],
    ]) {
      press(s, "goTo", String(index + 1));
      assert.equal(pastConsole(s.state), text, `at step ${index + 1}`);
    }
    press(s, "end");
    assert.equal(pastConsole(s.state), null);
  });
});

// --- Seeded random sequences: controls, keys, guesses, ticks (current and stale), answers and the
// program's own events in random order, every promise checked after every event; then the run
// taken to its end with F, its output the real run's byte for byte.

// mulberry32: a small seeded generator of numbers in [0, 1).
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const SEQUENCES = Number(process.env.STEPVIEW_SEQUENCES ?? 300);
const FIRST_SEED = Number(process.env.STEPVIEW_SEED ?? 1);
const LONGEST = 300;

// Answers the programs do not take as they are, and some they take.
const ODD = ["", " ", "abc", "x1", "1e3", " 7 ", "+3", "-2", "0", "007"];
const OUT_OF_RANGE = ["99999999999", "-2147483649", "2147483648"];
function answersFor(program, random) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const int = (low, high) => low + Math.floor(random() * (high - low + 1));
  const odd = () =>
    Array.from({ length: int(0, 2) }, () =>
      pick(random() < 0.2 ? OUT_OF_RANGE : ODD),
    );
  const value = () => (random() < 0.15 ? pick(ODD) : String(int(-50, 50)));
  const end = () => (random() < 0.1 ? [] : null); // the input ended early
  switch (program) {
    case "somma_cicli":
      return [];
    case "somma_serie": {
      const r = random();
      if (r < 0.04) return ["2147483647"];
      if (r < 0.12) return [...odd(), String(int(1000, 3000))];
      if (r < 0.16) return odd();
      return [...odd(), String(int(1, 30))];
    }
    case "somma_successione":
    case "ricerca_zero": {
      const size = int(1, 14);
      const values = Array.from({ length: size + int(0, 2) }, value);
      if (program === "ricerca_zero" && random() < 0.5)
        values[int(0, size - 1)] = "0";
      return end() ?? [...odd(), String(size), ...values];
    }
    case "fino_a_zero": {
      const values = Array.from({ length: int(0, 25) }, () =>
        String(int(1, 9) * (random() < 0.5 ? -1 : 1)),
      );
      if (random() < 0.3) values.splice(int(0, values.length), 0, pick(ODD));
      return end() ?? [...values, "0"];
    }
  }
}

const PROGRAMS = [
  "somma_serie",
  "somma_cicli",
  "somma_successione",
  "ricerca_zero",
  "fino_a_zero",
];
const GUESSES = ["", "", "0", "1", "+4", "06", "-3", "x", "10"];
const TESTS = ["", "vero", "falso", "V", "f", "1", "0", "forse"];

// One random event: the program's, an answer, a tick, or the learner's. Its description.
function randomEvent(s, random) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const r = random();
  if (s.thread.ready && r < 0.4) {
    s.programEvent();
    return "program";
  }
  if (s.thread.asking && r < 0.55) {
    s.answer();
    return "answer";
  }
  if (s.timer && r < 0.7) {
    s.tick();
    return "tick";
  }
  const total = s.state.steps.length;
  const action = pick([
    ...Array(6).fill("step"),
    "back",
    "back",
    "home",
    "end",
    "goTo",
    "goTo",
    "run",
    "run",
    "toEnd",
    "toEnd",
    "pause",
    "pause",
    "predict",
    "pace",
    "guesses",
    "guesses",
    "stale",
  ]);
  switch (action) {
    case "goTo": {
      const value = pick([
        String(1 + Math.floor(random() * Math.max(total, 1))),
        String(1 + Math.floor(random() * Math.max(total, 1))),
        "0",
        String(total + 1),
        "abc",
        "",
        " +2 ",
        "-1",
        "1e1",
        String(2 ** 60),
      ]);
      s.control("goTo", value);
      return `goTo ${JSON.stringify(value)}`;
    }
    case "pace": {
      const [, ms] = pick(PACES);
      s.control("pace", ms);
      return `pace ${ms}`;
    }
    case "guesses": {
      const target = guessTarget(s.state);
      const columns = target ? s.state.loops[target.loop].columns.length : 3;
      const values = Array.from({ length: columns }, () => pick(GUESSES));
      const test = pick(TESTS);
      s.send({ type: "guesses", values, test });
      return `guesses ${JSON.stringify(values)} ${JSON.stringify(test)}`;
    }
    case "stale": {
      const token = s.tokens.length
        ? pick(s.tokens.filter((token) => token !== s.timer).concat(-1))
        : 7;
      s.send({ type: "tick", token });
      return `stale tick ${token}`;
    }
    default:
      s.control(action);
      return action;
  }
}

// The texts the model's tests above take from strings.mjs, as the learner reads them: one
// against many, each part present.
test("the learner's texts, in Italian, with one and with many", () => {
  const { STATUS: status, TEXT } = strings;
  const cases = [
    [strings.countedRow(1n), "… 1 passaggio senza mostrarlo"],
    [strings.countedRow(12n), "… 12 passaggi senza mostrarli"],
    [strings.hiddenRows(1), "… 1 riga non mostrata"],
    [strings.hiddenRows(7), "… 7 righe non mostrate"],
    [strings.againRow, "di nuovo nel ciclo"],
    [strings.verdict(true, "+4"), " ✓ (previsto +4)"],
    [strings.verdict(false, "x"), " ✗ (previsto x)"],
    [
      strings.loopCaption({ kind: "do", line: 7 }),
      "Ciclo RIPETI di riga 7 (do)",
    ],
    [strings.guessLabel("sum", 3), "Previsione: sum al passaggio 3"],
    [TEXT.held.true + TEXT.held.false, "verofalso"],
    [TEXT.pastConsole(17), "La console com'era al passo 17"],
    [
      strings.position({
        number: 17,
        line: 19,
        total: 40,
        atLatest: false,
        ended: true,
      }),
      "passo 17, riga 19 (di 40 visti)",
    ],
    [
      strings.position({
        number: 40,
        line: 9,
        total: 40,
        atLatest: true,
        ended: true,
      }),
      "passo 40, riga 9 — il programma è terminato",
    ],
    [
      strings.position({
        number: 4,
        line: 9,
        total: 4,
        atLatest: true,
        ended: false,
      }),
      "passo 4, riga 9",
    ],
    [
      strings.announcement({
        number: 3,
        line: 19,
        test: true,
        changed: [
          ["i", "1"],
          ["sum", "0"],
        ],
      }),
      "Passo 3, riga 19, il test del ciclo: i vale 1, sum vale 0",
    ],
    [
      strings.announcement({ number: 2, line: 8, test: false, changed: [] }),
      "Passo 2, riga 8",
    ],
    [status.starting("fino_a_zero"), "Avvio di fino_a_zero passo per passo…"],
    [
      status.looking(3, 9),
      "Passo 3 di 9 visti: P va avanti, Fine torna all'ultimo.",
    ],
    [
      status.running("somma_serie", "Veloce"),
      "somma_serie va avanti da solo, ritmo veloce: A per la pausa.",
    ],
    [
      status.toEnd("somma_serie"),
      "somma_serie va avanti fino alla prossima domanda o alla fine: A per la pausa.",
    ],
    [
      status.counting(19, 120n, "i = 121"),
      "Il ciclo di riga 19: 120 passaggi contati senza mostrarli; i = 121. A per la pausa.",
    ],
    [
      status.counting(19, 5n, ""),
      "Il ciclo di riga 19: 5 passaggi contati senza mostrarli. A per la pausa.",
    ],
    [
      status.countingSaid(19),
      "Il ciclo di riga 19: i passaggi sono contati senza mostrarli. A per la pausa.",
    ],
    [status.stopping(27), "Il ciclo di riga 27 si ferma al prossimo test…"],
    [
      status.paused("ricerca_zero", 12),
      "ricerca_zero in pausa al passo 12: P per un passo, E per riprendere.",
    ],
    [
      status.line,
      "Il programma aspetta un valore: scriverlo nella console e premere Invio.",
    ],
    [status.key, "Il programma aspetta un tasto: premerlo nella console."],
    [
      status.row(19),
      "Prevedi: il programma va fino al prossimo test del ciclo di riga 19.",
    ],
    [
      status.rowEnded(19),
      "Il ciclo di riga 19 è finito prima: la riga prevista non c'è stata.",
    ],
    [status.replaying(17), "Il collegamento porta al passo 17…"],
    [
      status.ended("somma_cicli"),
      "somma_cicli è terminato: I e Inizio tornano sui passi visti, Ricomincia lo avvia di nuovo.",
    ],
    [
      status.noSuchStep("5", 0),
      "Il passo 5 non c'è: nessun passo ancora visto.",
    ],
    [
      status.noSuchStep("93", 40),
      "Il passo 93 non c'è: i passi visti vanno da 1 a 40.",
    ],
    [TEXT.starting, "In avvio…"],
    [TEXT.endedUnseen, "Il programma è terminato."],
    [
      TEXT.linkCopied,
      "Collegamento copiato: apre il programma a questo passo.",
    ],
    [TEXT.linkShown, "Collegamento (da copiare):"],
    [TEXT.pending, "…"],
    [
      TEXT.notDeclared + "/" + TEXT.outOfBlock,
      "non ancora dichiarata/fuori dal suo blocco",
    ],
  ];
  for (const [text, wanted] of cases) assert.equal(text, wanted);
});

describe("seeded random sequences", () => {
  test(`${SEQUENCES} sequences of up to ${LONGEST} events, from seed ${FIRST_SEED}`, () => {
    for (let seed = FIRST_SEED; seed < FIRST_SEED + SEQUENCES; seed++) {
      const random = generator(seed);
      const program = PROGRAMS[seed % PROGRAMS.length];
      const answers = answersFor(program, random);
      const reportEvery = 1 + Math.floor(random() * 4);
      const s = session(program, answers, { reportEvery });
      const events = [];
      try {
        const length = 1 + Math.floor(random() * LONGEST);
        for (let i = 0; i < length; i++) {
          events.push(randomEvent(s, random));
          checkAll(s);
        }
        events.push("to the end");
        s.finish({ check: checkAll });
        assert.ok(
          Buffer.from(s.thread.written).equals(s.run.output),
          "the output is not the real run's",
        );
        assert.equal(s.state.transcript, s.console, "the console's text");
      } catch (error) {
        error.message =
          `seed ${seed} (STEPVIEW_SEED=${seed} STEPVIEW_SEQUENCES=1), ${program} on ` +
          `${JSON.stringify(answers)}, event ${events.length}: ${events.slice(-12).join(", ")}\n` +
          error.message;
        throw error;
      }
    }
  });
});
