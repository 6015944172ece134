// The step view's variables pane: each variable of main with its type and its value at the step
// on screen, as the model gives them; a value changed by the step is marked, a variable out of
// scope says whether it is still to be declared or its block has ended.
import { TEXT } from "./strings.mjs";

function element(tag, attributes = {}, ...children) {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes))
    if (name === "text") made.textContent = value;
    else made.setAttribute(name, value);
  made.append(...children);
  return made;
}

export class VariablesPane {
  constructor() {
    this.table = element("table", { class: "variables" });
    this.element = element(
      "section",
      { class: "variables-pane", "aria-labelledby": "variables-title" },
      element("h3", { id: "variables-title", text: TEXT.variables }),
      this.table,
    );
    this.body = element("tbody");
    this.table.append(
      element(
        "thead",
        {},
        element(
          "tr",
          {},
          element("th", { scope: "col", text: TEXT.name }),
          element("th", { scope: "col", text: TEXT.type }),
          element("th", { scope: "col", text: TEXT.value }),
        ),
      ),
      this.body,
    );
  }

  draw(variables) {
    this.body.replaceChildren(
      ...variables.map((variable) => {
        const state = !variable.inScope
          ? "absent"
          : variable.changed
            ? "changed"
            : "";
        const value = element("td", {
          class: "value",
          text: variable.inScope ? variable.value : TEXT[variable.absence],
        });
        if (variable.changed)
          value.append(
            element("span", {
              class: "screen-reader-only",
              text: TEXT.changed,
            }),
          );
        return element(
          "tr",
          state ? { class: state } : {},
          element(
            "th",
            { scope: "row" },
            element("code", { text: variable.name }),
          ),
          element(
            "td",
            { class: "type" },
            element("code", { text: variable.type }),
          ),
          value,
        );
      }),
    );
  }
}
