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
  // The step view's (web/stepview/thread.mjs): a traced program's steps.
  step: "step", // {record}: the program waits at this step (thread -> page)
  passes: "passes", // {record}: how far the loop counted has got (thread -> page)
  go: "go", // {count?}: go on from the step, counting the loop's passes if asked (page -> thread)
  stop: "stop", // end the counting: show the loop's next test (page -> thread)
});
