// The step view's layout in Debian's chromium, headless: at a laptop's, a projector's, a tablet's
// and a phone's screen, while stepping, what the learner needs is on the screen (the toolbar, the
// lit range, the variables, the trace table's row, the terminal's last line) and the terminal is
// 80 columns wide; a page that holds the site in a frame is never scrolled by it; the dark theme
// and the text size control change what is drawn; the lit range's glyphs are all drawn.
//
// node --test web/tests/stepview-layout.test.mjs, with WEB_SITE_DIR set.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { serveSite } from "./serve.mjs";

const site = process.env.WEB_SITE_DIR;
if (!site) throw new Error("WEB_SITE_DIR must be set");
const DEADLINE = 10_000;
const STEPS = 12; // Passo pressed after the answer
const TERMINAL_COLUMNS = 80;

let served;
before(async () => {
  served = await serveSite(site, DEADLINE);
});
after(async () => {
  await served?.close();
});

// The lit range with the line after it, its first line on the screen (the pane keeps some code
// round the range in sight).
const ALL = ["toolbar", "lit", "nextLine", "variables", "traceRow", "terminal"];
// Each screen, what must be on it while stepping, and whether the page is one screen that never
// scrolls. On a phone the page scrolls; the toolbar, the lit line and the variables stay at hand.
const SCREENS = [
  { width: 1366, height: 768, seen: ALL, oneScreen: true },
  { width: 1280, height: 720, seen: ALL, oneScreen: true },
  {
    width: 1920,
    height: 1080,
    seen: ALL,
    oneScreen: true,
    textAsTerminal: true,
  },
  { width: 768, height: 1024, seen: ALL, oneScreen: true, touch: true },
  {
    width: 360,
    height: 640,
    seen: ["toolbar", "lit", "nextLine", "variables"],
    oneScreen: false,
    touch: true,
  },
];

// Until the view shows the n-th step.
function waitForStep(target, n) {
  return target.waitForFunction(
    (wanted) =>
      document
        .querySelector("#step-view .position")
        ?.textContent.startsWith(`passo ${wanted},`),
    n,
  );
}

// The keys are the view's: Passo has the focus, the terminal is open.
async function waitForView(target) {
  await waitForStep(target, 1);
  await target.waitForSelector("#console textarea");
  await target.waitForFunction(() =>
    document.activeElement?.matches("#step-view [data-action=step]"),
  );
}

// somma_serie in the step view (`target`, a page or a frame, its keys typed on `keyboard`):
// Fino alla fine to the question, 3 answered at the terminal, then Passo STEPS times.
async function stepThrough(target, keyboard) {
  await waitForView(target);
  await keyboard.press("f");
  await target.waitForFunction(() =>
    document.activeElement?.closest("#console"),
  );
  await keyboard.type("3");
  await keyboard.press("Enter");
  await target.waitForFunction(() =>
    document.activeElement?.matches("#step-view [data-action=step]"),
  );
  await waitForStep(target, 3);
  for (let n = 4; n < 4 + STEPS; n++) {
    await keyboard.press("p");
    await waitForStep(target, n);
  }
}

async function openStepping(screen) {
  const { width, height, touch = false } = screen;
  const page = await served.context.newPage();
  await page.setViewportSize({ width, height });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${served.base}?passi#somma_serie`);
  await stepThrough(page, page.keyboard);
  return { page, errors, touch };
}

// For each part the learner needs, whether it is wholly seen: inside the window and inside each
// box that clips it (its pane, scrolled), and, for the code and the trace table's row, not under
// anything drawn over it (a table's column names that stay while its rows scroll). Runs in the
// page.
function partsSeen() {
  const view = {
    top: 0,
    left: 0,
    bottom: document.documentElement.clientHeight,
    right: document.documentElement.clientWidth,
  };
  // An element, or a range of text in it: [element, range].
  function wholly(part) {
    const [element, range] = Array.isArray(part) ? part : [part, part];
    const box = range.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return false;
    const clips = [view];
    for (let up = element.parentElement; up; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (style.overflowX === "visible" && style.overflowY === "visible")
        continue;
      const outer = up.getBoundingClientRect();
      const top = outer.top + up.clientTop;
      const left = outer.left + up.clientLeft;
      clips.push({
        top,
        left,
        bottom: top + up.clientHeight,
        right: left + up.clientWidth,
      });
    }
    const slack = 0.5;
    const hit = document.elementFromPoint(
      (box.left + box.right) / 2,
      (box.top + box.bottom) / 2,
    );
    if (element.matches(".code-pane *, .trace *") && !element.contains(hit))
      return false;
    return clips.every(
      (clip) =>
        box.top >= clip.top - slack &&
        box.left >= clip.left - slack &&
        box.bottom <= clip.bottom + slack &&
        box.right <= clip.right + slack,
    );
  }
  // A row of code's first line on the screen (a long one wraps): its number's glyphs.
  function firstLineOf(row) {
    const number = row?.querySelector(".number");
    if (!number) return null;
    const range = document.createRange();
    range.selectNodeContents(number);
    return [number, range];
  }
  const lastLit = [
    ...document.querySelectorAll("#step-view .code-pane .line.current"),
  ].at(-1);
  const rows = [...document.querySelectorAll("#console .xterm-rows > div")];
  const lastLine = rows.filter((row) => row.textContent.trim()).at(-1);
  const parts = {
    toolbar: [document.querySelector("#step-view .step-controls")],
    lit: [...document.querySelectorAll("#step-view .code-pane mark")],
    nextLine: [firstLineOf(lastLit?.nextElementSibling)],
    variables: [document.querySelector("#step-view table.variables")],
    traceRow: [document.querySelector("#step-view .trace tr.current")],
    terminal: [lastLine],
  };
  return Object.fromEntries(
    Object.entries(parts).map(([name, elements]) => [
      name,
      elements.length > 0 && elements.every((e) => e && wholly(e)),
    ]),
  );
}

// The terminal as drawn: its columns (the width of its rows over the width of a character of
// its text), its font size, and whether its screen is inside the console's box. Runs in the page.
function terminalDrawn() {
  const rows = document.querySelector("#console .xterm-rows");
  const line = [...rows.children].find((row) => row.textContent.trim());
  const text = document.createRange();
  text.selectNodeContents(line);
  const cell = text.getBoundingClientRect().width / line.textContent.length;
  const screen = document
    .querySelector("#console .xterm-screen")
    .getBoundingClientRect();
  const console = document.getElementById("console");
  const box = console.getBoundingClientRect();
  return {
    columns: line.getBoundingClientRect().width / cell,
    font: parseFloat(getComputedStyle(rows).fontSize),
    inside:
      screen.right <= box.right + 0.5 && screen.bottom <= box.bottom + 0.5,
    // The share of the console's width that the terminal's columns take.
    filled: screen.width / console.clientWidth,
  };
}

describe("the step view's layout", () => {
  for (const screen of SCREENS) {
    const { width, height, seen, oneScreen } = screen;
    test(`at ${width}x${height}, stepping: ${seen.join(", ")} on the screen, the terminal 80 columns`, async () => {
      const { page, errors } = await openStepping(screen);
      const where = await page.evaluate(partsSeen);
      const codeTop = () =>
        page.$eval(
          "#step-view .code-pane",
          (code) => code.getBoundingClientRect().top,
        );
      const codeAtStep15 = await codeTop();
      for (const part of seen)
        assert.ok(
          where[part],
          `${part} not wholly seen: ${JSON.stringify(where)}`,
        );
      // Back to step 3 with Indietro, the first loop's test: the panes scroll up, its row to the
      // top of the trace table's pane, under the column names that stay there.
      for (let n = 3 + STEPS - 1; n >= 3; n--) {
        await page.keyboard.press("i");
        await waitForStep(page, n);
      }
      const back = await page.evaluate(partsSeen);
      for (const part of seen)
        assert.ok(
          back[part],
          `back at step 3, ${part} not wholly seen: ${JSON.stringify(back)}`,
        );
      // The view stays where it is on the screen while stepping, whatever the texts around it.
      // (Within a pixel: the page scrolls by whole pixels.)
      const moved = (await codeTop()) - codeAtStep15;
      assert.ok(Math.abs(moved) <= 1, `the view moved by ${moved} px`);
      if (oneScreen) {
        const scroll = await page.evaluate(() => ({
          x: scrollX,
          y: scrollY,
          overflow:
            document.documentElement.scrollHeight -
            document.documentElement.clientHeight,
        }));
        assert.deepEqual(
          { x: scroll.x, y: scroll.y },
          { x: 0, y: 0 },
          "the page scrolled",
        );
        assert.ok(
          scroll.overflow <= 0,
          `the page is ${scroll.overflow} px taller than the screen`,
        );
      }
      const terminal = await page.evaluate(terminalDrawn);
      assert.equal(
        Math.round(terminal.columns),
        TERMINAL_COLUMNS,
        JSON.stringify(terminal),
      );
      assert.ok(terminal.inside, "the terminal's screen is cut by its box");
      assert.ok(
        terminal.filled > 0.9,
        `the terminal fills ${terminal.filled} of its box`,
      );
      if (screen.textAsTerminal) {
        // The source and the tables as large as the terminal's text (within a tenth).
        const sizes = await page.$$eval(
          [
            "#step-view .code-pane pre",
            "#step-view .variables td",
            "#step-view .trace td",
          ].join(","),
          (cells) =>
            cells.map((cell) => parseFloat(getComputedStyle(cell).fontSize)),
        );
        for (const size of sizes)
          assert.ok(
            Math.abs(size - terminal.font) / terminal.font < 0.1,
            `text of ${size}px beside the terminal's ${terminal.font}px`,
          );
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  // The screen of an earlier step, which the view puts after #console while the learner looks
  // back: in the terminal's box exactly, over it, in its font and colours.
  test("an earlier step's screen (pre.past-console) takes the terminal's place, box, font and colours", async () => {
    for (const screen of [SCREENS[0], SCREENS.at(-1)]) {
      const { page } = await openStepping(screen);
      const placed = await page.evaluate(() => {
        const console = document.getElementById("console");
        const earlier = document.createElement("pre");
        earlier.className = "past-console";
        earlier.textContent = "Inserisci la dimensione della serie: 3\n";
        console.after(earlier);
        // On the phone the terminal is under the variables: brought on the screen to be looked at.
        console.scrollIntoView({ block: "center" });
        const box = (element) => {
          const { top, left, width, height } = element.getBoundingClientRect();
          return { top, left, width, height };
        };
        const middle = box(earlier);
        const rows = getComputedStyle(console.querySelector(".xterm-rows"));
        const style = getComputedStyle(earlier);
        return {
          box: box(earlier),
          terminal: box(console),
          onTop:
            document.elementFromPoint(
              middle.left + middle.width / 2,
              middle.top + middle.height / 2,
            ) === earlier,
          font: [style.fontFamily, style.fontSize],
          terminalFont: [rows.fontFamily, rows.fontSize],
          colours: [style.color, style.backgroundColor],
        };
      });
      const size = `${screen.width}x${screen.height}`;
      for (const side of ["top", "left", "width", "height"])
        assert.ok(
          Math.abs(placed.box[side] - placed.terminal[side]) < 0.5,
          `${size}: ${side} ${placed.box[side]}, the terminal's ${placed.terminal[side]}`,
        );
      assert.ok(placed.onTop, `${size}: under the terminal`);
      assert.deepEqual(placed.font, placed.terminalFont, size);
      assert.deepEqual(
        placed.colours,
        ["rgb(255, 255, 255)", "rgb(0, 0, 0)"],
        size,
      );
      await page.close();
    }
  });

  test("closed again, the page's terminal has its own font and width back", async () => {
    const page = await served.context.newPage();
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.goto(`${served.base}#somma_serie`);
    await page.waitForSelector("#console textarea");
    const written = () =>
      page.waitForFunction(() =>
        [...document.querySelectorAll("#console .xterm-rows > div")].some(
          (row) => row.textContent.trim(),
        ),
      );
    await written();
    const ordinary = await page.evaluate(terminalDrawn);
    await page.click("#step-by-step");
    await waitForView(page);
    await page.keyboard.press("f"); // to the question, which the terminal shows
    await written();
    const stepping = await page.evaluate(terminalDrawn);
    assert.equal(Math.round(stepping.columns), TERMINAL_COLUMNS);
    await page.click("#step-by-step");
    await page.waitForFunction(
      () => !document.body.classList.contains("step-view-open"),
    );
    await page.waitForFunction(
      (font) =>
        parseFloat(
          getComputedStyle(document.querySelector("#console .xterm-rows"))
            .fontSize,
        ) === font,
      ordinary.font,
    );
    await written();
    const closed = await page.evaluate(terminalDrawn);
    assert.equal(closed.font, 15);
    assert.equal(Math.round(closed.columns), Math.round(ordinary.columns));
    await page.close();
  });

  // A host page taller than the screen, scrolled so that the frame is cut at its top or at its
  // bottom: the view's focus and its lit line, out of the host's sight, scroll nothing but the
  // frame's panes.
  test("in a frame, loading and stepping leave the host page's scroll where it was", async () => {
    const host = `${served.base}host.html`;
    const frameTop = 1500;
    for (const hostScroll of [frameTop + 250, frameTop - 400]) {
      const page = await served.context.newPage();
      await page.setViewportSize({ width: 1366, height: 768 });
      await page.route(host, (route) =>
        route.fulfill({
          contentType: "text/html",
          body: `<!doctype html><body style="margin:0">
            <div style="height:${frameTop}px"></div>
            <iframe src="./?passi#somma_serie" style="display:block;border:0;width:1100px;height:700px"></iframe>
            <div style="height:2000px"></div></body>`,
        }),
      );
      await page.goto(host, { waitUntil: "commit" });
      await page.waitForFunction(() => document.querySelector("iframe"));
      await page.evaluate((y) => scrollTo(0, y), hostScroll);
      const frame = await (await page.waitForSelector("iframe")).contentFrame();
      await waitForView(frame);
      assert.equal(await page.evaluate(() => scrollY), hostScroll, "on load");
      await stepThrough(frame, page.keyboard);
      assert.equal(await page.evaluate(() => scrollY), hostScroll, "stepping");
      // G puts the focus in Vai al passo, which the frame does not scroll its host to either.
      await page.keyboard.press("g");
      await frame.waitForSelector("#step-view input.go-to:focus");
      assert.equal(await page.evaluate(() => scrollY), hostScroll, "G");
      // Nor Collegamento's link, shown for copying where the clipboard is refused.
      await frame.evaluate(() => {
        navigator.clipboard.writeText = () =>
          Promise.reject(new DOMException("refused", "NotAllowedError"));
      });
      // Clicked in the page (Playwright's click would scroll the host to the button first).
      await frame.$eval("#step-view [data-action=link]", (button) =>
        button.click(),
      );
      await frame.waitForSelector("#step-view input.link:focus");
      assert.equal(await page.evaluate(() => scrollY), hostScroll, "the link");
      await page.close();
    }
  });

  test("the dark theme, as the system prefers, draws the page and the view in other colours, each text readable", async () => {
    const screen = { width: 1366, height: 768 };
    const { page } = await openStepping(screen);
    // Each part's colours as drawn: its text colour, and the first background under it.
    const drawn = (parts) =>
      page.evaluate((parts) => {
        const background = (element) => {
          for (let up = element; up; up = up.parentElement) {
            const colour = getComputedStyle(up).backgroundColor;
            if (!/rgba\(.*, 0\)$|transparent/.test(colour)) return colour;
          }
          return "rgb(255, 255, 255)";
        };
        return Object.fromEntries(
          Object.entries(parts).map(([name, selector]) => {
            const element = document.querySelector(selector);
            return [
              name,
              element && {
                text: getComputedStyle(element).color,
                background: background(element),
              },
            ];
          }),
        );
      }, parts);
    const stepping = {
      page: "#status",
      link: "#programs a:not([aria-current])",
      code: "#step-view .code-pane .line:not(.current) .text",
      keyword: "#step-view .code-pane .line:not(.current) .hljs-keyword",
      string: "#step-view .code-pane .line:not(.current) .hljs-string",
      number: "#step-view .code-pane .line:not(.current) .hljs-number",
      comment: "#step-view .code-pane .line:not(.current) .hljs-comment",
      meta: "#step-view .code-pane .line:not(.current) .hljs-meta",
      lineNumber: "#step-view .code-pane .line:not(.current) .number",
      litLine: "#step-view .code-pane .line.current .text",
      litRange: "#step-view .code-pane mark",
      litNumber: "#step-view .code-pane .line.current .number",
      variable: "#step-view .variables td.value",
      traceRow: "#step-view .trace tr.current td",
      trace: "#step-view .trace tr:not(.current) td",
    };
    // At step 2 size has just been declared, and the range (the question) has tokens in it.
    const second = {
      litToken: "#step-view .code-pane mark [class^=hljs]",
      changed: "#step-view .variables .changed .value",
    };
    const themes = {};
    for (const colorScheme of ["light", "dark"]) {
      await page.emulateMedia({ colorScheme });
      themes[colorScheme] = await drawn(stepping);
    }
    await page.keyboard.press("Home");
    await waitForStep(page, 1);
    await page.keyboard.press("p");
    await waitForStep(page, 2);
    for (const colorScheme of ["light", "dark"]) {
      await page.emulateMedia({ colorScheme });
      Object.assign(themes[colorScheme], await drawn(second));
    }
    const { light, dark } = themes;
    const luminance = (colour) => {
      const [r, g, b] = colour
        .match(/[\d.]+/g)
        .slice(0, 3)
        .map(Number);
      const linear = (c) =>
        c / 255 <= 0.04045
          ? c / 255 / 12.92
          : ((c / 255 + 0.055) / 1.055) ** 2.4;
      return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    const contrast = ({ text, background }) => {
      const [a, b] = [luminance(text), luminance(background)].sort(
        (x, y) => y - x,
      );
      return (a + 0.05) / (b + 0.05);
    };
    for (const [theme, parts] of Object.entries({ light, dark }))
      for (const [name, colours] of Object.entries(parts)) {
        assert.ok(colours, `${theme}: no ${name} on the screen`);
        const ratio = contrast(colours);
        assert.ok(
          ratio >= 4.5,
          `${theme}: ${name} ${colours.text} on ${colours.background}, ${ratio.toFixed(2)}:1`,
        );
      }
    // The page, the code, its tokens, the lit line and the tables are drawn otherwise in the dark.
    for (const name of [
      "page",
      "link",
      "code",
      "keyword",
      "string",
      "lineNumber",
      "litLine",
      "changed",
      "traceRow",
      "trace",
    ])
      assert.notDeepEqual(
        dark[name],
        light[name],
        `${name}: the same in both themes`,
      );
    await page.close();
  });

  test("the text size control, by the keyboard, makes the source larger and smaller, and is remembered on reload", async () => {
    const { page } = await openStepping({ width: 1366, height: 768 });
    const sourceSize = () =>
      page.$eval("#step-view .code-pane pre", (pre) =>
        parseFloat(getComputedStyle(pre).fontSize),
      );
    const shown = () => page.textContent("#step-view .text-size output");
    try {
      const first = await sourceSize();
      assert.equal(await shown(), "100%");
      await page.focus(
        "#step-view .text-size button[aria-label='Testo più grande']",
      );
      await page.keyboard.press("Enter");
      await page.keyboard.press("Space");
      const larger = await sourceSize();
      assert.ok(
        larger > first * 1.2,
        `${larger}px after A+ twice, from ${first}px`,
      );
      assert.equal(await shown(), "130%");
      await page.reload();
      await waitForView(page);
      assert.equal(await sourceSize(), larger, "forgotten on reload");
      assert.equal(await shown(), "130%");
      // [A−'s text and its aria-disabled, the size shown, A+'s]: each button's end is offered
      // as such, and neither button goes past it.
      const control = () =>
        page.$eval("#step-view .text-size-control", (group) =>
          [...group.children].flatMap((part) =>
            part.matches("button")
              ? [part.textContent, part.getAttribute("aria-disabled")]
              : [part.textContent],
          ),
        );
      assert.deepEqual(await control(), ["A−", "false", "130%", "A+", "false"]);
      const press = async (label, times) => {
        await page.focus(`#step-view .text-size button[aria-label='${label}']`);
        for (let n = 0; n < times; n++) await page.keyboard.press("Enter");
      };
      // Up past the largest, and no further.
      await press("Testo più grande", 10);
      assert.deepEqual(await control(), ["A−", "false", "200%", "A+", "true"]);
      assert.ok((await sourceSize()) > larger, "no larger at the largest");
      // Down past the first size, to the smallest, and no further.
      await press("Testo più piccolo", 10);
      const smallest = await sourceSize();
      assert.ok(
        smallest < first * 0.85,
        `${smallest}px at the smallest, from ${first}px`,
      );
      assert.deepEqual(await control(), ["A−", "true", "80%", "A+", "false"]);
      // The smallest is remembered too.
      await page.reload();
      await waitForView(page);
      assert.equal(await shown(), "80%");
      assert.equal(await sourceSize(), smallest);
    } finally {
      await page.evaluate(() => localStorage.clear());
      await page.close();
    }
  });

  test("where the browser keeps nothing, the view opens and the text size still changes", async () => {
    const page = await served.context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    // As in a frame sandboxed without storage: reading localStorage throws.
    await page.addInitScript(() =>
      Object.defineProperty(window, "localStorage", {
        get() {
          throw new DOMException("no storage", "SecurityError");
        },
      }),
    );
    await page.goto(`${served.base}?passi#somma_serie`);
    await waitForView(page);
    const size = () =>
      page.$eval("#step-view .code-pane pre", (pre) =>
        parseFloat(getComputedStyle(pre).fontSize),
      );
    const first = await size();
    await page.click(
      "#step-view .text-size button[aria-label='Testo più grande']",
    );
    assert.ok((await size()) > first);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // Each glyph of the lit range drawn, none painted over by the range's marks. Three pictures of
  // the range: as it is; with every glyph transparent (what the marks paint alone); with the
  // marks taken away, on white (the glyphs alone). A pixel inked in the last and the same in the
  // first two is a glyph's, painted over. Where a mark's edge falls on a glyph depends on the font
  // size (an outline round the range hid int32_t's underscore at 13.5, 14, 19 and 22.5 px, not at
  // 13.66), so the source is drawn at each half pixel from 10 to 26.
  test("the lit range hides no character: int32_t's underscore is drawn at every text size", async () => {
    const sizes = Array.from({ length: 33 }, (_, i) => 10 + i / 2);
    for (const colorScheme of ["light", "dark"]) {
      const page = await served.context.newPage();
      await page.emulateMedia({ colorScheme });
      await page.setViewportSize({ width: 1366, height: 768 });
      await page.goto(`${served.base}?passi#somma_serie`);
      await waitForView(page);
      const lit = await page.textContent("#step-view .code-pane mark");
      assert.match(lit, /int32_t/, "step 1 lights the declaration of size");
      const picture = async (clip, css) => {
        const style = css && (await page.addStyleTag({ content: css }));
        const png = (await page.screenshot({ clip })).toString("base64");
        await style?.evaluate((element) => element.remove());
        return png;
      };
      const hidden = [];
      for (const size of sizes) {
        const font = await page.addStyleTag({
          content: `#step-view .code-pane pre { font-size: ${size}px !important; }`,
        });
        const clip = await page.$eval("#step-view .code-pane mark", (mark) => {
          const { x, y, width, height } = mark.getBoundingClientRect();
          return { x: x - 3, y: y - 4, width: width + 6, height: height + 8 };
        });
        const asDrawn = await picture(clip, null);
        const marksAlone = await picture(
          clip,
          "#step-view .code-pane pre, #step-view .code-pane pre * { color: transparent !important; }",
        );
        const glyphsAlone = await picture(
          clip,
          `#step-view .code-pane pre, #step-view .code-pane pre * { background: #fff !important;
             outline: none !important; box-shadow: none !important;
             border-color: transparent !important; }`,
        );
        await font.evaluate((element) => element.remove());
        const { inked, covered } = await page.evaluate(
          async (pictures) => {
            const pixels = async (png) => {
              const image = await createImageBitmap(
                await (await fetch(`data:image/png;base64,${png}`)).blob(),
              );
              const canvas = new OffscreenCanvas(image.width, image.height);
              const context = canvas.getContext("2d");
              context.drawImage(image, 0, 0);
              return context.getImageData(0, 0, image.width, image.height).data;
            };
            const [drawn, marks, glyphs] = await Promise.all(
              pictures.map(pixels),
            );
            const difference = (x, y, i) =>
              Math.abs(x[i] - y[i]) +
              Math.abs(x[i + 1] - y[i + 1]) +
              Math.abs(x[i + 2] - y[i + 2]);
            let inked = 0;
            let covered = 0;
            for (let i = 0; i < glyphs.length; i += 4) {
              // A glyph's pixel: dark on the white (not an edge's faint grey).
              if (765 - (glyphs[i] + glyphs[i + 1] + glyphs[i + 2]) < 300)
                continue;
              inked++;
              if (difference(drawn, marks, i) < 40) covered++;
            }
            return { inked, covered };
          },
          [asDrawn, marksAlone, glyphsAlone],
        );
        assert.ok(
          inked > 100,
          `${colorScheme}, ${size}px: ${inked} pixels of glyphs`,
        );
        if (covered > 2) hidden.push(`${size}px: ${covered} of ${inked}`);
      }
      assert.deepEqual(
        hidden,
        [],
        `${colorScheme}: glyphs' pixels painted over`,
      );
      await page.close();
    }
  });
});
