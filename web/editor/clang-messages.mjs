// clang's messages read simply, until the Italian explanations (diagnostics.mjs's explain) take
// their place: each "main.cpp:LINE:COLUMN: error|warning: TEXT" with its line and its column as
// the editor counts them (UTF-16 code units; clang counts UTF-8 bytes), errors first.

const MESSAGE = /^main\.cpp:(\d+):(\d+): (fatal error|error|warning): (.*)$/;

// The UTF-16 column of the UTF-8 byte column `bytes` (1-based) of `line`'s text.
export function editorColumn(lineText, bytes) {
  const encoded = new TextEncoder().encode(lineText ?? "");
  const before = new TextDecoder().decode(encoded.subarray(0, bytes - 1));
  return before.length + 1;
}

export function explain(stderr, source) {
  const lines = source.split("\n");
  const found = [];
  for (const text of stderr.split("\n")) {
    const match = MESSAGE.exec(text);
    if (!match) continue;
    const line = Number(match[1]);
    found.push({
      line,
      column: editorColumn(lines[line - 1], Number(match[2])),
      severity: match[3] === "warning" ? "warning" : "error",
      italian: null,
      clang: text,
    });
  }
  // Errors before warnings, each kind in clang's order.
  return [
    ...found.filter((d) => d.severity === "error"),
    ...found.filter((d) => d.severity !== "error"),
  ];
}
