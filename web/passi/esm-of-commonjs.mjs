// Writes a CommonJS module that requires nothing (highlight.js's core) as an ES module that the
// page can import: node esm-of-commonjs.mjs IN.js OUT.mjs
import { readFileSync, writeFileSync } from "node:fs";
import process from "node:process";

const [input, output] = process.argv.slice(2);
const source = readFileSync(input, "utf8");
if (/\brequire\(/.test(source))
  throw new Error(`${input} requires other modules`);
writeFileSync(
  output,
  `const module = { exports: {} };\n${source}\nexport default module.exports;\n`,
);
