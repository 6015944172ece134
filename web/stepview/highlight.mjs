// C++ highlighting for the step view's code pane, by highlight.js (its core and its C++ alone): a
// piece of source as HTML, its characters escaped and its tokens in spans of highlight.js's
// classes (stepview.css colours them).
import hljs from "highlight.js/lib/core";
import cpp from "highlight.js/lib/languages/cpp";

hljs.registerLanguage("cpp", cpp);

export function highlightCpp(text) {
  return hljs.highlight(text, { language: "cpp", ignoreIllegals: true }).value;
}
