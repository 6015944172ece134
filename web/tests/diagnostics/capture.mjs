// Compiles each edit of cases.mjs and keeps what clang says on standard error, as fixture text
// files: clang-14/NAME.carets.txt and NAME.plain.txt (-fno-caret-diagnostics) from the host's
// clang++ for wasm32-wasi, and clang-21/ the same from @yowasp/clang, the compiler the page runs,
// when YOWASP_CLANG names its module. Each edit is compiled and, when that succeeds, linked with
// the console library, as the page does. sources.json keeps each edited source's hash, which the
// test compares, so that a program changed since the capture is seen.
//
// node web/tests/diagnostics/capture.mjs
// YOWASP_CLANG=/tmp/yowasp/node_modules/@yowasp/clang/gen/bundle.js node web/tests/diagnostics/capture.mjs
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import {
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  CASES,
  STYLES,
  editedSource,
  fixturePath,
  fixturesDir,
  root,
} from "./cases.mjs";

// The console library's files for WASI (CMakeLists.txt's CONSOLE_SOURCES there).
const CONSOLE_SOURCES = [
  "console.cpp",
  "input.cpp",
  "output.cpp",
  "decimal.cpp",
  "platform_descriptors.cpp",
  "platform_wasi.cpp",
];
const FLAGS = [
  "-std=c++20",
  "-fno-exceptions",
  "-Wall",
  "-Wextra",
  "-fno-color-diagnostics",
];
const consoleDir = join(root, "console");

function captureClang14(work) {
  const objects = CONSOLE_SOURCES.map((file) => {
    const object = join(work, file.replace(/\.cpp$/, ".o"));
    execFileSync("clang++", [
      "--target=wasm32-wasi",
      ...FLAGS,
      "-O1",
      "-c",
      join(consoleDir, file),
      "-o",
      object,
    ]);
    return object;
  });
  mkdirSync(join(work, "src"));
  writeFileSync(
    join(work, "src/console.h"),
    readFileSync(join(consoleDir, "console.h")),
  );
  mkdirSync(join(fixturesDir, "clang-14"), { recursive: true });
  for (const testCase of CASES) {
    writeFileSync(join(work, "src/main.cpp"), editedSource(testCase));
    for (const [style, flags] of STYLES) {
      const run = spawnSync(
        "clang++",
        [
          "--target=wasm32-wasi",
          ...FLAGS,
          ...flags,
          "-Isrc",
          "src/main.cpp",
          ...objects,
        ],
        { cwd: work, encoding: "utf8", maxBuffer: 1 << 20 },
      );
      writeFileSync(fixturePath("clang-14", style, testCase.name), run.stderr);
    }
  }
}

async function captureClang21(modulePath) {
  const { runClang } = await import(modulePath);
  const files = { "main.cpp": "" };
  const headers = readdirSync(consoleDir).filter((file) => file.endsWith(".h"));
  for (const file of [...CONSOLE_SOURCES, ...headers])
    files[file] = readFileSync(join(consoleDir, file), "utf8");
  mkdirSync(join(fixturesDir, "clang-21"), { recursive: true });
  for (const testCase of CASES) {
    files["main.cpp"] = editedSource(testCase);
    for (const [style, flags] of STYLES) {
      let stderr = "";
      const decoder = new TextDecoder();
      try {
        await runClang(
          ["clang++", ...FLAGS, ...flags, "main.cpp", ...CONSOLE_SOURCES],
          files,
          {
            stdout: () => {},
            stderr: (bytes) => {
              if (bytes) stderr += decoder.decode(bytes, { stream: true });
            },
          },
        );
      } catch (error) {
        // A failed compile or link ends clang with a status; its words are on stderr.
        if (error.code === undefined) throw error;
      }
      writeFileSync(fixturePath("clang-21", style, testCase.name), stderr);
    }
  }
}

const work = mkdtempSync(join(tmpdir(), "diagnostics-"));
try {
  captureClang14(work);
} finally {
  rmSync(work, { recursive: true, force: true });
}
if (process.env.YOWASP_CLANG) await captureClang21(process.env.YOWASP_CLANG);
const hashes = Object.fromEntries(
  CASES.map((testCase) => [
    testCase.name,
    createHash("sha256").update(editedSource(testCase)).digest("hex"),
  ]),
);
writeFileSync(
  join(fixturesDir, "sources.json"),
  JSON.stringify(hashes, null, 2) + "\n",
);
