// The step view's source pane: the program's main.cpp with line numbers and C++ highlighting, the
// range of the step on screen lit (and scrolled into view inside the pane), console.h one key
// away. It draws the lit range the model gives; only the lines that change are drawn again.
import { highlightCpp } from "./highlight.mjs";
import { scrollIntoPane } from "./scroll.mjs";
import { TEXT } from "./strings.mjs";

function lineElement(number, html) {
  const line = document.createElement("span");
  line.className = "line";
  line.dataset.line = String(number);
  const gutter = document.createElement("span");
  gutter.className = "number";
  gutter.setAttribute("aria-hidden", "true");
  gutter.textContent = String(number);
  const text = document.createElement("span");
  text.className = "text";
  text.innerHTML = html || " ";
  line.append(gutter, text, "\n");
  return line;
}

export class SourcePane {
  constructor() {
    this.element = document.createElement("section");
    this.element.className = "code-pane";
    this.element.setAttribute("aria-labelledby", "step-source-title");
    const heading = document.createElement("h3");
    heading.id = "step-source-title";
    heading.textContent = TEXT.source;
    this.tabs = document.createElement("div");
    this.tabs.className = "tabs";
    this.mainTab = this.tab("main.cpp", () => this.showFile("main"));
    this.headerTab = this.tab(TEXT.headerTab, () => this.showFile("header"));
    this.headerTab.setAttribute("aria-keyshortcuts", "H");
    this.tabs.append(this.mainTab, this.headerTab);
    this.pre = document.createElement("pre");
    this.pre.tabIndex = 0;
    this.pre.setAttribute("aria-label", TEXT.sourceLabel);
    this.code = document.createElement("code");
    this.pre.append(this.code);
    this.element.append(heading, this.tabs, this.pre);
    this.range = null;
    this.file = "main";
    this.lit = [];
  }

  tab(label, onClick) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    button.addEventListener("click", onClick);
    return button;
  }

  load(name, source, header) {
    this.mainTab.textContent = `${name}/main.cpp`;
    this.lines = source.replace(/\n$/, "").split("\n");
    this.plain = this.lines.map((line) => highlightCpp(line));
    this.headerLines = (header || "").replace(/\n$/, "").split("\n");
    this.range = null;
    this.showFile("main");
  }

  showFile(file) {
    this.file = file;
    this.mainTab.setAttribute("aria-pressed", String(file === "main"));
    this.headerTab.setAttribute("aria-pressed", String(file === "header"));
    const lines =
      file === "main"
        ? this.plain
        : this.headerLines.map((line) => highlightCpp(line));
    this.rows = lines.map((html, i) => lineElement(i + 1, html));
    this.code.replaceChildren(...this.rows);
    this.lit = [];
    if (file === "main") this.light(this.range, { force: true });
  }

  toggleHeader() {
    this.showFile(this.file === "main" ? "header" : "main");
  }

  // Lights a range of the source ({begin, end}, from the step table), or nothing.
  light(range, { force = false } = {}) {
    if (!force && range === this.range) return;
    this.range = range;
    if (this.file !== "main") return;
    for (const number of this.lit) {
      const row = this.rows[number - 1];
      row.classList.remove("current");
      row.querySelector(".text").innerHTML = this.plain[number - 1] || " ";
    }
    this.lit = [];
    if (!range) return;
    const { begin, end } = range;
    for (let number = begin.line; number <= end.line; number++) {
      const text = this.lines[number - 1];
      const from = number === begin.line ? begin.column : 0;
      const to = number === end.line ? end.column : text.length;
      const row = this.rows[number - 1];
      row.classList.add("current");
      row.querySelector(".text").innerHTML =
        highlightCpp(text.slice(0, from)) +
        `<mark aria-current="step">${highlightCpp(text.slice(from, to))}</mark>` +
        highlightCpp(text.slice(to));
      this.lit.push(number);
    }
    // The range's last line into view, then its first: the whole range is seen where it fits.
    for (const number of [end.line, begin.line])
      scrollIntoPane(this.rows[number - 1], this.pre);
  }
}
