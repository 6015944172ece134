// The program list, programs.txt at the root, read for the page: the build writes index.html's
// list of programs from it (node programs.mjs TEMPLATE OUT), and the browser tests take from it
// the programs and which of them end with the final pause. Its format is programs.txt's own
// comment: NAME, "pause" or "-", and the description in Italian to the end of the line.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import process from "node:process";
import { fileURLToPath } from "node:url";

const LIST = join(dirname(fileURLToPath(import.meta.url)), "../programs.txt");

// [{name, pauses, description}], in the list's order.
export function readPrograms(text = readFileSync(LIST, "utf8")) {
  return text
    .split("\n")
    .filter((line) => line.trim() !== "" && !line.startsWith("#"))
    .map((line) => {
      const fields = /^([a-z][a-z0-9_]*)\s+(pause|-)\s+(.+?)\s*$/.exec(line);
      if (!fields)
        throw new Error(
          `programs.txt: "${line}" is not NAME, pause or -, and a description`,
        );
      return {
        name: fields[1],
        pauses: fields[2] === "pause",
        description: fields[3],
      };
    });
}

export const PROGRAMS = readPrograms();
export const PAUSING = new Set(
  PROGRAMS.filter((program) => program.pauses).map((program) => program.name),
);

const escapeHtml = (text) =>
  text.replace(
    /[&<>"]/g,
    (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c],
  );

// The page's list of programs, one link a line in place of the template's PROGRAMS line, at its
// indentation: each program's name and its description, the first letter in lower case, as the
// end of a sentence that starts with the name.
export function writeIndex(template, programs = PROGRAMS) {
  const slot = /^( *)<!-- PROGRAMS[^\n]*-->$/m;
  if (!slot.test(template))
    throw new Error("the page has no <!-- PROGRAMS --> line");
  return template.replace(slot, (_, indent) =>
    programs
      .map(({ name, description }) => {
        const said = description[0].toLowerCase() + description.slice(1);
        return `${indent}<li><a href="#${name}">${name}</a>: ${escapeHtml(said)}</li>`;
      })
      .join("\n"),
  );
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [template, out] = process.argv.slice(2);
  if (!template || !out) {
    console.error("usage: node programs.mjs TEMPLATE OUT");
    process.exit(2);
  }
  writeFileSync(out, writeIndex(readFileSync(template, "utf8")));
}
