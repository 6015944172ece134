// C++ highlighting for the step view's code pane: a piece of one line of source as HTML, its
// characters escaped and its tokens (comments, strings and characters, numbers, keywords, types,
// literals, the preprocessor's lines, the names called) in spans whose classes stepview.css
// colours. It knows what a first course's C++ is written with, one line at a time, and nothing
// of its grammar: a token it does not know is plain text.

const KEYWORDS = new Set(
  (
    "alignas alignof asm auto break case catch class const consteval constexpr constinit " +
    "const_cast continue co_await co_return co_yield decltype default delete do " +
    "dynamic_cast else enum explicit export extern for friend goto if inline mutable " +
    "namespace new noexcept operator private protected public register reinterpret_cast " +
    "requires return sizeof static static_assert static_cast struct switch template this " +
    "thread_local throw try typedef typeid typename union using virtual volatile while"
  ).split(" "),
);
const TYPES = new Set(
  (
    "void bool char char8_t char16_t char32_t wchar_t short int long signed unsigned float " +
    "double size_t ptrdiff_t int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t " +
    "uint64_t intptr_t uintptr_t string string_view"
  ).split(" "),
);
const LITERALS = new Set(["true", "false", "nullptr"]);

// One token at the start of the text: [class or "", length]. Each pattern is anchored (sticky).
const TOKENS = [
  ["hljs-comment", /\/\/.*|\/\*(?:[^*]|\*(?!\/))*(?:\*\/|$)/y],
  ["hljs-string", /[uUL]?R"([^()\\ ]{0,16})\((?:(?!\)\1").)*(?:\)\1"|$)/y],
  ["hljs-string", /(?:u8|[uUL])?"(?:[^"\\]|\\.)*(?:"|$)/y],
  ["hljs-string", /(?:u8|[uUL])?'(?:[^'\\]|\\.)*(?:'|$)/y],
  [
    "hljs-number",
    /(?:0[xX][\da-fA-F](?:'?[\da-fA-F])*|0[bB][01](?:'?[01])*|\d(?:'?\d)*(?:\.\d*)?(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?)[uUlLfFzZ]*/y,
  ],
  ["word", /[A-Za-z_]\w*/y],
];

const ESCAPES = {
  "&": "&amp;",
  "<": "&lt;",
  ">": "&gt;",
  '"': "&quot;",
  "'": "&#39;",
};
export const escapeHtml = (text) => text.replace(/[&<>"']/g, (c) => ESCAPES[c]);

const span = (kind, text) => `<span class="${kind}">${escapeHtml(text)}</span>`;

function wordClass(text, word, end) {
  if (KEYWORDS.has(word)) return "hljs-keyword";
  if (TYPES.has(word)) return "hljs-type";
  if (LITERALS.has(word)) return "hljs-literal";
  if (word === "std") return "hljs-built_in";
  return /^\s*\(/.test(text.slice(end)) ? "hljs-title" : "";
}

export function highlightCpp(text) {
  // A preprocessor line is one token, its header's name a string in it.
  const directive = /^(\s*#\s*\w*)(.*)$/.exec(text);
  if (directive)
    return (
      span("hljs-meta", directive[1]) +
      directive[2].replace(
        /(<[^>]*>|"[^"]*")|([^<"]+|[<"])/g,
        (_, name, rest) =>
          name ? span("hljs-string", name) : escapeHtml(rest),
      )
    );
  let html = "";
  let plain = "";
  for (let at = 0; at < text.length;) {
    let matched = null;
    for (const [kind, pattern] of TOKENS) {
      pattern.lastIndex = at;
      const match = pattern.exec(text);
      if (match) {
        matched = [kind, match[0]];
        break;
      }
    }
    if (!matched) {
      plain += text[at++];
      continue;
    }
    let [kind, token] = matched;
    if (kind === "word") kind = wordClass(text, token, at + token.length);
    html += escapeHtml(plain);
    plain = "";
    html += kind ? span(kind, token) : escapeHtml(token);
    at += token.length;
  }
  return html + escapeHtml(plain);
}
