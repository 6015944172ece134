// Modifica's builds against the native programs, under Node: a table of a learner's edits of each
// program, each built by the page's compiler (the site's editor/toolchain, through
// web/editor/toolchain.mjs, as the compiler's thread builds it) and natively with the console
// library (CXX, g++ by default), both run on the same input from a pipe (the WebAssembly build by
// web/tests/run-wasi.mjs); their dialogues and exit statuses must be the same, byte for byte. Then
// what the page does with an edit that does not compile or fails as it runs, and the step view's
// traced copies built by the page's compiler with its recorder. WEB_SITE_DIR: the site.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import {
  copyFileSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import process from "node:process";
import { buildProgram } from "../editor/toolchain.mjs";
import { explain } from "../editor/diagnostics.mjs";
import { failureText } from "../editor/failure.mjs";
import { run } from "../runtime/runtime.mjs";
import { realRun } from "./simulated-thread.mjs";

const site = process.env.WEB_SITE_DIR;
const root = new URL("../..", import.meta.url).pathname;
const cxx = process.env.CXX || "g++";
const folder = join(site, "editor/toolchain");
const { runClang } = await import(pathToFileURL(resolve(folder, "bundle.js")));
const { default: binaryen } = await import(
  pathToFileURL(resolve(folder, "binaryen.js"))
);
const flags = JSON.parse(readFileSync(join(folder, "flags.json"), "utf8"));
const tools = { runClang, binaryen, flags };
const work = mkdtempSync(join(tmpdir(), "modifica-native-"));
process.on("exit", () => rmSync(work, { recursive: true, force: true }));

// The console library for this machine, compiled once, as the native build takes it.
const CONSOLE = [
  "console.cpp",
  "input.cpp",
  "output.cpp",
  "decimal.cpp",
  "platform_descriptors.cpp",
  "platform_posix.cpp",
  "pause_posix.cpp",
];
const consoleObjects = CONSOLE.map((file) => {
  const object = join(work, file.replace(".cpp", ".o"));
  execFileSync(cxx, [
    "-std=c++20",
    "-O2",
    "-c",
    join(root, "console", file),
    "-o",
    object,
  ]);
  return object;
});

// A learner's edits: each replaces text of the exercise's main (every occurrence), which must be
// there.
const FOR_SUM =
  "for (counter = 1; counter <= size; counter++)\n        sum += counter;";
const ADDED_FOR =
  '    for (int i = 0; i < 3; i++) {\n        console::write(i);\n        console::write(" ");\n    }\n    return 0;';
const EDITS = [
  {
    program: "somma_serie",
    inputs: [["5"], ["1"], ["0", "-2", "x", "7"]],
    edits: {
      "the for's test <": [
        ["counter <= size; counter++", "counter < size; counter++"],
      ],
      "the while's test <": [
        ["while (counter <= size) {", "while (counter < size) {"],
      ],
      "a RIPETI false at once": [
        ["} while (counter <= size);", "} while (counter <= 0);"],
      ],
      "the counter from 0": [["for (counter = 1;", "for (counter = 0;"]],
      "a step of 2": [
        ["counter <= size; counter++)", "counter <= size; counter += 2)"],
      ],
      "an if in the loop": [
        [
          FOR_SUM,
          "for (counter = 1; counter <= size; counter++)\n        if (counter % 2 == 0)\n            sum += counter;",
        ],
      ],
      "a break": [
        [
          "        counter++;\n    }\n",
          "        counter++;\n        if (sum > 6)\n            break;\n    }\n",
        ],
      ],
      "an added for (int i = ...)": [["    return 0;", ADDED_FOR]],
    },
  },
  {
    program: "somma_cicli",
    inputs: [[]],
    edits: {
      "the for's test <": [
        ["counter <= last; counter++", "counter < last; counter++"],
      ],
      "the decreasing while's test >=": [
        ["while (counter > 0) {", "while (counter >= 0) {"],
      ],
      "a RIPETI false at once": [
        ["} while (counter <= last);", "} while (counter > last);"],
      ],
      "the start at 0 and a step of 2": [
        ["const std::int64_t first = 1;", "const std::int64_t first = 0;"],
        [
          "counter = last; counter > 0; counter--",
          "counter = last; counter > 0; counter -= 2",
        ],
      ],
      "a break": [
        [
          "        counter--;\n    }\n",
          "        counter--;\n        if (counter == 2)\n            break;\n    }\n",
        ],
      ],
    },
  },
  {
    program: "somma_successione",
    inputs: [
      ["3", "1", "2", "3"],
      ["2", "5 -7"],
      ["0", "x", "4", "10", "20", "30", "-40"],
    ],
    edits: {
      "the while's test <": [
        ["while (counter <= size) {", "while (counter < size) {"],
      ],
      "the counter from 0": [
        ["std::int64_t counter = 1;", "std::int64_t counter = 0;"],
      ],
      "a RIPETI false at once": [
        ["} while (size <= 0);", "} while (size > 1000);"],
      ],
      "an if in the loop": [
        [
          "        sum += value;",
          "        if (value > 0)\n            sum += value;",
        ],
      ],
      "a break": [
        [
          "        sum += value;",
          "        if (value == 0)\n            break;\n        sum += value;",
        ],
      ],
      "an added for (int i = ...)": [
        [
          "    console::pause();",
          "    for (int i = 1; i <= size; i++)\n        console::write(i);\n    console::pause();",
        ],
      ],
    },
  },
  {
    program: "ricerca_zero",
    inputs: [
      ["3", "4", "0", "9"],
      ["2", "1 2", "3", "4"],
      ["-1", "2", "5", "6"],
    ],
    edits: {
      "the discard removed": [["console::ask_fresh(", "console::ask("]],
      "the while's test <": [
        ["counter <= size && !found", "counter < size && !found"],
      ],
      "a RIPETI false at once": [
        ["} while (size <= 0);", "} while (size > 1000);"],
      ],
      "a break in place of found": [
        [
          "            found = true;",
          "            position = counter;\n            break;",
        ],
      ],
    },
  },
  {
    program: "fino_a_zero",
    inputs: [
      ["4", "-3", "0"],
      ["1 2", "0 5", "0"],
      ["7", "x", "0"],
    ],
    edits: {
      "the discard removed": [["console::ask_fresh(", "console::ask("]],
      "the RIPETI's test > 0": [
        ["} while (value != 0);", "} while (value > 0);"],
      ],
      "the counter from 0": [
        ["std::int64_t counter = 1;", "std::int64_t counter = 0;"],
      ],
      "an if in the loop": [
        [
          "            sum += value;",
          "            if (value % 2 == 0)\n                sum += value;",
        ],
      ],
    },
  },
];

function edit(source, replacements) {
  for (const [from, to] of replacements) {
    assert.ok(source.includes(from), `the main holds ${JSON.stringify(from)}`);
    source = source.replaceAll(from, to);
  }
  return source;
}

// What a program writes for `input` from a pipe, and its exit status. Bounded: a program that
// ran on would be killed, and its output capped.
function dialogue(command, args, input) {
  const result = spawnSync(command, args, {
    input: input.map((line) => `${line}\n`).join(""),
    timeout: 20_000,
    maxBuffer: 1 << 20,
  });
  assert.equal(result.error, undefined, String(result.error));
  return { status: result.status, output: result.stdout.toString("latin1") };
}

let counter = 0;
for (const { program, inputs, edits } of EDITS) {
  const exercise = readFileSync(join(root, program, "main.cpp"), "utf8");
  const cases = { unedited: [], ...edits };
  test(`${program}: each edit built by the page and natively says the same`, async (t) => {
    for (const [name, replacements] of Object.entries(cases)) {
      await t.test(name, async () => {
        const source = edit(exercise, replacements);
        const base = join(work, `${program}-${counter++}`);
        writeFileSync(`${base}.cpp`, source);
        execFileSync(cxx, [
          "-std=c++20",
          "-O2",
          `-I${join(root, "console")}`,
          `${base}.cpp`,
          ...consoleObjects,
          "-o",
          base,
        ]);
        const built = await buildProgram(source, tools);
        assert.ok(built.ok, built.stderr);
        writeFileSync(`${base}.wasm`, built.wasm);
        for (const input of inputs) {
          const native = dialogue(base, [], input);
          const page = dialogue(
            process.execPath,
            [
              "--no-warnings",
              join(root, "web/tests/run-wasi.mjs"),
              `${base}.wasm`,
            ],
            input,
          );
          assert.deepEqual(page, native, `input ${JSON.stringify(input)}`);
        }
      });
    }
  });
}

test("an unedited main built by the page says what the shipped program says", async () => {
  const input = ["-3", "x", "10"];
  const built = await buildProgram(
    readFileSync(join(root, "somma_serie/main.cpp"), "utf8"),
    tools,
  );
  writeFileSync(join(work, "unedited.wasm"), built.wasm);
  const runner = ["--no-warnings", join(root, "web/tests/run-wasi.mjs")];
  assert.deepEqual(
    dialogue(process.execPath, [...runner, join(work, "unedited.wasm")], input),
    dialogue(
      process.execPath,
      [...runner, join(site, "programmi/somma_serie.wasm")],
      input,
    ),
  );
});

// The page's runtime on a fixed input: {status} or the error that stopped the program.
async function runAtPage(wasm, lines) {
  const pending = lines.map((line) => new TextEncoder().encode(`${line}\n`));
  const written = [];
  const terminal = {
    read: () => pending.shift() ?? new Uint8Array(0),
    discardTypedAhead() {},
    takeKey: () => true,
    nextEvent: () => Promise.resolve(),
  };
  const module = await WebAssembly.compile(wasm);
  try {
    const status = await run(module, {
      write: (bytes) => written.push(...bytes),
      terminal,
    });
    return {
      status,
      output: new TextDecoder().decode(Uint8Array.from(written)),
    };
  } catch (error) {
    return {
      error,
      output: new TextDecoder().decode(Uint8Array.from(written)),
    };
  }
}

test("an edit that fails as it runs stops after its output so far, said in Italian with its line", async (t) => {
  const exercise = readFileSync(
    join(root, "somma_successione/main.cpp"),
    "utf8",
  );
  const line =
    exercise.split("\n").findIndex((text) => text.includes("sum += value;")) +
    1;
  const checked = {
    "a division by zero": [
      "        sum += 100 / value;",
      "una divisione per zero",
    ],
    "an index out of an array": [
      "        int values[4] = {1, 2, 3, 4}; sum += values[value];",
      "un indice fuori dall'array",
    ],
  };
  for (const [name, [replacement, said]] of Object.entries(checked))
    await t.test(name, async () => {
      const built = await buildProgram(
        edit(exercise, [["        sum += value;", replacement]]),
        tools,
      );
      assert.ok(built.ok, built.stderr);
      const outcome = await runAtPage(built.wasm, ["2", "5", "0"]);
      assert.equal(outcome.status, 70, String(outcome.error));
      assert.equal(
        outcome.output.slice(outcome.output.lastIndexOf("SUCCESSIONE: ")),
        `SUCCESSIONE: \nErrore durante l'esecuzione, alla riga ${line}: ${said}.\n`,
      );
    });
  // What the checks do not see traps, and the page says what the trap was.
  await t.test("an access far out of memory", async () => {
    const built = await buildProgram(
      edit(exercise, [
        [
          "        sum += value;",
          "        int* far = &sum_of_nothing + value * 100000000; sum += *far;",
        ],
        ["int main()", "int sum_of_nothing = 0;\nint main()"],
      ]),
      tools,
    );
    assert.ok(built.ok, built.stderr);
    const outcome = await runAtPage(built.wasm, ["2", "5", "0"]);
    assert.ok(
      outcome.error instanceof WebAssembly.RuntimeError,
      String(outcome.error),
    );
    assert.match(outcome.output, /Inserire un valore della SUCCESSIONE: $/);
    assert.match(failureText(outcome.error.message), /fuori dalla memoria/);
  });
});

test("an edit that does not compile gives clang's errors at their lines, and no program", async (t) => {
  const exercise = readFileSync(join(root, "somma_serie/main.cpp"), "utf8");
  // Each edit, and what the line of its first error holds.
  const broken = {
    "a missing ;": [
      ["std::int64_t sum = 0;", "std::int64_t sum = 0"],
      "std::int64_t sum = 0",
    ],
    "an undeclared name": [
      ["sum += counter;", "somma += counter;"],
      "somma += counter;",
    ],
    // The line holds "è" (two UTF-8 bytes, one UTF-16 unit) before the error.
    "an error after an accented letter": [
      [
        "    sum = 0;\n    counter = 1;\n    while",
        '    const char* s = "è"; sum = 0 counter = 1;\n    while',
      ],
      '"è"',
    ],
  };
  for (const [name, [replacement, marker]] of Object.entries(broken))
    await t.test(name, async () => {
      const source = edit(exercise, [replacement]);
      const line =
        source.split("\n").findIndex((text) => text.includes(marker)) + 1;
      const built = await buildProgram(source, tools);
      assert.equal(built.ok, false);
      assert.equal(built.wasm, undefined);
      const [first] = explain(built.stderr, source);
      assert.equal(first.severity, "error");
      assert.equal(first.line, line, built.stderr);
      const text = source.split("\n")[line - 1];
      const byteColumn = Number(/main\.cpp:\d+:(\d+)/.exec(first.clang)[1]);
      // The editor's column points at the same character as clang's byte column.
      assert.equal(
        Buffer.from(text.slice(0, first.column - 1)).length,
        byteColumn - 1,
      );
    });
});

// The step view's traced copies of the mains (made by the web build's instrument.mjs, beside the
// site: web/stepview/stepview.cmake), built by the page's compiler with its recorder, show the
// same steps, values and output as the traced programs the site ships.
test("each traced copy built by the page's compiler steps as the shipped traced program", async (t) => {
  const copies = join(site, "../web/traced");
  const built = join(work, "traced-site");
  mkdirSync(join(built, "programmi"), { recursive: true });
  const answers = {
    somma_serie: ["3"],
    somma_cicli: [],
    somma_successione: ["2", "5", "-7"],
    ricerca_zero: ["3", "4", "0"],
    fino_a_zero: ["4", "x", "0"],
  };
  for (const [program, lines] of Object.entries(answers))
    await t.test(program, async () => {
      const table = `${program}.steps.json`;
      copyFileSync(
        join(site, "programmi", table),
        join(built, "programmi", table),
      );
      const result = await buildProgram(
        readFileSync(join(copies, `${program}.traced.cpp`), "utf8"),
        tools,
        { traced: true },
      );
      assert.ok(result.ok, result.stderr);
      writeFileSync(
        join(built, "programmi", `${program}.traced.wasm`),
        result.wasm,
      );
      const page = realRun(built, program, lines);
      const shipped = realRun(site, program, lines);
      assert.ok(shipped.log.length > 10);
      assert.deepEqual(page.log, shipped.log);
      assert.deepEqual(page.output, shipped.output);
      assert.equal(page.status, shipped.status);
      // At the page's runtime, waiting at each step as the page's thread makes it wait.
      const tableOf = JSON.parse(
        readFileSync(join(site, "programmi", table), "utf8"),
      );
      assert.deepEqual(
        await stepsAtPage(result.wasm, tableOf, lines),
        await stepsAtPage(
          readFileSync(join(site, "programmi", `${program}.traced.wasm`)),
          tableOf,
          lines,
        ),
      );
    });
});

// A traced program run by the page's runtime with the step view's imports (web/stepview/
// thread.mjs), each step answered "go" once shown: the steps shown and what it wrote.
async function stepsAtPage(wasm, table, lines) {
  const { stepImports } = await import("../stepview/thread.mjs");
  const pending = lines.map((line) => new TextEncoder().encode(`${line}\n`));
  const steps = [];
  const written = [];
  let wake = null;
  const terminal = {
    read: () => pending.shift() ?? new Uint8Array(0),
    discardTypedAhead() {},
    takeKey: () => true,
    nextEvent: () => new Promise((resolve) => (wake = resolve)),
  };
  globalThis.postMessage = (message) => {
    if (message.type !== "step") return;
    assert.ok(steps.length < 100_000, "the steps shown are bounded");
    steps.push(message.record.step);
    queueMicrotask(() => {
      terminal.stepMessage({ type: "go" });
      wake?.();
    });
  };
  try {
    const status = await run(await WebAssembly.compile(wasm), {
      write: (bytes) => written.push(...bytes),
      terminal,
      moreImports: (given) => stepImports({ ...given, terminal, table }),
    });
    return { status, steps, output: Uint8Array.from(written) };
  } finally {
    delete globalThis.postMessage;
  }
}
