// Lays out the page's compiler at the site's build, under Node: the console library compiled by
// the same clang the page runs (@yowasp/clang), a file tree of only the headers and libraries an
// edited main may open, the compiler's and binaryen's files copied from node_modules with their
// licences, each file compressed beside itself (.br, .gz), and toolchain.json, which lists them
// with their sizes (the page says how much Modifica fetches from it).
//   node build-toolchain.mjs OUT_DIR FLAGS_JSON CONSOLE_DIR CONSOLE_SOURCE...
import {
  copyFileSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  writeFileSync,
} from "node:fs";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompress, constants, gzip as gzipCompress } from "node:zlib";
import { promisify } from "node:util";
import { createHash } from "node:crypto";
import { runClang, runLLVM } from "@yowasp/clang";
import { CONSOLE_DIR } from "./toolchain.mjs";

const [out, flagsFile, consoleDir, ...rest] = process.argv.slice(2);
// --recorder=FILE: the step view's recorder (built into libtrace.a); --header=FILE: a header it
// and a traced main include, kept in the compiler's tree beside console.h.
const option = (name) =>
  rest.filter((a) => a.startsWith(name)).map((a) => a.slice(name.length));
const recorderSources = option("--recorder=");
const extraHeaders = option("--header=");
const consoleSources = rest.filter((a) => !a.startsWith("--"));
if (!consoleSources.length) {
  process.stderr.write(
    "usage: node build-toolchain.mjs OUT_DIR FLAGS_JSON CONSOLE_DIR CONSOLE_SOURCE...\n",
  );
  process.exit(2);
}
const flags = JSON.parse(readFileSync(flagsFile, "utf8"));
// gen/bundle.js and index.js, the packages' entry points.
const clangPackage = dirname(
  dirname(fileURLToPath(import.meta.resolve("@yowasp/clang"))),
);
const binaryenPackage = dirname(fileURLToPath(import.meta.resolve("binaryen")));

// What a first course's main may include: the console and the common headers of C and C++.
const HEADERS = [
  "console.h",
  ...[
    "algorithm",
    "array",
    "cassert",
    "cctype",
    "climits",
    "cmath",
    "cstddef",
    "cstdint",
    "cstdio",
    "cstdlib",
    "cstring",
    "iomanip",
    "iostream",
    "limits",
    "numeric",
    "string",
    "string_view",
    "utility",
    "vector",
    "assert.h",
    "limits.h",
    "math.h",
    "stdint.h",
    "stdio.h",
    "stdlib.h",
  ].map((name) => `<${name}>`),
];

const quiet = { stdout: null, fetchProgress: () => {}, decodeASCII: false };
async function run(command, args, files) {
  const errors = [];
  try {
    return await command(args, files, {
      ...quiet,
      stderr: (bytes) => bytes && errors.push(Buffer.from(bytes)),
    });
  } catch (error) {
    process.stderr.write(Buffer.concat(errors));
    throw new Error(`${args[0]} failed: ${error.message}`, { cause: error });
  }
}

// The console library, compiled as the ordinary build compiles it, with the page's checks.
const consoleFiles = {};
for (const name of readdirSync(consoleDir))
  if (/\.(h|cpp)$/.test(name))
    consoleFiles[name] = readFileSync(join(consoleDir, name));
// The sources given, from wherever they are (the page's run-time checks are in web/editor/).
for (const source of consoleSources)
  consoleFiles[basename(source)] = readFileSync(source);
const sources = consoleSources.map((source) => basename(source));
let tree = await run(
  runClang,
  ["clang++", ...flags.compile, "-c", ...sources],
  consoleFiles,
);
const objects = sources.map((source) => source.replace(/\.cpp$/, ".o"));
tree = await run(runLLVM, ["ar", "qcs", "libconsole.a", ...objects], tree);
const library = tree["libconsole.a"];

// The step view's recorder, compiled as web/stepview/stepview.cmake compiles it.
const recorderFiles = { ...consoleFiles };
for (const file of [...recorderSources, ...extraHeaders])
  recorderFiles[basename(file)] = readFileSync(file);
const recorderNames = recorderSources.map((source) => basename(source));
let recorder = null;
if (recorderNames.length) {
  const built = await run(
    runClang,
    ["clang++", ...flags.compile, "-c", ...recorderNames],
    recorderFiles,
  );
  recorder = (
    await run(
      runLLVM,
      [
        "ar",
        "qcs",
        "libtrace.a",
        ...recorderNames.map((name) => name.replace(/\.cpp$/, ".o")),
      ],
      built,
    )
  )["libtrace.a"];
}

// The headers and libraries that a main including all of HEADERS opens: clang's list of the
// headers it read, wasm-ld's of the files it linked.
const probe = `${HEADERS.map((h) => `#include ${h.startsWith("<") ? h : `"${h}"`}`).join("\n")}
int main() { std::cout << std::sqrt(2.0) << std::vector<int>{1}.size(); console::write(console::ask("")); }
`;
const linked = [];
tree = await run(
  runClang,
  [
    "clang++",
    ...flags.compile,
    ...flags.main,
    "-MD",
    "-MF",
    "probe.d",
    "-c",
    "probe.cpp",
    "-o",
    "probe.o",
  ],
  { "probe.cpp": probe, "console.h": consoleFiles["console.h"] },
);
const headers = Buffer.from(tree["probe.d"])
  .toString()
  .replace(/\\\n/g, " ")
  .split(/\s+/)
  .filter((path) => path.startsWith("/usr/"));
await runClang(
  [
    "clang++",
    ...flags.link,
    "-Wl,--trace",
    "probe.o",
    "-o",
    "probe.wasm",
    "libconsole.a",
  ],
  { "probe.o": tree["probe.o"], "libconsole.a": library },
  {
    ...quiet,
    stdout: (bytes) => bytes && linked.push(Buffer.from(bytes)),
    stderr: (bytes) => bytes && process.stderr.write(bytes),
  },
);
const libraries = Buffer.concat(linked)
  .toString()
  .split("\n")
  .map((line) => line.replace(/\(.*\)$/, "").trim())
  .filter((path) => path.startsWith("/usr/"));

// The package's own tree, whose paths are under /usr in the compiler's file system.
const packageTree = readTar(
  readFileSync(join(clangPackage, "gen/llvm-resources.tar")),
);
const kept = new Map();
for (const path of new Set([...headers, ...libraries])) {
  const inside = path.slice("/usr/".length);
  const data = packageTree.get(inside);
  if (!data) throw new Error(`${path} is not in the compiler's tree`);
  kept.set(inside, data);
}
const consoleInside = CONSOLE_DIR.slice("/usr/".length);
kept.set(`${consoleInside}/console.h`, consoleFiles["console.h"]);
kept.set(`${consoleInside}/libconsole.a`, library);
if (recorder) kept.set(`${consoleInside}/libtrace.a`, recorder);
for (const file of extraHeaders)
  kept.set(`${consoleInside}/${basename(file)}`, readFileSync(file));

mkdirSync(out, { recursive: true });
const files = [];
function ship(name, data) {
  writeFileSync(join(out, name), data);
  files.push(name);
}
ship("flags.json", readFileSync(flagsFile));
ship("llvm-resources.tar", writeTar(kept));
for (const name of readdirSync(join(clangPackage, "gen")))
  if (/\.(wasm|js)$/.test(name))
    ship(name, readFileSync(join(clangPackage, "gen", name)));
ship("binaryen.js", readFileSync(join(binaryenPackage, "index.js")));
// The licences, beside what they cover (not fetched by the page).
mkdirSync(join(out, "licenses"), { recursive: true });
copyFileSync(
  join(binaryenPackage, "LICENSE"),
  join(out, "licenses/binaryen-LICENSE"),
);
copyFileSync(
  new URL("LLVM-LICENSE.txt", import.meta.url),
  join(out, "licenses/LLVM-LICENSE.txt"),
);
copyFileSync(
  join(clangPackage, "package.json"),
  join(out, "licenses/yowasp-clang-package.json"),
);

// Compressed side by side, on the thread pool: the compiler's 72 MB take most of the time.
const brotli = promisify(brotliCompress);
const gzip = promisify(gzipCompress);
const manifest = {
  files: await Promise.all(
    files.map(async (name) => {
      const data = readFileSync(join(out, name));
      const [smaller, small] = await Promise.all([
        brotli(data, {
          params: {
            [constants.BROTLI_PARAM_QUALITY]: 11,
            [constants.BROTLI_PARAM_LGWIN]: 24,
            [constants.BROTLI_PARAM_SIZE_HINT]: data.length,
          },
        }),
        gzip(data, { level: 9 }),
      ]);
      writeFileSync(join(out, `${name}.br`), smaller);
      writeFileSync(join(out, `${name}.gz`), small);
      return {
        name,
        size: data.length,
        brotli: smaller.length,
        gzip: small.length,
      };
    }),
  ),
};
// The files' identity, which names the browser's cache of them.
const hash = createHash("sha256");
for (const name of files) hash.update(readFileSync(join(out, name)));
manifest.id = hash.digest("hex").slice(0, 16);
writeFileSync(
  join(out, "toolchain.json"),
  `${JSON.stringify(manifest, null, 1)}\n`,
);

// A tar archive's files, by path (only files and folders, as the package's holds).
function readTar(buffer) {
  const entries = new Map();
  for (let at = 0; at + 512 <= buffer.length;) {
    const name = buffer.toString("latin1", at, at + 100).replace(/\0.*$/s, "");
    if (!name) break;
    const size = parseInt(buffer.toString("latin1", at + 124, at + 136), 8);
    if (buffer[at + 156] === 0x30 || buffer[at + 156] === 0)
      entries.set(name, buffer.subarray(at + 512, at + 512 + size));
    at += 512 + Math.ceil(size / 512) * 512;
  }
  return entries;
}

// A ustar archive of `entries` (path → bytes), each folder before what it holds, as the
// compiler's reader wants (it makes no folder of its own); names of at most 100 bytes.
function writeTar(entries) {
  const folders = new Set();
  for (const path of entries.keys())
    for (let i = path.indexOf("/"); i !== -1; i = path.indexOf("/", i + 1))
      folders.add(path.slice(0, i));
  const blocks = [];
  const header = (name, size, type) => {
    if (Buffer.byteLength(name) > 100) throw new Error(`${name}: too long`);
    const block = Buffer.alloc(512);
    block.write(name, 0, "latin1");
    block.write("0000644\0", 100);
    block.write("0000000\0", 108);
    block.write("0000000\0", 116);
    block.write(`${size.toString(8).padStart(11, "0")}\0`, 124);
    block.write("00000000000\0", 136);
    block.write("        ", 148);
    block.write(type, 156);
    block.write("ustar\0" + "00", 257);
    let sum = 0;
    for (const byte of block) sum += byte;
    block.write(`${sum.toString(8).padStart(6, "0")}\0 `, 148);
    blocks.push(block);
  };
  for (const folder of [...folders].sort()) header(folder, 0, "5");
  for (const [path, data] of [...entries].sort(([a], [b]) =>
    a < b ? -1 : 1,
  )) {
    header(path, data.length, "0");
    blocks.push(Buffer.from(data));
    blocks.push(Buffer.alloc((512 - (data.length % 512)) % 512));
  }
  blocks.push(Buffer.alloc(1024));
  return Buffer.concat(blocks);
}
