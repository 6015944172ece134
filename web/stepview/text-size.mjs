// The step view's text size control: A− and A+ make the view's text (the source, the variables,
// the trace table) smaller or larger, through the custom property --text-size on the view,
// and the browser remembers the choice. The terminal keeps its 80 columns fitted to its pane.

import { TEXT } from "./strings.mjs";

const SETTING = "esercizi-dimensione-testo";
// The sizes offered, as a factor of the view's own; 1 is where a first visit starts.
export const TEXT_SIZES = [0.8, 0.9, 1, 1.15, 1.3, 1.5, 1.75, 2];
const FIRST = TEXT_SIZES.indexOf(1);

// The browser's storage, or null where it keeps nothing (storage off, or a sandboxed frame, where
// even reading localStorage throws).
function storage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function rememberedIndex() {
  try {
    const index = TEXT_SIZES.indexOf(Number(storage()?.getItem(SETTING)));
    return index >= 0 ? index : FIRST;
  } catch {
    return FIRST;
  }
}

function remember(size) {
  try {
    storage()?.setItem(SETTING, String(size));
  } catch {
    // A browser that keeps nothing: the size is forgotten on reload.
  }
}

function button(text, label) {
  const made = document.createElement("button");
  made.type = "button";
  made.textContent = text;
  made.title = label;
  made.setAttribute("aria-label", label);
  return made;
}

// The control, to be put in the view's toolbar; `view` is the element whose text it sizes.
export function textSizeControl(view) {
  const group = document.createElement("span");
  group.className = "text-size-control";
  group.setAttribute("role", "group");
  group.setAttribute("aria-label", TEXT.textSize);
  const smaller = button("A−", TEXT.smaller);
  const larger = button("A+", TEXT.larger);
  // An output, which a screen reader hears change (its role is status).
  const shown = document.createElement("output");
  group.append(smaller, shown, larger);

  let index = rememberedIndex();
  function apply() {
    const size = TEXT_SIZES[index];
    view.style.setProperty("--text-size", String(size));
    shown.textContent = `${Math.round(size * 100)}%`;
    // A button at its end is not disabled, which would drop the focus: it does nothing more.
    smaller.setAttribute("aria-disabled", String(index === 0));
    larger.setAttribute(
      "aria-disabled",
      String(index === TEXT_SIZES.length - 1),
    );
  }
  function step(by) {
    const next = Math.min(Math.max(index + by, 0), TEXT_SIZES.length - 1);
    if (next === index) return;
    index = next;
    apply();
    remember(TEXT_SIZES[index]);
  }
  smaller.addEventListener("click", () => step(-1));
  larger.addEventListener("click", () => step(1));
  apply();
  return group;
}
