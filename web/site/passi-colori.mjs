// C++ highlighting for the step view's code pane: a piece of source as HTML, its characters
// escaped.
export function highlightCpp(text) {
  return text.replace(
    /[&<>]/g,
    (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;" })[c],
  );
}
