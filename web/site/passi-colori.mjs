// C++ highlighting for the step view's code pane, by highlight.js: a piece of source as HTML,
// its characters escaped and its tokens in spans of highlight.js's classes (passi.css colours
// them).
import hljs from "./hljs/core.mjs";
import cpp from "./hljs/cpp.mjs";

hljs.registerLanguage("cpp", cpp);

export function highlightCpp(text) {
  return hljs.highlight(text, { language: "cpp", ignoreIllegals: true }).value;
}
