// Modifica (editor.js in the site, loaded when the button is first pressed): the source pane
// becomes a code editor (CodeMirror), "Compila ed esegui" builds the edited main.cpp on the
// compiler's thread and runs it at the page's terminal, "Ripristina" brings back the exercise,
// "Condividi" copies a link holding the edit. console.h is shown read-only beside it. The edit of
// each program is kept in localStorage. Everything that comes from a link or from clang is put
// on the page as text.
import {
  EditorView,
  Decoration,
  keymap,
  lineNumbers,
  highlightActiveLine,
  highlightActiveLineGutter,
  drawSelection,
} from "@codemirror/view";
import { EditorState, StateEffect, StateField } from "@codemirror/state";
import {
  defaultKeymap,
  history,
  historyKeymap,
  indentWithTab,
} from "@codemirror/commands";
import {
  bracketMatching,
  defaultHighlightStyle,
  indentOnInput,
  syntaxHighlighting,
} from "@codemirror/language";
import { cpp } from "@codemirror/lang-cpp";
import { Compiler, toolchainKept, toolchainSize } from "./compiler.mjs";
import { explain } from "./diagnostics.mjs";
import { failureText } from "./failure.mjs";
import {
  decodeSource,
  keepSource,
  LINK_PARAMETER,
  shareLink,
  storedSource,
  withoutSource,
} from "./share.mjs";
// Bundled beside editor.js as editor.css (bundle.mjs), which build() links.
import "./editor.css";

const CONSENT_KEY = "esercizi-compiler-fetched";
// The exit status of a failed run-time check (runtime-checks.cpp).
const CHECK_FAILED = 70;
const megabytes = (bytes) =>
  (bytes / 1e6).toLocaleString("it-IT", { maximumFractionDigits: 0 });

// The lines marked by the last build's errors.
const setMarks = StateEffect.define();
const marks = StateField.define({
  create: () => Decoration.none,
  update(value, transaction) {
    value = value.map(transaction.changes);
    for (const effect of transaction.effects)
      if (effect.is(setMarks)) value = effect.value;
    return value;
  },
  provide: (field) => EditorView.decorations.from(field),
});
const errorLine = Decoration.line({ class: "error-line" });

function element(tag, properties = {}, children = []) {
  const node = document.createElement(tag);
  Object.assign(node, properties);
  node.append(...children);
  return node;
}

// The source that a link's address holds (null for none, or one that cannot be read); the
// address then drops it, keeping #NAME and ?passi.
export async function sharedSource(href) {
  const source = await decodeSource(
    new URL(href).searchParams.get(LINK_PARAMETER),
  );
  if (new URL(location.href).searchParams.has(LINK_PARAMETER))
    // (globalThis: CodeMirror's history() has the plain name here.)
    globalThis.history.replaceState(
      globalThis.history.state,
      "",
      withoutSource(location.href),
    );
  return source;
}

export class Editor {
  // section: the source pane's section; page: {say, run(name, module), steps()}; base: the
  // site's address.
  constructor(section, page, base = document.baseURI) {
    this.section = section;
    this.page = page;
    this.base = base;
    this.storage = globalThis.localStorage ?? null;
    this.name = null;
    this.originals = new Map(); // each program's main.cpp as shipped
    this.built = null; // {name, source, module}: the last edit that compiled
    this.compiler = null;
    this.size = null;
    this.building = false;
    this.build();
    this.ready().catch(() => {});
  }

  build() {
    if (!document.getElementById("editor-style"))
      document.head.append(
        element("link", {
          id: "editor-style",
          rel: "stylesheet",
          href: new URL("editor.css", this.base).href,
        }),
      );
    const plain = this.section.querySelector("#source");
    this.plain = plain;
    plain.hidden = true;
    this.status = element("p", {
      id: "editor-status",
      className: "editor-status",
    });
    this.status.setAttribute("role", "status");
    const button = (id, textContent) =>
      element("button", { type: "button", id, textContent });
    this.compileButton = button("compile", "Compila ed esegui");
    this.restoreButton = button("restore", "Ripristina");
    this.shareButton = button("share", "Condividi");
    this.headerButton = button("show-console-h", "console.h");
    this.headerButton.setAttribute("aria-pressed", "false");
    this.link = element("input", {
      type: "text",
      id: "editor-link",
      readOnly: true,
      hidden: true,
    });
    this.link.setAttribute(
      "aria-label",
      "Collegamento al programma modificato",
    );
    this.messages = element("ol", { id: "editor-messages", hidden: true });
    this.messages.setAttribute("aria-label", "Errori di compilazione");
    const help = element("p", {
      className: "help",
      textContent:
        "Tab rientra la riga; Esc e poi Tab esce dall'editor. Ctrl-Z annulla.",
    });
    this.toolbar = element("div", { className: "editor-controls" }, [
      this.compileButton,
      this.restoreButton,
      this.shareButton,
      this.headerButton,
    ]);
    this.host = element("div", { className: "code-editor" });
    this.headerHost = element("div", {
      className: "code-editor",
      hidden: true,
    });
    this.panel = element("div", { id: "editor-panel" }, [
      this.toolbar,
      this.status,
      this.host,
      this.headerHost,
      this.messages,
      this.link,
      help,
    ]);
    plain.after(this.panel);

    this.view = new EditorView({
      parent: this.host,
      state: this.stateFor(""),
    });
    this.compileButton.addEventListener(
      "click",
      () => void this.compileAndRun(),
    );
    this.restoreButton.addEventListener("click", () => this.restore());
    this.shareButton.addEventListener("click", () => void this.share());
    this.headerButton.addEventListener("click", () => void this.toggleHeader());
  }

  stateFor(text, readOnly = false) {
    const extensions = [
      lineNumbers(),
      highlightActiveLineGutter(),
      highlightActiveLine(),
      drawSelection(),
      history(),
      indentOnInput(),
      bracketMatching(),
      cpp(),
      syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
      keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
      EditorView.contentAttributes.of({
        "aria-label": readOnly
          ? "console.h, in sola lettura"
          : "main.cpp, modificabile",
      }),
      marks,
    ];
    if (readOnly)
      extensions.push(
        EditorState.readOnly.of(true),
        EditorView.editable.of(false),
      );
    else
      extensions.push(
        EditorView.updateListener.of((update) => {
          if (update.docChanged) this.edited();
        }),
      );
    return EditorState.create({ doc: text, extensions });
  }

  source() {
    return this.view.state.doc.toString();
  }

  // The edit is kept as it is typed; an edit equal to the exercise is no edit.
  edited() {
    if (!this.name) return;
    const source = this.source();
    const original = this.originals.get(this.name);
    keepSource(this.storage, this.name, source === original ? null : source);
    this.restoreButton.disabled = source === original;
  }

  async original(name) {
    if (!this.originals.has(name)) {
      const response = await fetch(new URL(`programmi/${name}.cpp`, this.base));
      if (!response.ok) throw new Error(`${name}.cpp: ${response.status}`);
      this.originals.set(name, await response.text());
    }
    return this.originals.get(name);
  }

  // Shows `name`'s edit, or its exercise; `given`, a source from a link, is kept as its edit.
  async show(name, given = null) {
    if (this.name === name && given === null) return;
    this.name = name;
    this.clearMessages();
    let original;
    try {
      original = await this.original(name);
    } catch (error) {
      this.say(`Il sorgente di ${name} non è arrivato (${error.message}).`);
      return;
    }
    if (this.name !== name) return;
    if (given !== null)
      keepSource(this.storage, name, given === original ? null : given);
    const text = given ?? storedSource(this.storage, name) ?? original;
    this.view.setState(this.stateFor(text));
    this.restoreButton.disabled = text === original;
    document.getElementById("source-name").textContent = `${name}/main.cpp`;
  }

  // The edited module to run for `name`: the last build, while the editor still holds its source.
  moduleFor(name) {
    const built = this.built;
    return built && built.name === name && built.source === this.source()
      ? built.module
      : null;
  }

  restore() {
    const original = this.originals.get(this.name);
    if (original === undefined) return;
    this.view.setState(this.stateFor(original));
    keepSource(this.storage, this.name, null);
    this.restoreButton.disabled = true;
    this.clearMessages();
    this.say(`Ripristinato l'esercizio ${this.name} com'era.`);
  }

  say(text) {
    this.status.textContent = text;
  }

  // The toolchain: the first time, after saying what it costs; from the cache, silently. Asked
  // for when the editor opens, so that it loads while the learner edits; a compile waits for it.
  ready() {
    if (!this.readying) {
      this.readying = this.load();
      this.readying.catch(() => (this.readying = null));
    }
    return this.readying;
  }

  async load() {
    this.size ??= await toolchainSize(this.base);
    const kept = await toolchainKept(this.size.manifest);
    const agreed = kept || this.storage?.getItem(CONSENT_KEY) === "yes";
    if (!agreed && !(await this.askToFetch())) throw null;
    try {
      this.storage?.setItem(CONSENT_KEY, "yes");
    } catch {
      // Asked again next time.
    }
    this.compiler ??= new Compiler(this.base);
    const total = `${megabytes(this.size.brotli)} MB`;
    this.compiler.onProgress = ({ done, total: all }) =>
      this.say(
        `Scaricamento del compilatore (circa ${total}): ${Math.floor((100 * done) / all)}%…`,
      );
    this.say(
      kept
        ? "Avvio del compilatore…"
        : `Scaricamento del compilatore (circa ${total})…`,
    );
    await this.compiler.load(this.size.manifest);
    if (!this.building) this.say("Il compilatore è pronto.");
  }

  // Says once how much Modifica fetches, and resolves to whether the learner agreed.
  askToFetch() {
    return new Promise((resolve) => {
      const yes = element("button", {
        type: "button",
        id: "fetch-compiler",
        textContent: "Scarica",
      });
      const no = element("button", { type: "button", textContent: "Non ora" });
      const question = element("div", { className: "fetch-question" }, [
        element("p", {
          textContent:
            `Per compilare, la pagina scarica il compilatore: circa ${megabytes(this.size.brotli)} MB ` +
            "(fino a circa " +
            `${megabytes(this.size.gzip)} MB se il server non comprime i file con brotli), una volta ` +
            "sola: poi il browser lo conserva.",
        }),
        yes,
        no,
      ]);
      this.status.after(question);
      const answer = (agreed) => {
        question.remove();
        resolve(agreed);
        this.compileButton.focus();
      };
      yes.addEventListener("click", () => answer(true));
      no.addEventListener("click", () => answer(false));
      yes.focus();
    });
  }

  async compileAndRun() {
    if (this.building || !this.name) return;
    const name = this.name;
    this.building = true;
    this.compileButton.disabled = true;
    try {
      try {
        await this.ready();
      } catch (error) {
        this.say(
          error
            ? `Il compilatore non è arrivato (${error.message}). Riprovare con «Compila ed esegui».`
            : "",
        );
        return;
      }
      const source = this.source();
      this.say(`Compilazione di ${name}…`);
      const result = await this.compiler.build(source);
      if (this.name !== name) return;
      const diagnostics = explain(result.stderr ?? "", source);
      this.showMessages(diagnostics);
      if (!result.ok) {
        const errors = diagnostics.filter((d) => d.severity === "error").length;
        this.say(
          result.failure
            ? `Il compilatore si è fermato per un errore inatteso (${result.failure}).`
            : `${name} non si compila: ${errors === 1 ? "un errore" : `${errors} errori`}. ` +
                "Il programma non è stato eseguito.",
        );
        this.messages.querySelector("button")?.focus();
        return;
      }
      const module = await WebAssembly.compile(result.wasm);
      this.built = { name, source, module };
      if (this.page.steps()) {
        this.say(
          `${name} compilato. Passo per passo mostra ancora solo l'esercizio com'era: ` +
            "con «Esecuzione normale» il programma modificato va nella console.",
        );
        return;
      }
      this.say(
        diagnostics.length
          ? `${name} compilato, con avvisi: in esecuzione.`
          : `${name} compilato: in esecuzione.`,
      );
      this.page.run(name, module);
    } finally {
      this.building = false;
      this.compileButton.disabled = false;
    }
  }

  clearMessages() {
    this.messages.replaceChildren();
    this.messages.hidden = true;
    this.view.dispatch({ effects: setMarks.of(Decoration.none) });
  }

  // The build's messages under the editor, in Italian (diagnostics.mjs), each a button that puts
  // the cursor at its place, with clang's own words one click away; the lines of the errors
  // marked.
  showMessages(diagnostics) {
    this.clearMessages();
    if (!diagnostics.length) return;
    const doc = this.view.state.doc;
    const lineOf = (d) => doc.line(Math.min(Math.max(d.line, 1), doc.lines));
    const ranges = [];
    for (const d of diagnostics) {
      const placed = d.line !== null;
      if (placed && d.severity === "error")
        ranges.push(errorLine.range(lineOf(d).from));
      const where = placed ? `, riga ${d.line}, colonna ${d.column}` : "";
      const button = element("button", {
        type: "button",
        className: `${d.severity}-message`,
        textContent: `${d.severity === "error" ? "Errore" : "Avviso"}${where}: ${d.italian}`,
      });
      button.addEventListener("click", () => {
        if (placed) {
          const line = lineOf(d);
          const at = Math.min(line.from + d.column - 1, line.to);
          this.view.dispatch({
            selection: { anchor: at },
            scrollIntoView: true,
          });
        }
        this.view.focus();
      });
      const item = element("li", {}, [
        button,
        element("details", {}, [
          element("summary", { textContent: "Il messaggio di clang" }),
          element("pre", { textContent: d.clang }),
        ]),
      ]);
      this.messages.append(item);
    }
    this.messages.hidden = false;
    const sorted = [...new Set(ranges.map((r) => r.from))].map((from) =>
      errorLine.range(from),
    );
    // The first message's line brought into the editor's view, marked.
    const first = diagnostics.find((d) => d.line !== null);
    this.view.dispatch({
      effects: [
        setMarks.of(Decoration.set(sorted)),
        ...(first
          ? [EditorView.scrollIntoView(lineOf(first).from, { y: "center" })]
          : []),
      ],
    });
  }

  async share() {
    const href = await shareLink(location.href, this.name, this.source(), {
      steps: this.page.steps(),
    });
    this.link.value = href;
    this.link.hidden = false;
    try {
      await navigator.clipboard.writeText(href);
      this.say(
        "Collegamento copiato: chi lo apre vede questo programma in Modifica.",
      );
    } catch {
      this.link.select();
      this.say("Il collegamento è qui sotto: copiarlo con Ctrl-C.");
    }
  }

  async toggleHeader() {
    const showing = this.headerButton.getAttribute("aria-pressed") !== "true";
    this.headerButton.setAttribute("aria-pressed", String(showing));
    this.host.hidden = showing;
    this.headerHost.hidden = !showing;
    if (showing && !this.header) {
      const response = await fetch(new URL("programmi/console.h", this.base));
      const text = response.ok
        ? await response.text()
        : "console.h non è arrivato.";
      this.header = new EditorView({
        parent: this.headerHost,
        state: this.stateFor(text, true),
      });
    }
  }

  // What the status line says of an edited program that ended with the status of a failed check
  // (runtime-checks.cpp), which has said at the terminal what failed; null for an ordinary end.
  endOf(status) {
    return status === CHECK_FAILED
      ? "si è fermato per un errore durante l'esecuzione, detto nella console."
      : null;
  }

  // What the terminal says of an edited program that failed as it ran.
  failure(error) {
    return failureText(error?.message);
  }

  close() {
    this.panel.remove();
    this.plain.hidden = false;
    this.view.destroy();
    this.header?.destroy();
  }
}
