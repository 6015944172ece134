// Writes the traced copy of one program's main and the table of its steps (step-table.mjs), for
// the page's step view ("Passo per passo"), from the main's source and clang's JSON dump of its
// syntax tree: plain JavaScript, for the build (instrument-build.mjs, which runs clang) and for a
// page that runs clang itself. What it cannot follow yet it says in Italian at the construct, as
// a value, so that the program still runs in the ordinary view.
//
// Nothing here parses C++ beyond telling comments and literals apart. The copy keeps every line
// where it was: calls are put into lines, never between them. They are
//   trace::step(k, v...);          before each statement (for a `for`, before it, for its first
//                                  part; for an `if` or a `switch`, before it, for its
//                                  condition; after a `case` label, before its statement;
//                                  trace::leave for a return, shown even in a counted loop),
//   (trace::test(k, v...) && ((cond) || trace::failed(k, v...)))
//                                  in each loop's test, which counts the passes (failed shows
//                                  the test at which a counted loop ends, its condition evaluated
//                                  once as in the source),
//   (trace::step(k, v...), (inc))   in each `for`'s last part,
// where v... are the variables in scope there, which the recorder reads when it shows the step
// (an array once, its elements each a variable of the table; a variable hidden by another of its
// name declared inside its block is out of scope there, as it is to the source).
// A loop whose passes can run the same outside the trace gets trace::test_copy(k, PASS, v...) in
// place of trace::test: PASS is a lambda that captures by reference and runs one pass of the
// loop as the source writes it, untraced (`if (!(cond)) return false; do { body } while (false);
// inc; return true;`, so that a `continue` goes on to the last part), its text collapsed onto the
// test's line without its comments; the recorder runs it while the loop is counted. A loop whose
// pass may leave it otherwise than by its test (break, return, goto), or whose text would mean
// something else on one line (a static variable, __LINE__, a preprocessor line), has none.
// They are handed over by reference to an inline call, so that they keep living in registers:
// a variable whose address a call outside took would be stored and loaded again at each pass.
// A body that is a single statement is put in braces with its step. The table gives each step's
// exact place in the source, the variables in scope there, and each loop with its test; the steps
// of a loop (test, last part and body) are numbered one after the other, so that the recorder
// tells a step inside the loop being counted by two comparisons.
import { MOST_VALUES } from "./record.mjs";
import { checkTable } from "./step-table.mjs";
import { UNTRACEABLE } from "./strings.mjs";

// The kinds of value the recorder reads (step-table.mjs), by the type as clang spells it without
// its typedefs and qualifiers; the sizes are WebAssembly's (wasm32), where the traced program runs.
const KINDS = new Map([
  ["signed char", "i32"],
  ["short", "i32"],
  ["int", "i32"],
  ["long", "i32"],
  ["long long", "i64"],
  ["unsigned char", "u32"],
  ["unsigned short", "u32"],
  ["unsigned int", "u32"],
  ["unsigned long", "u32"],
  ["unsigned long long", "u64"],
  ["bool", "bool"],
  ["char", "char"],
  ["float", "f32"],
  ["double", "f64"],
  ["console::Total", "total"],
]);
// The statements the step view does not follow, and what it says of them.
const UNTRACEABLE_STATEMENTS = new Map([
  ["CXXForRangeStmt", UNTRACEABLE.rangeFor],
  ["GotoStmt", UNTRACEABLE.jump],
  ["IndirectGotoStmt", UNTRACEABLE.jump],
  ["LabelStmt", UNTRACEABLE.jump],
]);
// The console's calls that wait for the learner.
const ASKING = new Set(["ask", "ask_fresh", "pause"]);
// What a pass run as a lambda cannot do as the loop does: leave it other than by its test.
const LEAVING = new Set([
  "ReturnStmt",
  "GotoStmt",
  "IndirectGotoStmt",
  "LabelStmt",
  "CoreturnStmt",
  "CoawaitExpr",
  "CoyieldExpr",
  "GCCAsmStmt",
  "MSAsmStmt",
]);
// Statements within which a `break` is their own, not the loop's.
const BREAKABLE = new Set([
  "ForStmt",
  "WhileStmt",
  "DoStmt",
  "SwitchStmt",
  "CXXForRangeStmt",
]);

// The kind of the node that stands for the test a `for (;;)` leaves out.
const NO_TEST = "(no test)";

// What the step view cannot follow, at the byte offset of the construct, in Italian.
class Untraceable extends Error {
  constructor(offset, message) {
    super(message);
    this.offset = offset;
  }
}

// Every node of a syntax tree, `node` first; `inside(node)` says whether to go into it.
function* nodes(node, inside = () => true) {
  if (!node?.kind) return;
  yield node;
  if (inside(node))
    for (const child of node.inner ?? []) yield* nodes(child, inside);
}

// Whether a pass of the loop (its nodes) may run as a lambda with the same meaning: nothing that
// leaves it but its test, no variable of its own that lives beyond the pass.
function passRunsAlone(parts) {
  for (const part of parts) {
    for (const node of nodes(part))
      if (
        LEAVING.has(node.kind) ||
        (node.kind === "VarDecl" && (node.storageClass || node.tls))
      )
        return false;
    // A `break` of the loop's own, outside any nested loop or switch.
    for (const node of nodes(part, (n) => n === part || !BREAKABLE.has(n.kind)))
      if (node.kind === "BreakStmt") return false;
  }
  return true;
}

// Whether the loop's parts call the console's functions that wait for the learner.
const asks = (parts) =>
  parts.some((part) =>
    [...nodes(part)].some(
      (node) =>
        node.kind === "DeclRefExpr" &&
        node.referencedDecl?.kind === "FunctionDecl" &&
        ASKING.has(node.referencedDecl.name),
    ),
  );

// The source text on one line, without its comments, or null where that would change what it
// means: a preprocessor line, a raw string over lines, the line's number asked for.
export function oneLine(code) {
  let out = "";
  let i = 0;
  const at = (pattern) => pattern.test(code.slice(i));
  while (i < code.length) {
    const rest = code.slice(i);
    let match;
    if (code[i] === "\\" && code[i + 1] === "\n") i += 2;
    else if (
      (match = /^\/\/[^\n]*/.exec(rest)) ||
      (match = /^\/\*[\s\S]*?\*\//.exec(rest))
    ) {
      out += " ";
      i += match[0].length;
    } else if ((match = /^(?:u8|[uUL])?R"([^()\\\s]{0,16})\(/.exec(rest))) {
      const close = code.indexOf(`)${match[1]}"`, i + match[0].length);
      if (close < 0) return null;
      const literal = code.slice(i, close + match[1].length + 2);
      if (literal.includes("\n")) return null;
      out += literal;
      i += literal.length;
    } else if (
      (match = /^(?:u8|[uUL])?(["'])(?:\\[\s\S]|(?!\1)[^\\\n])*\1/.exec(rest))
    ) {
      if (/[\r\n]/.test(match[0])) return null;
      out += match[0];
      i += match[0].length;
    } else if ((match = /^[A-Za-z_]\w*/.exec(rest))) {
      if (/^(?:__LINE__|__builtin_LINE|source_location)$/.test(match[0]))
        return null;
      out += match[0];
      i += match[0].length;
    } else if ((match = /^\.?\d(?:[\w.']|[eEpP][+-])*/.exec(rest))) {
      out += match[0]; // a number, with its digit separators
      i += match[0].length;
    } else if (code[i] === "\r") {
      out += " ";
      i++;
    } else if (code[i] === "\n") {
      if (at(/^\n[ \t]*#/)) return null;
      out += " ";
      i++;
    } else {
      out += code[i];
      i++;
    }
  }
  return /^[ \t]*#/.test(code) ? null : out;
}

// A source's bytes as a string of one char a byte, whose indices are clang's offsets.
function byteString(source) {
  const bytes =
    typeof source === "string" ? new TextEncoder().encode(source) : source;
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return text;
}
const fromByteString = (text) =>
  new TextDecoder().decode(Uint8Array.from(text, (c) => c.charCodeAt(0)));

const ARRAY_TYPE = /^(.*?) ?((?:\[\d+\])+)$/;
// What the standard's integer types are on wasm32: clang's dump names an array's element by its
// typedef alone (std::int32_t[5]).
const STANDARD_INTEGERS = new Map(
  [
    ["int8_t", "signed char"],
    ["int16_t", "short"],
    ["int32_t", "int"],
    ["int64_t", "long long"],
    ["uint8_t", "unsigned char"],
    ["uint16_t", "unsigned short"],
    ["uint32_t", "unsigned int"],
    ["uint64_t", "unsigned long long"],
    ["size_t", "unsigned long"],
    ["ptrdiff_t", "long"],
  ].flatMap(([name, type]) => [
    [name, type],
    [`std::${name}`, type],
  ]),
);
const unqualified = (type) =>
  type
    .replace(/^(?:(?:const|volatile) )+/, "")
    .replace(/ (?:const|volatile)$/, "");

// The values a declared variable shows, each a variable of the table: the variable, or each of
// its elements (a[0], a[1], ..., m[0][0], ...) for an array of numbers of fixed size.
function valuesOf(decl, at) {
  const written = decl.type.qualType;
  const plain = decl.type.desugaredQualType ?? written;
  const array = ARRAY_TYPE.exec(plain);
  const type = unqualified(array ? array[1] : plain);
  const kind = KINDS.get(STANDARD_INTEGERS.get(type) ?? type);
  // A lambda's type, as clang names it, says where it is written: the line says it already.
  if (!kind)
    throw new Untraceable(
      at,
      UNTRACEABLE.variableType(
        /^\(lambda at /.test(written) ? "lambda" : written,
      ),
    );
  if (!array) return [{ name: decl.name, type: written, kind }];
  let names = [decl.name];
  for (const [size] of array[2].matchAll(/\d+/g)) {
    if (names.length * Number(size) > MOST_VALUES)
      throw new Untraceable(at, UNTRACEABLE.tooManyValues(MOST_VALUES));
    names = names.flatMap((name) =>
      Array.from({ length: Number(size) }, (_, i) => `${name}[${i}]`),
    );
  }
  const elementType = ARRAY_TYPE.exec(written)?.[1] ?? array[1];
  return names.map((name) => ({ name, type: elementType, kind }));
}

/**
 * The traced copy of a main and its step table, or what keeps the step view from following it.
 * @param {string|Uint8Array} source the main's source file, as text or as its bytes
 * @param {string|object} ast clang's JSON dump of the file's declarations named like main
 *   (-ast-dump=json -ast-dump-filter=main), as text, or main's node from it
 * @param {{program?: string, file?: string}} options the program's name, for the table; the
 *   source's file name as clang was given it, to tell its main from another file's
 * @returns {{copy: string, table: import("./step-table.mjs").Table} |
 *   {error: {line: number, column: number, message: string}}} the error's line and column
 *   counted from 1, the column in characters as a JavaScript string counts them
 */
export function instrument(source, ast, { program = "", file } = {}) {
  const text = byteString(source);
  try {
    const main = typeof ast === "string" ? mainOf(ast, file) : ast;
    const { copy, table } = trace(text, main);
    table.program = program;
    return { copy: fromByteString(copy), table: checkTable(table) };
  } catch (error) {
    if (!(error instanceof Untraceable)) throw error;
    const before = text.slice(0, error.offset);
    const lineStart = before.lastIndexOf("\n") + 1;
    return {
      error: {
        line: before.split("\n").length,
        column: fromByteString(before.slice(lineStart)).length + 1,
        message: error.message,
      },
    };
  }
}

function trace(text, ast) {
  const edits = []; // [offset, order, text]
  const steps = [null]; // numbered from 1
  const variables = [];
  const owners = []; // for each variable, its declaration: {name} (an array's elements share one)
  const loops = [];
  let order = 0;
  const insert = (offset, what) => edits.push([offset, order++, what]);

  // Where a node begins and ends in the source; in a macro's expansion, where the macro is
  // used (its name, and its arguments in parentheses if it takes some).
  const begin = (node) =>
    (node.range.begin.expansionLoc ?? node.range.begin).offset;
  function tokenEnd(node) {
    const { end } = node.range;
    const at = end.expansionLoc ?? end;
    const offset = at.offset + at.tokLen;
    return end.expansionLoc ? pastArguments(offset) : offset;
  }
  // Past a macro's arguments, if the text after its name opens them.
  function pastArguments(offset) {
    const open = /^[ \t]*\(/.exec(text.slice(offset));
    if (!open) return offset;
    let depth = 0;
    for (let i = offset + open[0].length - 1; i < text.length; i++) {
      const literal = /^(["'])(?:\\[\s\S]|(?!\1)[^\\\n])*\1/.exec(
        text.slice(i, i + 4096),
      );
      if (literal) i += literal[0].length - 1;
      else if (text[i] === "(") depth++;
      else if (text[i] === ")" && --depth === 0) return i + 1;
    }
    return offset;
  }
  // Whether a statement is one that a macro writes (not one of its arguments).
  const fromMacro = (node) =>
    node.range.begin.expansionLoc !== undefined &&
    !node.range.begin.expansionLoc.isMacroArgExpansion;
  // After the `;` that closes a statement whose own range stops before it.
  function pastSemicolon(offset) {
    const rest = text.slice(offset);
    const match = /^(?:\s|\/\/[^\n]*\n|\/\*[\s\S]*?\*\/)*;/.exec(rest);
    if (!match) throw new Error(`no ';' after offset ${offset}`);
    return offset + match[0].length;
  }
  // Where a statement ends, its closing `;` or `}` included.
  function statementEnd(node) {
    switch (node.kind) {
      case "CompoundStmt":
      case "DeclStmt":
        return tokenEnd(node);
      case "IfStmt":
      case "WhileStmt":
      case "ForStmt":
      case "SwitchStmt":
      case "CaseStmt":
      case "DefaultStmt":
      case "AttributedStmt":
        return statementEnd(node.inner[node.inner.length - 1]);
      default:
        return pastSemicolon(tokenEnd(node));
    }
  }
  function place(from, to) {
    const at = (offset) => {
      const before = text.slice(0, offset);
      const line = before.split("\n").length;
      return { line, column: offset - before.lastIndexOf("\n") - 1, offset };
    };
    return { begin: at(from), end: at(to) };
  }
  function addStep(kind, from, to, scope, loop) {
    steps.push({ kind, ...place(from, to), scope: [...scope], loop });
    return steps.length - 1;
  }
  // The variables in scope at step k as the recorder's call hands them over: an array once.
  const handed = (k) =>
    steps[k].scope
      .filter((v, i, scope) => i === 0 || owners[scope[i - 1]] !== owners[v])
      .map((v) => owners[v].name);
  // The recorder's call for step k, with the variables in scope there.
  const call = (what, k) => `trace::${what}(${[k, ...handed(k)].join(", ")})`;

  // The scope after a declaration: its variables in, those it hides out.
  function declare(scope, declStmt) {
    for (const decl of declStmt.inner) {
      if (decl.kind !== "VarDecl") continue;
      const owner = { name: decl.name };
      const line = place(begin(decl), begin(decl)).begin.line;
      const values = valuesOf(decl, begin(decl));
      for (let i = scope.length - 1; i >= 0; i--)
        if (owners[scope[i]].name === decl.name) scope.splice(i, 1);
      for (const value of values) {
        scope.push(variables.length);
        variables.push({ ...value, line });
        owners.push(owner);
      }
      // The record holds as many values as a step may show.
      if (scope.length > MOST_VALUES)
        throw new Untraceable(
          begin(decl),
          UNTRACEABLE.tooManyValues(MOST_VALUES),
        );
    }
  }

  // The place of a `for`'s missing test, between the `;` after its first part and the next.
  function noTest(node, init) {
    let afterFirst;
    if (init.kind === "DeclStmt") afterFirst = tokenEnd(init);
    else if (init.kind) afterFirst = pastSemicolon(tokenEnd(init));
    else {
      const open = /^for\s*\(/.exec(text.slice(begin(node)));
      if (!open) throw new Untraceable(begin(node), UNTRACEABLE.macroStatement);
      afterFirst = pastSemicolon(begin(node) + open[0].length);
    }
    const second = pastSemicolon(afterFirst) - 1;
    return {
      kind: NO_TEST,
      range: {
        begin: { offset: afterFirst },
        end: { offset: second, tokLen: 0 },
      },
    };
  }

  // The source text of a node, as written.
  const textOf = (node, end = tokenEnd(node)) => text.slice(begin(node), end);

  // A loop's test: the step goes inside the parentheses, before the condition, and after it for
  // a condition that fails; with the loop's untraced pass where it has one.
  // A `for` without a test (`for (;;)`): its test the space between its two `;`, shown as them.
  function wrapTest(cond, scope, index, pass) {
    const empty = cond.kind === NO_TEST;
    const k = empty
      ? addStep("test", begin(cond) - 1, tokenEnd(cond) + 1, scope, index)
      : addStep("test", begin(cond), tokenEnd(cond), scope, index);
    const before = pass
      ? `trace::test_copy(${[k, `[&]() -> bool { ${pass} }`, ...handed(k)].join(", ")})`
      : call("test", k);
    insert(begin(cond), `(${before} && ((${empty ? "true" : ""}`);
    insert(tokenEnd(cond), `) || ${call("failed", k)}))`);
    loops[index].test = k;
    loops[index].copy = pass !== null;
  }

  // The loop's one pass as the lambda of its untraced copy runs it, or null where it has none.
  function passOf(cond, body, increment) {
    const parts = [cond, body, increment].filter((part) => part?.kind);
    if (!passRunsAlone(parts)) return null;
    const pieces = [
      cond.kind === NO_TEST ? "true" : oneLine(textOf(cond)),
      oneLine(textOf(body, statementEnd(body))),
      increment?.kind ? oneLine(textOf(increment)) : "",
    ];
    if (pieces.includes(null)) return null;
    const [test, statements, last] = pieces;
    return `if (!(${test})) return false; do { ${statements} } while (false);${last && ` ${last};`} return true;`;
  }

  // A loop's entry in the table, before its steps are numbered.
  function addLoop(kind, node, parent, parts) {
    loops.push({
      kind,
      line: place(begin(node), begin(node)).begin.line,
      parent,
      asks: asks(parts),
    });
    return loops.length - 1;
  }

  // A statement where a statement may stand; `inBlock` when it is one of a block's (or follows
  // a label of one), where a call may go before it.
  function statement(node, scope, loop, inBlock) {
    if (!inBlock && node.kind !== "CompoundStmt" && node.kind !== "NullStmt") {
      insert(begin(node), "{ ");
      statement(node, scope, loop, true);
      insert(statementEnd(node), " }");
      return;
    }
    // A macro that writes more than an expression or a declaration: its statements are not in
    // the source to put calls between.
    if (
      fromMacro(node) &&
      !node.type &&
      ![
        "DeclStmt",
        "NullStmt",
        "BreakStmt",
        "ContinueStmt",
        "ReturnStmt",
      ].includes(node.kind)
    )
      throw new Untraceable(begin(node), UNTRACEABLE.macroStatement);
    const stepHere = (from, to) => {
      const k = addStep("statement", from, to, scope, loop);
      insert(begin(node), `${call("step", k)}; `);
    };
    switch (node.kind) {
      case "CompoundStmt":
        block(node, scope, loop);
        break;
      case "DeclStmt":
        // A declaration of a type or a name alone (using, typedef) has no code to stop at.
        if (node.inner.some((decl) => decl.kind === "VarDecl"))
          stepHere(begin(node), statementEnd(node));
        break;
      case "IfStmt": {
        if (node.hasInit || node.hasVar)
          throw new Untraceable(
            begin(node),
            UNTRACEABLE.declaredCondition("if"),
          );
        const [cond, then, otherwise] = node.inner;
        stepHere(begin(cond), tokenEnd(cond));
        statement(then, scope, loop, false);
        if (otherwise) statement(otherwise, scope, loop, false);
        break;
      }
      case "SwitchStmt": {
        if (node.hasInit || node.hasVar)
          throw new Untraceable(
            begin(node),
            UNTRACEABLE.declaredCondition("switch"),
          );
        const [cond, body] = node.inner;
        stepHere(begin(cond), tokenEnd(cond));
        statement(body, scope, loop, false);
        break;
      }
      case "CaseStmt":
      case "DefaultStmt":
      case "AttributedStmt":
        // The call goes after the label (or the attribute), before the statement it marks.
        statement(node.inner.at(-1), scope, loop, true);
        break;
      case "WhileStmt": {
        if (node.inner.length !== 2)
          throw new Untraceable(
            begin(node),
            UNTRACEABLE.declaredCondition("while"),
          );
        const [cond, body] = node.inner;
        const index = addLoop("while", node, loop, [cond, body]);
        const first = steps.length;
        wrapTest(cond, scope, index, passOf(cond, body));
        statement(body, scope, index, false);
        Object.assign(loops[index], { first, last: steps.length - 1 });
        break;
      }
      case "DoStmt": {
        const [body, cond] = node.inner;
        const index = addLoop("do", node, loop, [cond, body]);
        const first = steps.length;
        statement(body, scope, index, false);
        wrapTest(cond, scope, index, passOf(cond, body));
        Object.assign(loops[index], { first, last: steps.length - 1 });
        break;
      }
      case "ForStmt": {
        const [init, conditionVariable, cond, increment, body] = node.inner;
        if (conditionVariable.kind)
          throw new Untraceable(
            begin(node),
            UNTRACEABLE.declaredCondition("for"),
          );
        // The variables its first part declares are the loop's.
        const inner = [...scope];
        if (init.kind) {
          stepHere(begin(init), tokenEnd(init));
          if (init.kind === "DeclStmt") declare(inner, init);
        }
        const index = addLoop("for", node, loop, [cond, increment, body]);
        const first = steps.length;
        const test = cond.kind ? cond : noTest(node, init);
        wrapTest(test, inner, index, passOf(test, body, increment));
        if (increment.kind) {
          const k = addStep(
            "increment",
            begin(increment),
            tokenEnd(increment),
            inner,
            index,
          );
          insert(begin(increment), `(${call("step", k)}, (`);
          insert(tokenEnd(increment), "))");
        }
        statement(body, inner, index, false);
        Object.assign(loops[index], { first, last: steps.length - 1 });
        break;
      }
      case "NullStmt":
        break;
      case "BreakStmt":
      case "ContinueStmt":
        stepHere(begin(node), statementEnd(node));
        break;
      case "ReturnStmt": {
        // Shown even inside a counted loop: the program leaves it, and main.
        const k = addStep(
          "statement",
          begin(node),
          statementEnd(node),
          scope,
          loop,
        );
        insert(begin(node), `${call("leave", k)}; `);
        break;
      }
      default:
        if (UNTRACEABLE_STATEMENTS.has(node.kind))
          throw new Untraceable(
            begin(node),
            UNTRACEABLE_STATEMENTS.get(node.kind),
          );
        // What is left are expressions.
        if (!node.type)
          throw new Untraceable(begin(node), UNTRACEABLE.statement);
        stepHere(begin(node), statementEnd(node));
    }
  }

  // A block's statements; a declaration's variables are in scope from the next one on (a label's
  // statement included: a case's).
  function block(node, scope, loop) {
    const inScope = [...scope];
    for (const child of node.inner ?? []) {
      statement(child, inScope, loop, true);
      let labelled = child;
      while (
        ["CaseStmt", "DefaultStmt", "AttributedStmt"].includes(labelled.kind)
      )
        labelled = labelled.inner.at(-1);
      if (labelled.kind === "DeclStmt") declare(inScope, labelled);
    }
  }

  const body = ast.inner.find((node) => node.kind === "CompoundStmt");
  block(body, [], null);

  edits.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  let copy = "";
  let at = 0;
  for (const [offset, , what] of edits) {
    copy += text.slice(at, offset) + what;
    at = offset;
  }
  copy += text.slice(at);
  const table = {
    steps,
    variables,
    loops,
    end: place(tokenEnd(body) - 1, tokenEnd(body)).begin.line,
  };
  return { copy, table };
}

// clang's dump of every declaration whose name holds "main": one JSON document after another.
// `file` (optional): the main of that file, not of an included one.
export function mainOf(dump, file) {
  const declarations = dump
    .split(/\n(?=\{\n)/)
    .filter((part) => part.trim())
    .map((part) => JSON.parse(part));
  const main = declarations.find(
    (node) =>
      node.kind === "FunctionDecl" &&
      node.name === "main" &&
      node.inner?.some((child) => child.kind === "CompoundStmt") &&
      (node.loc.file === undefined ||
        file === undefined ||
        node.loc.file === file),
  );
  if (!main) throw new Untraceable(0, UNTRACEABLE.noMain);
  return main;
}
