// The step view's model joined to a simulated thread of a real run, as view.mjs joins it to the
// page's thread: each event goes through update(), and its effects are carried out (go, count
// and stop to the thread, the pace's timer kept, a link's answers typed at the console). Also
// what the learner's side keeps of the run on its own, to check the model against: the records
// shown, and the console's text at each step.
import { createState, update } from "../stepview/model.mjs";
import { SimulatedThread } from "./simulated-thread.mjs";

export class Session {
  constructor(run, { replay = null, reportEvery = 3, pace } = {}) {
    this.run = run;
    this.table = run.table;
    this.thread = new SimulatedThread(run, { reportEvery });
    this.state = createState(run.table.program, run.table, {
      replay,
      ...(pace ? { pace } : {}),
    });
    this.tokens = []; // every timer's token, in order
    this.timer = 0; // the token of the timer set last (the view keeps one), 0 once it fired
    this.effects = [];
    this.console = ""; // what the console shows: the output, the lines typed echoed
    this.consoleAtStep = []; // the console's text when each step was shown
    this.reported = null; // {from, passes, values}: the counted loop's progress told to the model
  }

  send(event) {
    if (event.type === "output") this.console += event.text;
    if (event.type === "answered" && this.lastQuestion === "line")
      this.console += event.text;
    if (event.type === "question") this.lastQuestion = event.what;
    if (event.type === "step") {
      this.consoleAtStep.push(this.console);
      this.reported = null;
    }
    if (event.type === "passes" && this.reported) {
      this.reported.passes = event.record.passes;
      this.reported.values = event.record.values;
    }
    if (event.type === "tick" && event.token === this.timer) this.timer = 0;
    const effects = update(this.state, event);
    this.effects = effects;
    for (const effect of effects) this.carryOut(effect);
    return effects;
  }

  carryOut(effect) {
    switch (effect.do) {
      case "go":
        this.thread.go();
        break;
      case "count": {
        const passes = this.thread.passes;
        this.reported = { from: passes, passes, values: null };
        this.thread.count(effect);
        break;
      }
      case "stop":
        this.thread.stop();
        break;
      case "timer":
        this.tokens.push(effect.token);
        this.timer = effect.token;
        break;
      case "answer":
        // The console types it and Enter: the program reads the line.
        this.thread.answer(`${effect.text}\n`);
        break;
    }
  }

  control(name, value) {
    return this.send({ type: "control", name, value });
  }

  // The program's next event to the model, if it has one: whether it had.
  programEvent() {
    const event = this.thread.next();
    if (event) this.send(event);
    return event !== null;
  }

  // Types the answer that the real run read here.
  answer() {
    this.thread.answer(this.thread.expected);
  }

  tick(token = this.timer) {
    return this.send({ type: "tick", token });
  }

  // The program's events until it waits (at a step, for an answer) or has ended.
  settle(limit = 100_000) {
    for (let i = 0; i < limit; i++) if (!this.programEvent()) return;
    throw new Error(`the program gave more than ${limit} events at once`);
  }

  // Each step: settled, a Passo or a tick, answers typed, until the end. The console's answers are
  // the run's own; Fino alla fine if `toEnd`, else Passo.
  finish({ toEnd = true, limit = 200_000, check = () => {} } = {}) {
    for (let i = 0; i < limit; i++) {
      if (this.programEvent()) {
        check(this);
        continue;
      }
      if (this.thread.asking) this.answer();
      else if (this.state.program === "ended") return;
      else if (this.timer && this.state.timer === this.timer) this.tick();
      else if (toEnd && this.state.mode !== "toEnd") this.control("toEnd");
      else this.control("step");
      check(this);
    }
    throw new Error(`the run had not ended after ${limit} events`);
  }
}
