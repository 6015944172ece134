// The step view's source pane: the program's main.cpp as a code view, with line numbers and C++
// highlighting, the current step's range lit, and console.h one click away.
import { highlightCpp } from "./highlight.mjs";
import { scrollIntoPane } from "./scroll.mjs";

function lineElement(number, html) {
  const line = document.createElement("span");
  line.className = "riga";
  line.dataset.riga = String(number);
  const gutter = document.createElement("span");
  gutter.className = "numero";
  gutter.setAttribute("aria-hidden", "true");
  gutter.textContent = String(number);
  const text = document.createElement("span");
  text.className = "testo";
  text.innerHTML = html || " ";
  line.append(gutter, text, "\n");
  return line;
}

export class CodeView {
  constructor() {
    this.element = document.createElement("div");
    this.element.className = "codice";
    this.tabs = document.createElement("div");
    this.tabs.className = "schede";
    this.mainTab = this.tab("main.cpp", () => this.showFile("main"));
    this.headerTab = this.tab("console.h (H)", () => this.showFile("header"));
    this.headerTab.setAttribute("aria-keyshortcuts", "H");
    this.tabs.append(this.mainTab, this.headerTab);
    this.pre = document.createElement("pre");
    this.pre.tabIndex = 0;
    this.pre.setAttribute(
      "aria-label",
      "Il sorgente, con il passo corrente evidenziato",
    );
    this.code = document.createElement("code");
    this.pre.append(this.code);
    this.element.append(this.tabs, this.pre);
    this.place = null;
    this.file = "main";
  }

  tab(label, onClick) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    button.addEventListener("click", onClick);
    return button;
  }

  load(name, source, header) {
    this.name = name;
    this.mainTab.textContent = `${name}/main.cpp`;
    this.lines = source.replace(/\n$/, "").split("\n");
    this.plain = this.lines.map((line) => highlightCpp(line));
    this.headerLines = (header || "").replace(/\n$/, "").split("\n");
    this.place = null;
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
    if (file === "main") this.light(this.place);
  }

  toggleHeader() {
    this.showFile(this.file === "main" ? "header" : "main");
  }

  // Lights the range of a step of the table ({begin, end}), or nothing.
  light(place) {
    this.place = place;
    if (this.file !== "main") return;
    for (const number of this.lit) {
      const row = this.rows[number - 1];
      row.classList.remove("corrente");
      row.querySelector(".testo").innerHTML = this.plain[number - 1] || " ";
    }
    this.lit = [];
    if (!place) return;
    const { begin, end } = place;
    for (let number = begin.line; number <= end.line; number++) {
      const text = this.lines[number - 1];
      const from = number === begin.line ? begin.column : 0;
      const to = number === end.line ? end.column : text.length;
      const row = this.rows[number - 1];
      row.classList.add("corrente");
      row.querySelector(".testo").innerHTML =
        highlightCpp(text.slice(0, from)) +
        `<mark>${highlightCpp(text.slice(from, to))}</mark>` +
        highlightCpp(text.slice(to));
      this.lit.push(number);
    }
    // The range's last line into view, then its first: the whole range is seen where it fits.
    for (const number of [end.line, begin.line])
      scrollIntoPane(this.rows[number - 1], this.pre);
  }
}
