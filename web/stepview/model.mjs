// The step view's model: one plain state of a traced program's run, changed only by update(state,
// event), and what the view shows, computed from it. No DOM here. The events are the program's
// (a step shown, the passes of a loop counted unshown, output, a question, an answer, the end),
// the learner's (each control and key, the guesses of Prevedi) and the pace's timer; update
// returns the effects that the view carries out (let the program go on, count or stop a loop,
// start the timer, move the focus, type an answer of a link).
import {
  PACES,
  STATUS,
  TEXT,
  announcement as announcementText,
  position as positionText,
} from "./strings.mjs";

// Passes of a loop shown step by step when the view runs by itself (Esegui, Fino alla fine);
// from then on the loop's passes are counted, unshown, until it ends.
export const PASSES_SHOWN = 10;

const inRange = (k, loop) => k >= loop.first && k <= loop.last;

// Each loop's enclosing loop, from the ranges of steps that the loops span.
function parents(loops) {
  return loops.map((loop, index) => {
    let parent = null;
    loops.forEach((other, i) => {
      if (
        i === index ||
        !inRange(loop.first, other) ||
        !inRange(loop.last, other)
      )
        return;
      if (
        parent === null ||
        other.last - other.first < loops[parent].last - loops[parent].first
      )
        parent = i;
    });
    return parent;
  });
}

// name: the program's; table: its step table; pace: Esegui's milliseconds; replay: what a link
// holds ({answers, counts, step}), to be gone through again.
export function createState(
  name,
  table,
  { pace = PACES[1][1], replay = null } = {},
) {
  const loopParents = parents(table.loops);
  return {
    name,
    table,
    loops: table.loops.map((loop, index) => ({
      ...loop,
      parent: loopParents[index],
      columns: table.steps[loop.test].scope,
      entries: [], // each time the loop is entered: {rows, passes, outerPass}
    })),
    steps: [], // the steps seen: {step, values, passes, output, mark}
    viewing: -1, // the step on screen, an index into steps
    mode: "step", // "step", "run" (Esegui), "toEnd" (Fino alla fine), "row" (Prevedi's run)
    paused: false,
    pace,
    program: "running", // "running", "atStep" (waits to go on), "line", "key", "ended"
    counting: null, // {loop, from, passes, values, stopping}
    pendingTest: null, // the last test shown, {loop, row}, whose outcome the next step tells
    runTests: { loop: null, count: 0 }, // tests of a loop shown since Esegui or F
    queued: 0, // Passo pressed while the program ran to its next step
    timer: 0, // the pace's timer asked for, by its token; 0 for none
    tokens: 0,
    predicting: false,
    guesses: new Map(), // by row key: {values, test}
    target: null, // Prevedi's run: {loop, entry, pass, entered}
    notice: null, // a status for the last event only
    transcript: "", // what the console showed: the output and the answers echoed
    answers: [],
    counts: [], // how many steps had been seen each time a loop was counted
    replay: replay && {
      answers: [...replay.answers],
      counts: [...replay.counts],
      step: replay.step,
    },
    answeredSinceStep: false,
    firstInScope: table.variables.map(() => -1),
  };
}

export const rowKey = (loop, entry, pass) => `${loop}:${entry}:${pass}`;

// The number as the programs read it: blanks around it, an optional sign, digits.
export function readNumber(text) {
  const match = /^\s*([+-]?)(\d+)\s*$/.exec(text);
  if (!match) return null;
  const value = BigInt(match[2]);
  return match[1] === "-" ? -value : value;
}

const TRUTH = new Map([
  ["vero", true],
  ["v", true],
  ["true", true],
  ["1", true],
  ["falso", false],
  ["f", false],
  ["false", false],
  ["0", false],
]);
export function readTruth(text) {
  const truth = TRUTH.get(text.trim().toLowerCase());
  return truth === undefined ? null : truth;
}

// Whether a guess names the value shown (value: as the record gives it, "true"/"false" for bool,
// "65 'A'" for a char, which its code, 'A' or A names; a decimal comma taken for a point).
export function guessRight(guess, value, kind) {
  if (value === null) return false;
  if (kind === "bool") {
    const truth = readTruth(guess);
    return truth !== null && String(truth) === value;
  }
  if (kind === "f32" || kind === "f64") {
    const written = guess.trim().replace(",", ".");
    const same = kind === "f32" ? Math.fround : Number;
    return written !== "" && same(Number(written)) === same(Number(value));
  }
  if (kind === "char") {
    const [code, quoted] = value.split(" ");
    const written = guess.trim();
    if (written === quoted || `'${written}'` === quoted) return true;
    value = code;
  }
  const number = readNumber(guess);
  return number !== null && number === BigInt(value);
}

// --- The effects: what update asks of the view.
const go = { do: "go" };

function countLoop(state, loopIndex, effects) {
  const loop = state.loops[loopIndex];
  const last = state.steps.at(-1);
  state.counting = {
    loop: loopIndex,
    from: last.passes,
    passes: last.passes,
    values: null,
    stopping: false,
  };
  state.counts.push(state.steps.length);
  state.program = "running";
  effects.push({
    do: "count",
    loop: loopIndex,
    first: loop.first,
    last: loop.last,
  });
}

function letGo(state, effects) {
  state.program = "running";
  effects.push(go);
}

function stopTimer(state) {
  state.timer = 0;
}

function startTimer(state, effects) {
  state.timer = ++state.tokens;
  effects.push({ do: "timer", ms: state.pace, token: state.timer });
}

function stopCounting(state, effects) {
  if (!state.counting || state.counting.stopping) return;
  state.counting.stopping = true;
  effects.push({ do: "stop" });
}

// --- A step shown by the program.
function receiveStep(state, record, effects) {
  const { table, steps } = state;
  const k = record.step;
  const place = table.steps[k];
  const previous = steps.at(-1);
  const unshown = previous ? record.passes - previous.passes : 0n;
  const index = steps.length;

  // The last test shown held if the program stayed in its loop, or counted passes of it.
  if (state.pendingTest) {
    const { loop, row } = state.pendingTest;
    row.held = unshown > 0n || inRange(k, state.loops[loop]);
    state.pendingTest = null;
  }
  // The loop entered anew: each loop that holds this step and did not hold the last one, the
  // outer first; a nested loop's entry says in which pass of its enclosing loop it came (a do's
  // pass comes before its test).
  const entered = [];
  for (let l = place.loop; l !== null; l = state.loops[l].parent)
    if (!previous || !inRange(previous.step, state.loops[l]))
      entered.unshift(l);
  for (const l of entered) {
    const loop = state.loops[l];
    const outer = loop.parent === null ? null : state.loops[loop.parent];
    loop.entries.push({
      rows: [],
      passes: 0n,
      outerPass:
        outer && outer.entries.at(-1).passes + (outer.kind === "do" ? 1n : 0n),
    });
  }
  if (state.counting) {
    const loop = state.loops[state.counting.loop];
    if (unshown > 0n) {
      const entry = loop.entries.at(-1);
      entry.rows.push({ kind: "counted", passes: unshown });
      entry.passes += unshown;
    }
    state.counting = null;
    // The loop's next test is shown at the pace, as any step, not counted again at once.
    state.runTests = { loop: null, count: 0 };
  }
  let mark = null;
  if (place.kind === "test") {
    const loop = state.loops[place.loop];
    const entry = loop.entries.at(-1);
    entry.passes += 1n;
    const row = {
      kind: "pass",
      pass: entry.passes,
      step: index,
      values: loop.columns.map((i) => record.values[i]),
      held: null,
      key: rowKey(place.loop, loop.entries.length - 1, entry.passes),
    };
    entry.rows.push(row);
    state.pendingTest = { loop: place.loop, row };
  }
  if (place.loop !== null) {
    const loop = state.loops[place.loop];
    const entry = loop.entries.length - 1;
    const rows = loop.entries[entry].rows;
    for (let r = rows.length - 1; r >= 0; r--)
      if (rows[r].kind === "pass") {
        mark = { loop: place.loop, entry, row: r };
        break;
      }
  }
  for (const i of place.scope)
    if (state.firstInScope[i] < 0) state.firstInScope[i] = index;
  const following = state.viewing === index - 1;
  steps.push({
    step: k,
    values: record.values,
    passes: record.passes,
    output: state.transcript.length,
    mark,
  });
  state.program = "atStep";
  if (following) state.viewing = index;
  if (state.answeredSinceStep) {
    state.answeredSinceStep = false;
    effects.push({ do: "focus", target: "controls" });
  }
  advance(state, effects);
}

// What the program does from the step it has just shown, by the mode.
function advance(state, effects) {
  const { steps } = state;
  const last = steps.at(-1);
  const place = state.table.steps[last.step];
  if (state.replay) {
    const { replay } = state;
    if (steps.length >= replay.step) {
      state.viewing = replay.step - 1;
      state.replay = null;
      state.mode = "step";
      effects.push({ do: "focus", target: "controls" });
      return;
    }
    state.viewing = steps.length - 1;
    if (replay.counts[0] === steps.length && place.kind === "test") {
      replay.counts.shift();
      countLoop(state, place.loop, effects);
    } else letGo(state, effects);
    return;
  }
  switch (state.mode) {
    case "step":
      if (state.queued > 0) {
        state.queued--;
        letGo(state, effects);
      }
      return;
    case "row": {
      const target = state.target;
      const loop = state.loops[target.loop];
      if (inRange(last.step, loop)) {
        target.entered = true;
        if (place.kind === "test" && place.loop === target.loop) {
          state.mode = "step";
          state.target = null;
          return;
        }
      } else if (target.entered || last.step > loop.last) {
        // The loop ended before the row guessed.
        state.guesses.delete(rowKey(target.loop, target.entry, target.pass));
        state.notice = STATUS.rowEnded(loop.line);
        state.mode = "step";
        state.target = null;
        return;
      }
      letGo(state, effects);
      return;
    }
    case "run":
    case "toEnd": {
      if (place.kind === "test") {
        if (state.runTests.loop !== place.loop)
          state.runTests = { loop: place.loop, count: 0 };
        state.runTests.count++;
        if (
          state.runTests.count > PASSES_SHOWN &&
          !state.loops[place.loop].asks
        ) {
          state.viewing = steps.length - 1;
          countLoop(state, place.loop, effects);
          return;
        }
      }
      if (state.mode === "toEnd") {
        state.viewing = steps.length - 1;
        letGo(state, effects);
      } else if (!state.timer)
        // Also when a question stopped it while Esegui went over the steps seen.
        startTimer(state, effects);
    }
  }
}

// --- The controls.
function control(state, name, value, effects) {
  const { steps } = state;
  const latest = steps.length - 1;
  const atLatest = state.viewing === latest;
  state.replay = null;
  switch (name) {
    case "step":
      // Nothing to do (the program asks, or a counting stops): the mode stays as it was.
      if (!controls(state).step) return;
      state.paused = false;
      stopTimer(state);
      state.mode = "step";
      if (!atLatest) state.viewing++;
      else if (state.program === "atStep") letGo(state, effects);
      else if (state.counting) stopCounting(state, effects);
      else if (state.program === "running") state.queued++;
      return;
    case "back":
      if (state.viewing <= 0) return;
      stopTimer(state);
      state.mode = "step";
      state.viewing--;
      return;
    case "home":
    case "end":
      if (
        steps.length === 0 ||
        state.viewing === (name === "home" ? 0 : latest)
      )
        return;
      stopTimer(state);
      state.mode = "step";
      state.viewing = name === "home" ? 0 : latest;
      return;
    case "goTo": {
      const wanted = readNumber(String(value));
      if (wanted === null || wanted < 1n || wanted > BigInt(steps.length)) {
        state.notice = STATUS.noSuchStep(String(value).trim(), steps.length);
        return;
      }
      stopTimer(state);
      state.mode = "step";
      state.viewing = Number(wanted) - 1;
      return;
    }
    case "run":
      if (state.mode === "run" || (atLatest && state.program === "ended"))
        return;
      state.mode = "run";
      state.paused = false;
      state.queued = 0;
      state.runTests = { loop: null, count: 0 };
      stopTimer(state);
      if (!atLatest || state.program === "atStep") startTimer(state, effects);
      return;
    case "toEnd":
      if (state.program === "ended") {
        state.viewing = latest;
        return;
      }
      if (state.mode === "toEnd") return;
      state.mode = "toEnd";
      state.paused = false;
      state.queued = 0;
      state.runTests = { loop: null, count: 0 };
      stopTimer(state);
      state.viewing = latest;
      if (state.program === "atStep") advance(state, effects);
      return;
    case "pause":
      if (
        state.mode === "step" &&
        !(state.counting && !state.counting.stopping)
      )
        return;
      state.mode = "step";
      state.paused = true;
      state.queued = 0;
      state.target = null;
      stopTimer(state);
      stopCounting(state, effects);
      return;
    case "predict":
      if (state.program === "ended") return;
      state.predicting = !state.predicting;
      return;
    case "pace":
      state.pace = Number(value);
      if (state.mode === "run" && state.timer) {
        stopTimer(state);
        startTimer(state, effects);
      }
      return;
  }
}

// Prevedi: the row whose guesses the learner may give now, or null. It is the next test of the
// loop the program is in, or of the loop it is about to enter.
export function guessTarget(state) {
  const { steps } = state;
  if (!state.predicting || state.program === "ended" || steps.length === 0)
    return null;
  if (state.viewing !== steps.length - 1) return null;
  if (state.target) return state.target;
  const k = steps.at(-1).step;
  const inner = state.table.steps[k].loop;
  const entering = state.loops.findIndex(
    (loop) => loop.parent === inner && loop.first === k + 1,
  );
  if (entering >= 0)
    return {
      loop: entering,
      entry: state.loops[entering].entries.length,
      pass: 1n,
    };
  if (inner === null) return null;
  const loop = state.loops[inner];
  const entry = loop.entries.length - 1;
  return { loop: inner, entry, pass: loop.entries[entry].passes + 1n };
}

// update(state, event) changes the state and returns the effects, a list of
//   {do: "go"}, {do: "count", loop, first, last}, {do: "stop"}: to the program;
//   {do: "timer", ms, token}: a {type: "tick", token} event after ms;
//   {do: "focus", target: "console" | "controls"}; {do: "answer", text}: type it at the console.
// Events: {type: "step", record}, {type: "passes", record}, {type: "output", text},
// {type: "question", what: "line" | "key"}, {type: "answered", text}, {type: "end"},
// {type: "control", name, value?} (step, back, home, end, goTo, run, toEnd, pause, predict,
// pace), {type: "guesses", values, test}, {type: "tick", token}.
export function update(state, event) {
  const effects = [];
  state.notice = null;
  switch (event.type) {
    case "step":
      receiveStep(state, event.record, effects);
      break;
    case "passes":
      if (state.counting) {
        state.counting.passes = event.record.passes;
        state.counting.values = event.record.values;
      }
      break;
    case "output":
      state.transcript += event.text;
      break;
    case "question":
      if (state.program === "ended") break;
      state.program = event.what;
      state.queued = 0;
      stopTimer(state);
      // The counting ends: once answered, the program shows the loop's next test.
      stopCounting(state, effects);
      if (state.mode === "toEnd") state.mode = "step";
      if (state.replay && event.what === "line") {
        if (state.replay.answers.length > 0) {
          effects.push({ do: "answer", text: state.replay.answers.shift() });
          break;
        }
        state.replay = null;
      }
      effects.push({ do: "focus", target: "console" });
      break;
    case "answered":
      if (state.program !== "line" && state.program !== "key") break;
      if (state.program === "line") {
        state.answers.push(event.text.replace(/\r?\n$/, ""));
        state.transcript += event.text;
      }
      state.answeredSinceStep = true;
      state.program = "running";
      break;
    case "end":
      state.program = "ended";
      state.mode = "step";
      state.counting = null;
      state.queued = 0;
      state.replay = null;
      state.target = null;
      stopTimer(state);
      effects.push({ do: "focus", target: "controls" });
      break;
    case "control":
      control(state, event.name, event.value, effects);
      break;
    case "guesses": {
      const target = guessTarget(state);
      if (!target) break;
      state.guesses.set(rowKey(target.loop, target.entry, target.pass), {
        values: event.values.map((value) => value.trim()),
        test: event.test.trim(),
      });
      state.target = {
        ...target,
        entered: inRange(state.steps.at(-1).step, state.loops[target.loop]),
      };
      state.mode = "row";
      state.paused = false;
      stopTimer(state);
      if (state.program === "atStep") letGo(state, effects);
      break;
    }
    case "tick": {
      if (event.token !== state.timer) break;
      state.timer = 0;
      if (state.mode !== "run") break;
      const latest = state.steps.length - 1;
      if (state.viewing < latest) {
        state.viewing++;
        startTimer(state, effects);
      } else if (state.program === "atStep") letGo(state, effects);
      break;
    }
  }
  return effects;
}

// --- What the view shows, computed from the state.

// Which controls act now: each is enabled exactly when pressing it changes something.
export function controls(state) {
  const { steps, viewing, mode, program, counting } = state;
  const atLatest = viewing === steps.length - 1;
  const ended = program === "ended";
  const countingLive = counting !== null && !counting.stopping;
  return {
    step:
      !atLatest ||
      program === "atStep" ||
      countingLive ||
      (program === "running" && counting === null),
    back: viewing > 0,
    home: viewing > 0,
    end: !atLatest,
    run: mode !== "run" && !(atLatest && ended),
    pause: mode !== "step" || countingLive,
    toEnd: ended ? !atLatest : mode !== "toEnd",
    goTo: steps.length > 1,
    predict: !ended,
  };
}

function valuesText(state, values) {
  if (!values || !state.counting) return "";
  const { table } = state;
  const test = state.loops[state.counting.loop].test;
  return table.steps[test].scope
    .map((i) => `${table.variables[i].name} = ${values[i]}`)
    .join(", ");
}

export function status(state) {
  const { steps, viewing, name, program, counting } = state;
  // A link's replay stops at the pause's key, for the learner to press.
  if (state.replay && program !== "key")
    return STATUS.replaying(state.replay.step);
  if (state.notice) return state.notice;
  const atLatest = viewing === steps.length - 1;
  if (program === "ended")
    return atLatest
      ? STATUS.ended(name)
      : STATUS.looking(viewing + 1, steps.length);
  if (steps.length === 0) return STATUS.starting(name);
  // A question comes first: the counting stops once it is answered.
  if (program === "line") return STATUS.line;
  if (program === "key") return STATUS.key;
  if (counting) {
    const line = state.loops[counting.loop].line;
    return counting.stopping
      ? STATUS.stopping(line)
      : STATUS.counting(
          line,
          counting.passes - counting.from,
          valuesText(state, counting.values),
        );
  }
  if (!atLatest && state.mode === "step")
    return STATUS.looking(viewing + 1, steps.length);
  switch (state.mode) {
    case "run":
      return STATUS.running(
        name,
        (PACES.find(([, ms]) => ms === state.pace) ?? PACES[1])[0],
      );
    case "toEnd":
      return STATUS.toEnd(name);
    case "row":
      return STATUS.row(state.loops[state.target.loop].line);
  }
  return state.paused
    ? STATUS.paused(name, viewing + 1)
    : STATUS.stepping(name);
}

// The status as the page says it (read out by screen readers): the same, but that a counted
// loop's figures, which change every moment, are left to the view's own line.
export function spokenStatus(state) {
  const { counting } = state;
  if (counting && !counting.stopping && !state.replay && !state.notice)
    return STATUS.countingSaid(state.loops[counting.loop].line);
  return status(state);
}

// "passo 17, riga 19", or what stands there before the first step.
export function position(state) {
  const { steps, viewing } = state;
  const seen = steps[viewing];
  if (!seen)
    return state.program === "ended" ? TEXT.endedUnseen : TEXT.starting;
  return positionText({
    number: viewing + 1,
    line: state.table.steps[seen.step].begin.line,
    total: steps.length,
    atLatest: viewing === steps.length - 1,
    ended: state.program === "ended",
  });
}

// The range of the source lit: the step on screen's {begin, end}, or null.
export function litRange(state) {
  const seen = state.steps[state.viewing];
  if (!seen) return null;
  const { begin, end } = state.table.steps[seen.step];
  return { begin, end };
}

// The variables at the step on screen: [{name, type, value, inScope, changed, absence}]; absence
// says whether a variable out of scope is still to be declared or out of its block.
export function variables(state) {
  const seen = state.steps[state.viewing];
  const before = state.steps[state.viewing - 1];
  return state.table.variables.map((variable, i) => {
    const shown = {
      name: variable.name,
      type: variable.type,
      kind: variable.kind,
    };
    const value = seen?.values[i] ?? null;
    if (value === null) {
      const declared =
        state.firstInScope[i] >= 0 && state.firstInScope[i] < state.viewing;
      return {
        ...shown,
        value: null,
        inScope: false,
        absence: declared ? "outOfBlock" : "notDeclared",
      };
    }
    const changed = before !== undefined && before.values[i] !== value;
    return { ...shown, value, inScope: true, changed };
  });
}

// The trace table's row marked: {loop, entry, row}, or null. The row of the pass that the step
// on screen belongs to: that of its loop's last test at or before it.
export function markedRow(state) {
  return state.steps[state.viewing]?.mark ?? null;
}

// A guess's verdicts on a row: [{guess, right} | null per column], and the test's (or null).
export function verdicts(state, loopIndex, row) {
  const guesses = state.guesses.get(row.key);
  if (!guesses) return null;
  const loop = state.loops[loopIndex];
  const kinds = loop.columns.map((i) => state.table.variables[i].kind);
  const columns = guesses.values.map((guess, i) =>
    guess === ""
      ? null
      : { guess, right: guessRight(guess, row.values[i], kinds[i]) },
  );
  const test =
    guesses.test === "" || row.held === null
      ? guesses.test === ""
        ? null
        : { guess: guesses.test, right: null }
      : { guess: guesses.test, right: readTruth(guesses.test) === row.held };
  return { columns, test };
}

// What the console showed at the step on screen, when it is not the latest; null at the latest.
export function pastConsole(state) {
  const { steps, viewing } = state;
  if (viewing < 0 || viewing === steps.length - 1) return null;
  return state.transcript.slice(0, steps[viewing].output);
}

// What a screen reader hears of the step on screen.
export function announcement(state) {
  const seen = state.steps[state.viewing];
  if (!seen) return "";
  const place = state.table.steps[seen.step];
  const changed = variables(state)
    .filter(
      (variable) =>
        variable.inScope && (variable.changed || state.viewing === 0),
    )
    .map((variable) => [variable.name, variable.value]);
  return announcementText({
    number: state.viewing + 1,
    line: place.begin.line,
    test: place.kind === "test",
    changed,
  });
}

// The address of the view at this program, and the link that opens it again at the step on
// screen with the answers given so far (replayed, and the loops counted where they were).
export const ADDRESS_FLAG = "passi";
export function link(state, base) {
  const url = new URL(base);
  const search = new URLSearchParams();
  search.set(ADDRESS_FLAG, "");
  for (const answer of state.answers) search.append("risposta", answer);
  for (const count of state.counts)
    if (count <= state.viewing + 1) search.append("conta", String(count));
  if (state.viewing >= 0) search.set("passo", String(state.viewing + 1));
  url.search = search.toString().replace(`${ADDRESS_FLAG}=`, ADDRESS_FLAG);
  url.hash = state.name;
  return url.href;
}

// What a link's address holds for the view: {answers, counts, step}, or null.
export function replayOf(search) {
  const params = new URLSearchParams(search);
  if (!params.has(ADDRESS_FLAG) || !params.has("passo")) return null;
  const step = readNumber(params.get("passo") ?? "");
  if (step === null || step < 1n) return null;
  const counts = params
    .getAll("conta")
    .map((count) => Number(readNumber(count)))
    .filter((count) => Number.isSafeInteger(count) && count > 0)
    .sort((a, b) => a - b);
  return { answers: params.getAll("risposta"), counts, step: Number(step) };
}
