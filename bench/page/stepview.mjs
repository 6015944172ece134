// The step view's figures in Debian's chromium, headless: the time from a key press on Passo to
// the next step drawn, with several counts of steps seen; somma_serie 2147483647 run to its end in
// the step view (Fino alla fine) against the ordinary page, side by side in one browser; and the
// time from a stop to the counted loop's test shown, the program's thread spoken to directly.
// Prints Markdown table rows.
// node bench/page/stepview.mjs SITE-FOLDER PRESSES ROUNDS STEPS-SEEN,...
import process from "node:process";
import { serveSite } from "../../web/tests/serve.mjs";

const [site, presses = "30", rounds = "1", seenCounts = "500,4000,15000"] =
  process.argv.slice(2);
const DEADLINE = 600_000;
const served = await serveSite(site, 10_000);
const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

async function open(program) {
  const page = await served.context.newPage();
  page.setDefaultTimeout(DEADLINE);
  await page.goto(`${served.base}#${program}`);
  await page.waitForFunction(() => globalThis.testRecord?.output.length > 0);
  return page;
}

async function openStepView(program) {
  const page = await open(program);
  await page.click("#step-by-step");
  await page.waitForFunction(() =>
    document.activeElement?.matches("#step-view [data-action=step]"),
  );
  return page;
}

// Each press: from the key event to the next step drawn (the view's task that drew it, its
// number in the view's position, has ended) and to the end of the frame that shows it, [drawn,
// shown]. Setting the position's text to what it was is a mutation too (the view draws at the key
// press, before the step comes), so the number is read; and the observer is let go once the
// presses are timed, for no later mutation to press again.
async function pressToDrawn(page) {
  return page.evaluate(
    (count) =>
      new Promise((resolve) => {
        const position = document.querySelector("#step-view .position");
        const shown = () =>
          Number(/passo (\d+)/.exec(position.textContent)?.[1] ?? 0);
        const times = [];
        let pressed = 0;
        let awaited = Infinity; // the step number that ends the press being timed
        const afterFrame = (then) =>
          requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => {
              channel.port1.close();
              then();
            };
            channel.port2.postMessage(null);
          });
        const press = () => {
          awaited = shown() + 1;
          pressed = performance.now();
          document.activeElement.dispatchEvent(
            new KeyboardEvent("keydown", { key: "p", bubbles: true }),
          );
        };
        const observer = new MutationObserver(() => {
          if (shown() < awaited) return;
          awaited = Infinity;
          const drawn = performance.now() - pressed;
          afterFrame(() => {
            times.push([drawn, performance.now() - pressed]);
            if (times.length < count) setTimeout(press, 20);
            else {
              observer.disconnect();
              resolve(times);
            }
          });
        });
        observer.observe(position, {
          childList: true,
          characterData: true,
          subtree: true,
        });
        press();
      }),
    Number(presses),
  );
}

async function typeAndTime(page, line, ended) {
  await page.focus("#console textarea");
  await page.keyboard.type(line);
  const start = Date.now();
  await page.keyboard.press("Enter");
  await page.waitForFunction(ended, null, { polling: 50, timeout: DEADLINE });
  return Date.now() - start;
}

// The steps seen so far, by the view's position ("passo N, riga L").
const stepsSeen = (page) =>
  page.evaluate(() =>
    Number(
      /passo (\d+)/.exec(
        document.querySelector("#step-view .position").textContent,
      )?.[1] ?? 0,
    ),
  );

// Presses on Passo, `count` key events at once, and waits until the view has shown them.
async function pressOn(page, count) {
  const from = await stepsSeen(page);
  await page.evaluate((count) => {
    for (let i = 0; i < count; i++)
      document.activeElement.dispatchEvent(
        new KeyboardEvent("keydown", { key: "p", bubbles: true }),
      );
  }, count);
  await page.waitForFunction(
    (to) =>
      Number(
        /passo (\d+)/.exec(
          document.querySelector("#step-view .position").textContent,
        )?.[1],
      ) >= to,
    from + count,
    { polling: 100, timeout: DEADLINE },
  );
}

// The time from a stop to the counted loop's test shown, on the program's thread itself: the
// for of somma_serie 2147483647 counted from its first test, stopped at its `reports`-th report.
function stopToShown(page, reports) {
  return page.evaluate(async (reports) => {
    const table = await (
      await fetch("programmi/somma_serie.steps.json")
    ).json();
    const module = await WebAssembly.compileStreaming(
      fetch("programmi/somma_serie.traced.wasm"),
    );
    const { test, first, last } = table.loops[1];
    const worker = new Worker("worker.js", { type: "module" });
    return new Promise((resolve) => {
      let heard = 0;
      let stopped = 0;
      worker.onmessage = ({ data }) => {
        if (data.type === "read")
          worker.postMessage({
            type: "input",
            bytes: new TextEncoder().encode("2147483647\n"),
          });
        else if (data.type === "passes" && ++heard === reports) {
          stopped = performance.now();
          worker.postMessage({ type: "stop" });
        } else if (data.type === "step" && stopped) {
          resolve(performance.now() - stopped);
          worker.terminate();
        } else if (data.type === "step" && data.record.step === test)
          worker.postMessage({ type: "go", count: { loop: 1, first, last } });
        else if (data.type === "step") worker.postMessage({ type: "go" });
      };
      worker.postMessage({ type: "start", module, table });
    });
  }, reports);
}

try {
  // somma_serie 5000 steps without a further question: presses with each count of steps seen,
  // reached by as many presses at once (a few minutes for 15,000).
  const page = await openStepView("somma_serie");
  await page.keyboard.press("f");
  await page.waitForFunction(() => document.activeElement?.closest("#console"));
  await page.keyboard.type("5000");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() =>
    document.activeElement?.matches("#step-view [data-action=step]"),
  );
  for (const seen of seenCounts.split(",").map(Number)) {
    const more = seen - (await stepsSeen(page));
    if (more > 0) await pressOn(page, more);
    const at = await stepsSeen(page);
    const times = await pressToDrawn(page);
    const figures = (which) => {
      const each = times.map((pair) => pair[which]);
      return `${median(each).toFixed(1)} ms, ${Math.max(...each).toFixed(1)} ms`;
    };
    console.log(
      `| Passo pressed to the next step drawn, ${at} steps seen (median, slowest of ${times.length}; then to the end of its frame) | ${figures(0)} (${figures(1)}) | <= 16 ms drawn |`,
    );
  }
  await page.close();

  const ordinary = [];
  const stepped = [];
  const stops = [];
  for (let round = 0; round < Number(rounds); round++) {
    const plain = await open("somma_serie");
    ordinary.push(
      await typeAndTime(
        plain,
        "2147483647",
        () => document.getElementById("console").dataset.state !== "running",
      ),
    );
    for (const reports of [2, 5]) stops.push(await stopToShown(plain, reports));
    await plain.close();
    const view = await openStepView("somma_serie");
    await view.keyboard.press("f");
    await view.waitForFunction(() =>
      document.activeElement?.closest("#console"),
    );
    // Fino alla fine from the step after the answer: the view goes by itself to the end.
    await view.evaluate(() => {
      const toEnd = () => {
        const button = document.querySelector("#step-view [data-action=toEnd]");
        button.click();
      };
      new MutationObserver(function once() {
        this.disconnect();
        toEnd();
      }).observe(document.getElementById("status"), {
        childList: true,
        subtree: true,
      });
    });
    stepped.push(
      await typeAndTime(
        view,
        "2147483647",
        () => document.getElementById("console").dataset.state !== "running",
      ),
    );
    await view.close();
  }
  const a = median(ordinary);
  const b = median(stepped);
  console.log(
    `| somma_serie 2147483647 on the ordinary page (median of ${rounds}) | ${a} ms | |`,
  );
  console.log(
    `| The same in the step view, Fino alla fine (median of ${rounds}) | ${b} ms, ${(b / a).toFixed(2)} x the ordinary page | <= 1.5 x |`,
  );
  console.log(
    `| A stop to the counted loop's test shown (median, slowest of ${stops.length}) | ${median(stops).toFixed(1)} ms, ${Math.max(...stops).toFixed(1)} ms | <= 100 ms |`,
  );
} finally {
  await served.close();
}
