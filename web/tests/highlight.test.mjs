// The step view's C++ highlighting under Node: which tokens get which class, that every
// character of the source comes out escaped and once (the programs' own lines and console.h),
// and that markup in a source is shown as text.
//
// node --test web/tests/highlight.test.mjs, with WEB_SITE_DIR set (or without: the sources of
// the repository).
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { highlightCpp } from "../stepview/highlight.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "../..");

// The HTML's spans as [class, text] and its plain text between them as ["", text].
function tokens(html) {
  const found = [];
  const pattern = /<span class="([^"]+)">([^<]*)<\/span>|([^<]+)/g;
  for (const [, kind, inSpan, plain] of html.matchAll(pattern))
    found.push(kind ? [kind, unescape(inSpan)] : ["", unescape(plain)]);
  return found;
}
const unescape = (text) =>
  text
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&amp;/g, "&");
const classed = (html) => tokens(html).filter(([kind]) => kind);
// The text the HTML shows, and whether any markup but the spans is left in it.
const shownText = (html) =>
  tokens(html)
    .map(([, text]) => text)
    .join("");
const markup = (html) => /[<>]/.test(html.replace(/<\/?span[^>]*>/g, ""));

test("tokens get their classes", () => {
  const cases = [
    [
      "int main()",
      [
        ["hljs-type", "int"],
        ["hljs-title", "main"],
      ],
    ],
    [
      "std::int32_t size = 0;",
      [
        ["hljs-built_in", "std"],
        ["hljs-type", "int32_t"],
        ["hljs-number", "0"],
      ],
    ],
    [
      "    } while (size <= 0);",
      [
        ["hljs-keyword", "while"],
        ["hljs-number", "0"],
      ],
    ],
    [
      "bool found = false;",
      [
        ["hljs-type", "bool"],
        ["hljs-literal", "false"],
      ],
    ],
    [
      "x = 1'000'000ULL; // a <b>",
      [
        ["hljs-number", "1'000'000ULL"],
        ["hljs-comment", "// a <b>"],
      ],
    ],
    [
      "c = '\\''; d = 0x1F;",
      [
        ["hljs-string", "'\\''"],
        ["hljs-number", "0x1F"],
      ],
    ],
    [
      "#include <cstdint>",
      [
        ["hljs-meta", "#include"],
        ["hljs-string", "<cstdint>"],
      ],
    ],
    [
      '#include "console.h"',
      [
        ["hljs-meta", "#include"],
        ["hljs-string", '"console.h"'],
      ],
    ],
    [
      'console::write("e\' \\"<b>\\" 2");',
      [
        ["hljs-title", "write"],
        ["hljs-string", '"e\' \\"<b>\\" 2"'],
      ],
    ],
    [
      'auto s = R"(a "b" c)";',
      [
        ["hljs-keyword", "auto"],
        ["hljs-string", 'R"(a "b" c)"'],
      ],
    ],
    ["a /* b */ + c3", [["hljs-comment", "/* b */"]]],
    // What is left open runs to the line's end: a comment, a raw string, a string, a character.
    ["a /* b", [["hljs-comment", "/* b"]]],
    ['s = R"x(a)" b', [["hljs-string", 's = R"x(a)" b'.slice(4)]]],
    ['s = "a', [["hljs-string", '"a']]],
    ["c = 'ab", [["hljs-string", "'ab"]]],
    [
      "c = 'ab' + 1",
      [
        ["hljs-string", "'ab'"],
        ["hljs-number", "1"],
      ],
    ],
    // Numbers of every form, separators and suffixes whole.
    [
      "0x1'F 0b1'01 0b2 1.5 2. 1e5 1e+5 3.5e-2 .5 .5e3 7u",
      [
        ["hljs-number", "0x1'F"],
        ["hljs-number", "0b1'01"],
        ["hljs-number", "0"],
        ["hljs-number", "1.5"],
        ["hljs-number", "2."],
        ["hljs-number", "1e5"],
        ["hljs-number", "1e+5"],
        ["hljs-number", "3.5e-2"],
        ["hljs-number", ".5"],
        ["hljs-number", ".5e3"],
        ["hljs-number", "7u"],
      ],
    ],
    // A directive indented, or with blanks after its #; a # elsewhere is no directive.
    ["  #pragma once", [["hljs-meta", "  #pragma"]]],
    [
      "# include <cstdint>",
      [
        ["hljs-meta", "# include"],
        ["hljs-string", "<cstdint>"],
      ],
    ],
    ['c = "#if";', [["hljs-string", '"#if"']]],
  ];
  for (const [line, expected] of cases)
    assert.deepEqual(classed(highlightCpp(line)), expected, line);
});

test("the words of C++ get their class, and only they", () => {
  const words = {
    "hljs-keyword":
      "auto break case const constexpr continue default delete do else enum for if " +
      "namespace new operator private public return sizeof static static_cast struct " +
      "switch template this throw try using while",
    "hljs-type":
      "void bool char short int long signed unsigned float double size_t int32_t " +
      "int64_t uint32_t uint64_t string string_view",
    "hljs-literal": "true false nullptr",
    "": "value total main_loop If Int",
  };
  for (const [kind, list] of Object.entries(words))
    for (const word of list.split(" "))
      assert.deepEqual(
        tokens(highlightCpp(`${word} x`)),
        kind
          ? [
              [kind, word],
              ["", " x"],
            ]
          : [["", `${word} x`]],
        word,
      );
});

test("every character of the programs' lines and console.h comes out once, escaped", () => {
  // The sources as the site ships them beside the programs, or, without a site, the repository's.
  const site = process.env.WEB_SITE_DIR;
  const files = site
    ? readdirSync(join(site, "programmi"))
        .filter((name) => /\.(cpp|h)$/.test(name))
        .map((name) => join(site, "programmi", name))
    : [
        ...readdirSync(root, { withFileTypes: true })
          .filter((entry) => entry.isDirectory())
          .map((entry) => join(root, entry.name, "main.cpp"))
          .filter((file) => existsSync(file)),
        join(root, "console/console.h"),
      ];
  assert.ok(files.length >= 6, files.join(" "));
  for (const file of files)
    for (const line of readFileSync(file, "latin1").split("\n")) {
      const html = highlightCpp(line);
      assert.ok(!markup(html), line);
      assert.equal(shownText(html), line, line);
    }
});

test("markup in a source is text", () => {
  for (const line of [
    'x = "<script>alert(1)</script>"; // <img src=x onerror=alert(1)> & more',
    "#if A > B && '<b>' <i",
  ]) {
    const html = highlightCpp(line);
    assert.ok(!markup(html), line);
    assert.equal(shownText(html), line);
  }
});
