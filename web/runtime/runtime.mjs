// Runs one of the programs (a WASI preview 1 module, made able to wait by binaryen's asyncify) at
// a terminal: standard input and output are the terminal, and a read that must wait unwinds the
// program's call stack, giving its thread back until the keys have come. worker.mjs runs it on a
// thread of its own, which the page ends to end the program.

const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_NOSYS = 52;
const FILETYPE_CHARACTER_DEVICE = 2;
// The rights of a terminal: read, write, poll; no seek or tell, which is what makes it one.
const RIGHTS_FD_READ = 1n << 1n;
const RIGHTS_FD_WRITE = 1n << 6n;
const RIGHTS_POLL_FD_READWRITE = 1n << 27n;
const TERMINAL_RIGHTS =
  RIGHTS_FD_READ | RIGHTS_FD_WRITE | RIGHTS_POLL_FD_READWRITE;

// asyncify_get_state's answers.
const UNWINDING = 1;
const REWINDING = 2;

// The program ended by itself (proc_exit), with its exit status.
class Exit {
  constructor(status) {
    this.status = status;
  }
}

// Runs a compiled program at the terminal. write(bytes) shows its output; terminal implements the
// terminal interface of protocol.mjs. Resolves to the exit status once the program has ended.
// moreImports({waiting, memory}), if given, makes imports of other modules (the step view's,
// web/stepview/thread.mjs).
export async function run(module, { write, terminal, moreImports }) {
  let instance;
  let waitingFor = null; // while the program is unwound: the promise it waits on
  const memory = () => new DataView(instance.exports.memory.buffer);
  const bytes = () => new Uint8Array(instance.exports.memory.buffer);
  const state = () => instance.exports.asyncify_get_state();

  // An import that may wait: attempt() returns its result, or undefined when it must wait for
  // the promise until() gives, by default the next key event. Waiting unwinds the program's
  // stack; once rewound to here, the import is attempted again.
  function waiting(attempt, until = () => terminal.nextEvent()) {
    return (...args) => {
      if (state() === REWINDING) instance.exports.asyncify_stop_rewind();
      const result = attempt(...args);
      if (result !== undefined) return result;
      waitingFor = until();
      // Every unwind saves the stack from the start of its room.
      const view = memory();
      view.setUint32(stackRoom, stackRoom + 8, true);
      view.setUint32(stackRoom + 4, stackEnd, true);
      instance.exports.asyncify_start_unwind(stackRoom);
      return 0;
    };
  }

  const wasi = {
    fd_read: waiting((fd, iovs, iovsLength, readPointer) => {
      if (fd !== 0) return ERRNO_BADF;
      const view = memory();
      let total = 0;
      for (let i = 0; i < iovsLength; i++) {
        const base = view.getUint32(iovs + 8 * i, true);
        const length = view.getUint32(iovs + 8 * i + 4, true);
        if (length === 0) continue;
        // One read takes what one read of a console takes: part of one line, or the end.
        if (total === 0) {
          const got = terminal.read(length);
          if (got === undefined) return undefined;
          bytes().set(got, base);
          total = got.length;
        }
        break;
      }
      memory().setUint32(readPointer, total, true);
      return ERRNO_SUCCESS;
    }),
    fd_write(fd, iovs, iovsLength, writtenPointer) {
      if (fd !== 1 && fd !== 2) return ERRNO_BADF;
      const view = memory();
      let total = 0;
      for (let i = 0; i < iovsLength; i++) {
        const base = view.getUint32(iovs + 8 * i, true);
        const length = view.getUint32(iovs + 8 * i + 4, true);
        // A copy: the program's memory changes under a write that the screen takes later.
        write(bytes().slice(base, base + length));
        total += length;
      }
      memory().setUint32(writtenPointer, total, true);
      return ERRNO_SUCCESS;
    },
    fd_fdstat_get(fd, statPointer) {
      if (fd > 2) return ERRNO_BADF;
      const view = memory();
      view.setUint8(statPointer, FILETYPE_CHARACTER_DEVICE);
      view.setUint16(statPointer + 2, 0, true);
      view.setBigUint64(statPointer + 8, TERMINAL_RIGHTS, true);
      view.setBigUint64(statPointer + 16, 0n, true);
      return ERRNO_SUCCESS;
    },
    // Reached only after a read that says "try again", which this terminal never says.
    poll_oneoff: () => ERRNO_NOSYS,
    proc_exit(status) {
      throw new Exit(status);
    },
  };

  const terminalImports = {
    drop_typed_ahead: () => terminal.discardTypedAhead(),
    read_key: waiting(() => (terminal.takeKey() ? 0 : undefined)),
  };

  instance = new WebAssembly.Instance(module, {
    wasi_snapshot_preview1: wasi,
    terminal: terminalImports,
    ...moreImports?.({ waiting, memory: () => instance.exports.memory.buffer }),
  });
  // The room for the saved stack: a header of its next free byte and its end, then the frames.
  const stackRoom = instance.exports.suspended_stack.value;
  const stackEnd =
    stackRoom +
    memory().getUint32(instance.exports.suspended_stack_size.value, true);

  try {
    instance.exports._start();
    while (state() === UNWINDING) {
      instance.exports.asyncify_stop_unwind();
      await waitingFor;
      instance.exports.asyncify_start_rewind(stackRoom);
      instance.exports._start();
    }
    return 0;
  } catch (error) {
    if (error instanceof Exit) return error.status;
    throw error;
  }
}
