// An edited main.cpp made into a program the page can run: compiled and linked with the console
// library by clang and wasm-ld for WebAssembly (@yowasp/clang), then made able to wait for input
// by binaryen's asyncify, with the ordinary build's options (flags.json, written by
// web/CMakeLists.txt). The same module runs in the compiler's thread (compiler-worker.mjs) and
// under Node (the tests, bench/editor).

// Where the console library lies in the compiler's file tree (build-toolchain.mjs puts it there).
export const CONSOLE_DIR = "/usr/console";
const SOURCE = "main.cpp";
const OBJECT = "main.o";
const PROGRAM = "main.wasm";

// Files of the compiler's tree, by name, as text or bytes; a folder is an object.
function fileOf(tree, name) {
  const file = tree?.[name];
  if (typeof file === "string") return new TextEncoder().encode(file);
  return file instanceof Uint8Array ? file : undefined;
}

// Runs one clang command, resolving to {files, ok, stderr}: what clang wrote on its standard
// error, and whether it succeeded (a failure is clang's exit status, not an exception).
async function runCommand(run, args, files) {
  const errors = [];
  const options = {
    stdout: null,
    stderr: (bytes) => bytes && errors.push(bytes.slice()),
    fetchProgress: () => {},
  };
  let tree;
  let ok = true;
  try {
    tree = await run(args, files, options);
  } catch (error) {
    if (typeof error?.code !== "number") throw error;
    ok = false;
    tree = error.files;
  }
  const stderr = new TextDecoder().decode(concat(errors));
  return { files: tree, ok, stderr };
}

function concat(chunks) {
  const all = new Uint8Array(chunks.reduce((sum, c) => sum + c.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    all.set(chunk, at);
    at += chunk.length;
  }
  return all;
}

// asyncify over the linked module, as wasm-opt is run on the ordinary programs:
// --asyncify --pass-arg=asyncify-imports@IMPORTS -Oz --strip-debug --strip-producers.
export function asyncify(binaryen, wasm, waitingImports) {
  const module = binaryen.readBinary(wasm);
  try {
    binaryen.setPassArgument("asyncify-imports", waitingImports.join(","));
    binaryen.setOptimizeLevel(2);
    binaryen.setShrinkLevel(2);
    binaryen.setDebugInfo(false);
    module.runPasses(["asyncify"]);
    module.optimize();
    module.runPasses(["strip-debug", "strip-producers"]);
    return module.emitBinary();
  } finally {
    module.dispose();
    binaryen.setPassArgument("asyncify-imports", null);
  }
}

// Builds the program of `source` (main.cpp's text). tools: {runClang} (@yowasp/clang's, whose
// file tree holds the console library), binaryen, flags (flags.json's). Resolves to
// {ok: true, wasm, stderr, times} or {ok: false, stderr, times}: clang's messages (its warnings
// too), and the milliseconds of each stage. With `traced`, `source` is the step view's traced
// copy of a main (web/stepview/instrument.mjs), built with its recorder as stepview.cmake builds
// the shipped ones.
export async function buildProgram(
  source,
  { runClang, binaryen, flags },
  { traced = false } = {},
) {
  const now = () => performance.now();
  const times = {};
  let start = now();
  const compiled = await runCommand(
    runClang,
    [
      "clang++",
      ...flags.compile,
      ...flags.main,
      ...(traced ? flags.traced : []),
      `-I${CONSOLE_DIR}`,
      "-c",
      SOURCE,
      "-o",
      OBJECT,
    ],
    { [SOURCE]: source },
  );
  times.compile = now() - start;
  const object = fileOf(compiled.files, OBJECT);
  if (!compiled.ok || !object)
    return { ok: false, stderr: compiled.stderr, times };

  start = now();
  const linked = await runCommand(
    runClang,
    [
      "clang++",
      ...(traced ? flags.tracedLink : flags.link),
      OBJECT,
      "-o",
      PROGRAM,
      ...(traced ? [`${CONSOLE_DIR}/libtrace.a`] : []),
      `${CONSOLE_DIR}/libconsole.a`,
    ],
    { [OBJECT]: object },
  );
  times.link = now() - start;
  const stderr = compiled.stderr + linked.stderr;
  const linkedWasm = fileOf(linked.files, PROGRAM);
  if (!linked.ok || !linkedWasm) return { ok: false, stderr, times };

  start = now();
  const wasm = asyncify(
    binaryen,
    linkedWasm,
    traced ? flags.tracedWaitingImports : flags.waitingImports,
  );
  times.asyncify = now() - start;
  return { ok: true, wasm, stderr, times };
}
