// What the page and a program's thread (worker.js) say to each other, and the terminal that the
// program's runtime (runtime.mjs) reads from.
//
// The terminal interface, one for both sides: the page's LineDiscipline implements it over the
// keys, the thread's PageTerminal over messages to the page.
//   read(capacity): up to `capacity` bytes of the first line received, an empty array at the end
//     of the input, or undefined while nothing has come (the read is then waited for).
//   discardTypedAhead(): forgets what was typed and not yet read.
//   takeKey(): true once the key of the final pause has come; the first call that finds none
//     starts the one-key mode, in which the next key press is taken, unechoed.
//   nextEvent(): a promise that resolves when something may have come for read() or takeKey().

// Messages, each an object with one of these as its `type`.
export const MESSAGE = Object.freeze({
  // page -> thread
  start: "start", // {module}: run this compiled program
  input: "input", // {bytes}: the answer to a read
  key: "key", // the pause's key has come
  // thread -> page
  write: "write", // {bytes}: the program's output
  read: "read", // {capacity}: the program waits for input
  discard: "discard", // the program discards typed-ahead input
  waitKey: "waitKey", // the program waits for the pause's key
  exit: "exit", // {status}: the program has ended
  error: "error", // {message}: the program failed
  // The step view's (web/stepview/thread.mjs): a traced program's steps. A record is {step,
  // passes, values}: the step (an index into the step table's steps, step-table.mjs), the
  // counted loops' tests that went by unshown since the program started (a BigInt), and the
  // values of the variables, by the table's variables, as text (null where out of scope).
  // thread -> page:
  //   step {record}: the program waits at this step until a go.
  //   passes {record}: while a loop is counted, at least every 100 ms: the passes so far, the
  //     values at the loop's test, record.step that test.
  // page -> thread:
  //   go {}: go on from the step shown.
  //   go {count: {loop, first, last}}: go on, and from this step (a test of loop `loop`, the
  //     table's loops[loop], whose steps are first to last) its passes go by unshown, counted: by
  //     the loop's untraced copy where it has one. The next step shown is that loop's test: the
  //     one that fails (its condition evaluated: then the loop ends), or after a stop the next
  //     one (before its condition); unless the loop is left by break or return, where it is the
  //     step that follows. So from a test shown at pass p, record.passes grows by the N passes
  //     unshown, and the loop's next test shown is pass p + N + 1.
  //   stop {}: ends the counting: the loop's next test is shown within 100 ms. Ignored when
  //     nothing is counted.
  step: "step",
  passes: "passes",
  go: "go",
  stop: "stop",
});
