// The step view's figures in Debian's chromium, headless: the time from a key press on Passo to
// the step drawn, and somma_serie 2147483647 run to its end in the step view (Fino alla fine)
// against the ordinary page, side by side in one browser. Prints Markdown table rows.
// node web/stepview/bench.mjs SITE-FOLDER PRESSES ROUNDS
import process from "node:process";
import { serveSite } from "../tests/serve.mjs";

const [site, presses = "30", rounds = "1"] = process.argv.slice(2);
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
  await page.click("#passo-per-passo");
  await page.waitForFunction(() =>
    document.activeElement?.matches("#vista-passi [data-azione=passo]"),
  );
  return page;
}

// Each press: from the key event to the frame after the step's position changed.
async function pressToDrawn(page) {
  return page.evaluate(
    (count) =>
      new Promise((resolve) => {
        const position = document.querySelector("#vista-passi .posizione");
        const times = [];
        let pressed = 0;
        const press = () => {
          pressed = performance.now();
          document.activeElement.dispatchEvent(
            new KeyboardEvent("keydown", { key: "p", bubbles: true }),
          );
        };
        new MutationObserver(() => {
          requestAnimationFrame(() => {
            times.push(performance.now() - pressed);
            if (times.length === count) resolve(times);
            else setTimeout(press, 20);
          });
        }).observe(position, {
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

try {
  // somma_cicli steps without a question: presses through its loops.
  const page = await openStepView("somma_cicli");
  const times = await pressToDrawn(page);
  console.log(
    `| Passo pressed to the step drawn (median, slowest of ${times.length}) | ${median(times).toFixed(1)} ms, ${Math.max(...times).toFixed(1)} ms | <= 16 ms |`,
  );
  await page.close();

  const ordinary = [];
  const stepped = [];
  for (let round = 0; round < Number(rounds); round++) {
    const plain = await open("somma_serie");
    ordinary.push(
      await typeAndTime(
        plain,
        "2147483647",
        () =>
          document.getElementById("console").dataset.stato !== "in-esecuzione",
      ),
    );
    await plain.close();
    const view = await openStepView("somma_serie");
    await view.keyboard.press("f");
    await view.waitForFunction(() =>
      document.activeElement?.closest("#console"),
    );
    // Fino alla fine from the step after the answer: the view goes by itself to the end.
    await view.evaluate(() => {
      const toEnd = () => {
        const button = document.querySelector(
          "#vista-passi [data-azione=fine]",
        );
        button.click();
      };
      new MutationObserver(function once() {
        this.disconnect();
        toEnd();
      }).observe(document.getElementById("stato"), {
        childList: true,
        subtree: true,
      });
    });
    stepped.push(
      await typeAndTime(
        view,
        "2147483647",
        () =>
          document.getElementById("console").dataset.stato !== "in-esecuzione",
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
    `| The same in the step view, Fino alla fine (median of ${rounds}) | ${b} ms, ${(b / a).toFixed(1)} x the ordinary page | <= 8 x |`,
  );
} finally {
  await served.close();
}
