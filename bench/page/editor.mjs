// Measures Modifica and prints its figures as a Markdown table (bench/editor runs it): the
// compiler's size as fetched, its readiness in headless chromium from the local host and from the
// browser's cache, the first build once it is ready, each edit's build and run at the page's
// terminal (median), and each stage of a build under Node. Fails on a real error, never on a
// figure. node bench/page/editor.mjs SITE [ROUNDS]
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import process from "node:process";
import { startServer } from "../../web/tests/server.mjs";
import { launchChromium, typeSource } from "../../web/tests/editor-page.mjs";
import { buildProgram } from "../../web/editor/toolchain.mjs";

const [site, roundsGiven = "5"] = process.argv.slice(2);
if (!site) {
  process.stderr.write("usage: node bench/page/editor.mjs SITE [ROUNDS]\n");
  process.exit(2);
}
const rounds = Number(roundsGiven);
const say = (text) => process.stderr.write(`bench/editor: ${text}\n`);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2
    ? sorted[middle]
    : (sorted[middle - 1] + sorted[middle]) / 2;
};
const ms = (value) => `${Math.round(value)} ms`;
const folder = join(site, "editor/toolchain");
const manifest = JSON.parse(
  readFileSync(join(folder, "toolchain.json"), "utf8"),
);
const total = (key) => manifest.files.reduce((sum, f) => sum + f[key], 0);
const exercise = readFileSync(join(site, "programmi/somma_cicli.cpp"), "utf8");
// Edits of somma_cicli, which asks nothing: each runs to its end.
const EDITS = [
  ["counter <= last; counter++", "counter < last; counter++"],
  ["const std::int64_t first = 1;", "const std::int64_t first = 0;"],
  ["} while (counter <= last);", "} while (counter < 0);"],
  ["counter > 0; counter--", "counter > 0; counter -= 2"],
  [
    "    return 0;",
    "    for (int i = 0; i < 3; i++)\n        console::write(i);\n    return 0;",
  ],
];
const rows = [];
const row = (figure, value, goal = "") =>
  rows.push(`| ${figure} | ${value} | ${goal} |`);

row(
  "The compiler as fetched",
  `${(total("brotli") / 1e6).toFixed(2)} MB brotli, ${(total("gzip") / 1e6).toFixed(2)} MB gzip, ${(total("size") / 1e6).toFixed(2)} MB as it is`,
  "<= 18 MB brotli",
);

// Under Node: each stage of a build, as the compiler's thread runs it.
say("building under Node");
const { runClang } = await import(pathToFileURL(resolve(folder, "bundle.js")));
const { default: binaryen } = await import(
  pathToFileURL(resolve(folder, "binaryen.js"))
);
const flags = JSON.parse(readFileSync(join(folder, "flags.json"), "utf8"));
const stages = { compile: [], link: [], asyncify: [] };
await buildProgram(exercise, { runClang, binaryen, flags });
for (let round = 0; round < rounds; round++) {
  const [from, to] = EDITS[round % EDITS.length];
  const built = await buildProgram(exercise.replace(from, to), {
    runClang,
    binaryen,
    flags,
  });
  if (!built.ok) throw new Error(built.stderr);
  for (const stage of Object.keys(stages))
    stages[stage].push(built.times[stage]);
}
// The step view's build of the exercise's traced copy (the instrumenting, done by the site's
// build in Node, not included).
const traced = readFileSync(
  join(site, "../web/traced/somma_cicli.traced.cpp"),
  "utf8",
);
const tracedTimes = [];
for (let round = 0; round < Math.min(rounds, 3); round++) {
  const start = performance.now();
  const built = await buildProgram(
    traced,
    { runClang, binaryen, flags },
    { traced: true },
  );
  if (!built.ok) throw new Error(built.stderr);
  tracedTimes.push(performance.now() - start);
}
row(
  "A traced copy built with the recorder under Node, instrumenting not included (median)",
  ms(median(tracedTimes)),
);
row(
  "A build's stages under Node (median)",
  Object.entries(stages)
    .map(([stage, times]) => `${stage} ${ms(median(times))}`)
    .join(", "),
);

// In the page: the times the page's own status lines change, seen from inside it.
const host = await startServer(site, { compress: true });
const browser = await launchChromium();
const context = await browser.newContext();
context.setDefaultTimeout(300_000);
// Each change of the page's two status lines, with its time (the editor's exists once it opens).
function watch() {
  const times = (globalThis.benchTimes = []);
  const last = {};
  new MutationObserver(() => {
    for (const id of ["status", "editor-status"]) {
      const text = document.getElementById(id)?.textContent;
      if (text === undefined || text === last[id]) continue;
      last[id] = text;
      times.push({ id, text, at: performance.now() });
    }
  }).observe(document.body, {
    childList: true,
    characterData: true,
    subtree: true,
  });
}
async function waitFor(page, id, pattern, after) {
  const handle = await page.waitForFunction(
    ([id, source, after]) =>
      globalThis.benchTimes.find(
        (t) => t.id === id && t.at > after && new RegExp(source).test(t.text),
      )?.at,
    [id, pattern.source, after],
  );
  return handle.jsonValue();
}
const now = (page) => page.evaluate(() => performance.now());

// The page at somma_cicli, its first run ended; resolves to {page, opened}: when Modifica was
// pressed.
async function openEditor() {
  const page = await context.newPage();
  await page.goto(`${host.url}#somma_cicli`);
  await page.waitForFunction(() =>
    document.getElementById("status").textContent.includes("terminato"),
  );
  await page.evaluate(watch);
  const opened = await now(page);
  await page.click("#modify");
  await page.waitForSelector(".cm-content");
  return { page, opened };
}

try {
  say("the compiler fetched from the local host");
  let { page } = await openEditor();
  await page.waitForSelector("#fetch-compiler");
  let start = await now(page);
  await page.click("#fetch-compiler");
  let ready = await waitFor(page, "editor-status", /pronto/, start);
  row("The compiler ready, from the local host", ms(ready - start));
  start = await now(page);
  await page.click("#compile");
  let built = await waitFor(page, "editor-status", /compilato:/, start);
  row("The first build once it is ready", ms(built - start), "<= 3 s");
  await page.close();

  say("the compiler from the browser's cache");
  let opened;
  ({ page, opened } = await openEditor());
  ready = await waitFor(page, "editor-status", /pronto/, opened);
  row(
    "The compiler ready, from the cache (a second visit), from Modifica pressed",
    ms(ready - opened),
  );
  start = await now(page);
  await page.click("#compile");
  built = await waitFor(page, "editor-status", /compilato:/, start);
  row("Its first build", ms(built - start));

  say(`${rounds} edits built and run`);
  const builds = [];
  const runs = [];
  for (let round = 0; round < rounds; round++) {
    const [from, to] = EDITS[round % EDITS.length];
    await typeSource(page, exercise.replace(from, to));
    start = await now(page);
    await page.click("#compile");
    built = await waitFor(page, "editor-status", /compilato:/, start);
    const ended = await waitFor(page, "status", /è terminato/, built);
    builds.push(built - start);
    runs.push(ended - start);
  }
  row("An edit's build (median)", ms(median(builds)));
  row(
    "An edit's build and run to its end (median)",
    ms(median(runs)),
    "<= 1.5 s",
  );
  row("The step view's build of an edit", "not built yet", "<= 2.5 s");
} finally {
  await browser.close();
  await host.close();
}
console.log("| Figure | Value | Goal |");
console.log("|---|---|---|");
for (const line of rows) console.log(line);
