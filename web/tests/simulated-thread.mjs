// A traced program's thread for the step view's model under Node: realRun() runs the real traced
// program (NAME.traced.wasm) once on a list of answers and logs, in order, each step it shows, each
// write, each read and the pause's key wait; a SimulatedThread replays that log to the model as
// the page's thread would, letting the program go on, count a loop's passes unshown or stop
// counting as the model's effects say.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { WASI } from "node:wasi";
import { countLoop, readRecord, setReportEvery } from "../stepview/record.mjs";

const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
// The standard streams are a terminal, as the page's runtime says (runtime/runtime.mjs), so that
// the programs wait for the pause's key as they do in the page.
const FILETYPE_CHARACTER_DEVICE = 2;
const TERMINAL_RIGHTS = (1n << 1n) | (1n << 6n) | (1n << 27n);

// The log's entries: {kind: "step", step, values}, {kind: "write", text}, {kind: "read", text}
// (the line read with its "\n", or "" at the end of the input), {kind: "key"}, and
// {kind: "gap", loop, passes, reports}: a loop's passes that the run itself counted unshown, in
// the real recorder (trace.h), so that a loop of two thousand million passes is logged in a
// few thousand entries; the step after a gap is the loop's test that failed, shown.
//
// answers: the lines typed, without their "\n"; the input ends after them. passesShown: the
// passes of one entry into a loop logged step by step before the run counts the rest.
export function realRun(
  site,
  program,
  answers,
  { passesShown = 2000, maxEntries = 200_000 } = {},
) {
  const folder = join(site, "programmi");
  const table = JSON.parse(
    readFileSync(join(folder, `${program}.steps.json`), "utf8"),
  );
  const log = [];
  const output = [];
  const push = (entry) => {
    if (log.length >= maxEntries)
      throw new Error(`${program}: the log passed ${maxEntries} entries`);
    log.push(entry);
  };
  const lines = answers.map((answer) => Buffer.from(`${answer}\n`, "latin1"));
  let pending = null; // the rest of a line longer than a read took
  const decoder = new TextDecoder();
  const testsShown = table.loops.map(() => 0);
  let gap = null; // {loop, from, reports} while the run counts a loop
  let instance;
  const memory = () => instance.exports.memory.buffer;

  const wasi = new WASI({
    version: "preview1",
    args: [program],
    env: {},
    returnOnExit: true,
  });
  const imports = {
    ...wasi.wasiImport,
    // One read takes what one read of the page's console takes: part of one line, or the end.
    fd_read(fd, iovs, iovsLength, readPointer) {
      if (fd !== 0) return ERRNO_BADF;
      const view = new DataView(memory());
      let total = 0;
      for (let i = 0; i < iovsLength && total === 0; i++) {
        const base = view.getUint32(iovs + 8 * i, true);
        const length = view.getUint32(iovs + 8 * i + 4, true);
        if (length === 0) continue;
        const line = pending ?? lines.shift() ?? Buffer.alloc(0);
        const taken = line.subarray(0, length);
        pending = line.length > length ? line.subarray(length) : null;
        new Uint8Array(memory()).set(taken, base);
        total = taken.length;
        push({ kind: "read", text: taken.toString("latin1") });
      }
      view.setUint32(readPointer, total, true);
      return ERRNO_SUCCESS;
    },
    fd_fdstat_get(fd, statPointer) {
      if (fd > 2) return ERRNO_BADF;
      const view = new DataView(memory());
      view.setUint8(statPointer, FILETYPE_CHARACTER_DEVICE);
      view.setUint16(statPointer + 2, 0, true);
      view.setBigUint64(statPointer + 8, TERMINAL_RIGHTS, true);
      view.setBigUint64(statPointer + 16, 0n, true);
      return ERRNO_SUCCESS;
    },
    fd_write(fd, iovs, iovsLength, writtenPointer) {
      if (fd !== 1 && fd !== 2) return ERRNO_BADF;
      const view = new DataView(memory());
      let total = 0;
      for (let i = 0; i < iovsLength; i++) {
        const base = view.getUint32(iovs + 8 * i, true);
        const length = view.getUint32(iovs + 8 * i + 4, true);
        const bytes = new Uint8Array(memory()).slice(base, base + length);
        output.push(bytes);
        const text = decoder.decode(bytes, { stream: true });
        if (text) push({ kind: "write", text });
        total += length;
      }
      view.setUint32(writtenPointer, total, true);
      return ERRNO_SUCCESS;
    },
  };
  instance = new WebAssembly.Instance(
    new WebAssembly.Module(
      readFileSync(join(folder, `${program}.traced.wasm`)),
    ),
    {
      wasi_snapshot_preview1: imports,
      terminal: {
        drop_typed_ahead() {},
        read_key() {
          push({ kind: "key" });
        },
      },
      trace: {
        step(address) {
          const { step, passes, values } = readRecord(memory(), address, table);
          const place = table.steps[step];
          if (gap) {
            // The counting ends at the loop's test that fails, shown (or at the step after the
            // loop, left otherwise): the tests between went by unshown.
            push({
              kind: "gap",
              loop: gap.loop,
              passes: passes - gap.from,
              reports: gap.reports,
            });
            // Its next test shown is not counted again at once.
            testsShown[gap.loop] = -Infinity;
            gap = null;
          }
          push({ kind: "step", step, values });
          table.loops.forEach((loop, l) => {
            if (step < loop.first || step > loop.last) testsShown[l] = 0;
          });
          if (
            place.kind === "test" &&
            ++testsShown[place.loop] >= passesShown
          ) {
            gap = { loop: place.loop, from: passes, reports: [] };
            const { first, last } = table.loops[place.loop];
            countLoop(memory(), address, table, {
              loop: place.loop,
              first,
              last,
            });
          }
        },
        passes(address) {
          const { values } = readRecord(memory(), address, table);
          gap.reports.push(values);
          // A report every million passes or so, as the page's thread tunes it: a loop of two
          // thousand million passes leaves a few thousand.
          setReportEvery(memory(), address, 1 << 20);
        },
      },
    },
  );
  const status = wasi.start(instance);
  if (gap) throw new Error(`${program}: the run ended inside a loop counted`);
  return { table, log, status, output: Buffer.concat(output) };
}

// The log replayed to the model. next() gives the program's next event for update(), or null
// while the program waits (at a step for go, at a read for an answer) or has ended. The effects
// of update go to go(), count(effect) and stop(); answer(text) types a line (with its "\n").
//
// Counting a loop (count) passes its steps unshown, each test a pass added to record.passes,
// with a passes event every `reportEvery` passes; the writes and the reads come as ever. The
// counting ends at the loop's next test once stop() has come, or at its exit test: that test is
// shown.
export class SimulatedThread {
  constructor(run, { reportEvery = 3 } = {}) {
    this.table = run.table;
    this.log = run.log;
    this.reportEvery = reportEvery;
    this.at = 0; // the next entry of the log
    this.program = "running"; // "running", "atStep", "line", "key", "ended"
    this.passes = 0n; // the loops' tests gone by unshown
    this.counting = null; // {loop, stopping, sinceReport}
    this.answered = null; // the answer's event, once typed
    this.shown = []; // the records shown, in order
    this.written = "";
  }

  get loopCounted() {
    return this.counting && this.table.loops[this.counting.loop];
  }

  next() {
    if (this.program === "line" || this.program === "key") {
      const answered = this.answered;
      if (answered === null) return null;
      this.answered = null;
      this.program = "running";
      return answered;
    }
    if (this.program !== "running") return null;
    while (this.at < this.log.length) {
      const entry = this.log[this.at++];
      switch (entry.kind) {
        case "write":
          this.written += entry.text;
          return { type: "output", text: entry.text };
        case "read":
          this.program = "line";
          this.expected = entry.text;
          return { type: "question", what: "line" };
        case "key":
          this.program = "key";
          this.expected = "";
          return { type: "question", what: "key" };
        case "gap":
          if (this.counting?.loop !== entry.loop)
            throw new Error(
              `${this.table.program}: the steps went on by hand past the passes the log shows`,
            );
          this.passes += entry.passes;
          return {
            type: "passes",
            record: {
              step: this.table.loops[entry.loop].test,
              passes: this.passes,
              values: entry.reports.at(-1) ?? this.log[this.at].values,
            },
          };
        case "step": {
          const event = this.step(entry);
          if (event) return event;
        }
      }
    }
    this.program = "ended";
    this.counting = null;
    return { type: "end" };
  }

  step({ step, values }) {
    const record = () => ({ step, passes: this.passes, values });
    const loop = this.loopCounted;
    if (loop && step >= loop.first && step <= loop.last) {
      if (this.table.steps[step].kind !== "test") return null;
      if (!this.counting.stopping && !this.exits(loop)) {
        this.passes++;
        if (++this.counting.sinceReport < this.reportEvery) return null;
        this.counting.sinceReport = 0;
        return { type: "passes", record: record() };
      }
    }
    this.counting = null;
    this.program = "atStep";
    this.shown.push(record());
    return { type: "step", record: record() };
  }

  // Whether the test just met is the loop's last: the next step logged lies outside the loop.
  exits(loop) {
    for (let i = this.at; i < this.log.length; i++) {
      const { kind, step } = this.log[i];
      if (kind === "gap") return false;
      if (kind === "step") return step < loop.first || step > loop.last;
    }
    return true;
  }

  go() {
    if (this.program !== "atStep")
      throw new Error(`go while the program is ${this.program}`);
    this.program = "running";
  }

  count({ loop, first, last }) {
    const counted = this.table.loops[loop];
    if (this.program !== "atStep")
      throw new Error(`count while the program is ${this.program}`);
    if (counted.first !== first || counted.last !== last)
      throw new Error(`count of loop ${loop} with steps ${first}-${last}`);
    this.program = "running";
    this.counting = { loop, stopping: false, sinceReport: 0 };
  }

  stop() {
    if (this.counting) this.counting.stopping = true;
  }

  // The console hands over a line typed (or "" for the end of the input, or a key).
  answer(text) {
    if (this.program !== "line" && this.program !== "key")
      throw new Error(`an answer while the program is ${this.program}`);
    if (text !== this.expected)
      throw new Error(
        `answered ${JSON.stringify(text)} where the run read ${JSON.stringify(this.expected)}`,
      );
    this.answered = { type: "answered", text };
  }

  // Whether next() has an event to give.
  get ready() {
    return this.program === "running" || this.answered !== null;
  }

  // Whether the program waits for a line or a key not yet typed.
  get asking() {
    return (
      (this.program === "line" || this.program === "key") &&
      this.answered === null
    );
  }
}
