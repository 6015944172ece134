// Writes the traced copy of one program's main and the table of its steps (step-table.mjs), for
// the page's step view ("Passo per passo"):
// node instrument.mjs CLANG MAIN.cpp OUT.cpp OUT.json [CLANG FLAGS...].
//
// clang parses the main (its JSON dump of the syntax tree of main); nothing here parses C++
// beyond telling comments and literals apart. The copy keeps every line where it was: calls are
// put into lines, never between them. They are
//   trace::step(k, v...);          before each statement (for a `for`, before it, for its first
//                                  part; trace::leave for a return, shown even in a counted loop),
//   (trace::test(k, v...) && ((cond) || trace::failed(k, v...)))
//                                  in each loop's test, which counts the passes (failed shows
//                                  the test at which a counted loop ends, its condition evaluated
//                                  once as in the source),
//   (trace::step(k, v...), (inc))   in each `for`'s last part,
// where v... are the variables in scope there, which the recorder reads when it shows the step.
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
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { basename, dirname } from "node:path";
import process from "node:process";
import { MOST_VALUES } from "./record.mjs";
import { writeTable } from "./step-table.mjs";

// The kinds of value the recorder reads, by the type as clang spells it without its typedefs.
const KINDS = new Map([
  ["int", "i32"],
  ["long long", "i64"],
  ["bool", "bool"],
  ["console::Total", "total"],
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

class Unsupported extends Error {}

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

export function instrument(sourceBytes, ast) {
  const text = sourceBytes.toString("latin1"); // one char a byte: offsets are clang's
  const edits = []; // [offset, order, text]
  const steps = [null]; // numbered from 1
  const variables = [];
  const loops = [];
  let order = 0;
  const insert = (offset, what) => edits.push([offset, order++, what]);

  const begin = (node) => node.range.begin.offset;
  const tokenEnd = (node) => node.range.end.offset + node.range.end.tokLen;
  // After the `;` that closes a statement whose own range stops before it.
  function pastSemicolon(offset) {
    const rest = text.slice(offset);
    const match = /^(?:\s|\/\/[^\n]*\n|\/\*[\s\S]*?\*\/)*;/.exec(rest);
    if (!match) throw new Unsupported(`no ';' after offset ${offset}`);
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
  // The recorder's call for step k, with the variables in scope there.
  const call = (what, k) =>
    `trace::${what}(${[k, ...steps[k].scope.map((i) => variables[i].name)].join(", ")})`;

  // The source text of a node, as written.
  const textOf = (node, end = tokenEnd(node)) => text.slice(begin(node), end);

  // A loop's test: the step goes inside the parentheses, before the condition, and after it for
  // a condition that fails; with the loop's untraced pass where it has one.
  function wrapTest(cond, scope, index, pass) {
    const k = addStep("test", begin(cond), tokenEnd(cond), scope, index);
    const before = pass
      ? `trace::test_copy(${[k, `[&]() -> bool { ${pass} }`, ...steps[k].scope.map((i) => variables[i].name)].join(", ")})`
      : call("test", k);
    insert(begin(cond), `(${before} && ((`);
    insert(tokenEnd(cond), `) || ${call("failed", k)}))`);
    loops[index].test = k;
    loops[index].copy = pass !== null;
  }

  // The loop's one pass as the lambda of its untraced copy runs it, or null where it has none.
  function passOf(cond, body, increment) {
    const parts = [cond, body, increment].filter((part) => part?.kind);
    if (!passRunsAlone(parts)) return null;
    const pieces = [
      oneLine(textOf(cond)),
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

  // A statement where a statement may stand; `inBlock` when it is one of a block's.
  function statement(node, scope, loop, inBlock) {
    if (!inBlock && node.kind !== "CompoundStmt") {
      insert(begin(node), "{ ");
      statement(node, scope, loop, true);
      insert(statementEnd(node), " }");
      return;
    }
    const stepHere = (from, to) => {
      const k = addStep("statement", from, to, scope, loop);
      insert(begin(node), `${call("step", k)}; `);
    };
    switch (node.kind) {
      case "CompoundStmt":
        block(node, scope, loop);
        break;
      case "DeclStmt": {
        stepHere(begin(node), statementEnd(node));
        for (const decl of node.inner) {
          if (decl.kind !== "VarDecl") throw new Unsupported(decl.kind);
          const kind = KINDS.get(
            (decl.type.desugaredQualType ?? decl.type.qualType).replace(
              /^const /,
              "",
            ),
          );
          if (!kind)
            throw new Unsupported(`a variable of type ${decl.type.qualType}`);
          variables.push({
            name: decl.name,
            type: decl.type.qualType,
            kind,
            line: place(begin(decl), begin(decl)).begin.line,
          });
        }
        break;
      }
      case "IfStmt": {
        if (node.hasInit || node.hasVar)
          throw new Unsupported("if with a declaration");
        const [cond, then, otherwise] = node.inner;
        stepHere(begin(cond), tokenEnd(cond));
        statement(then, scope, loop, false);
        if (otherwise) statement(otherwise, scope, loop, false);
        break;
      }
      case "WhileStmt": {
        if (node.inner.length !== 2)
          throw new Unsupported("while with a declaration");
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
          throw new Unsupported("for with a declared condition");
        if (init.kind) {
          if (init.kind === "DeclStmt")
            throw new Unsupported("for with a declaration");
          stepHere(begin(init), tokenEnd(init));
        }
        if (!cond.kind) throw new Unsupported("for without a test");
        const index = addLoop("for", node, loop, [cond, increment, body]);
        const first = steps.length;
        wrapTest(cond, scope, index, passOf(cond, body, increment));
        if (increment.kind) {
          const k = addStep(
            "increment",
            begin(increment),
            tokenEnd(increment),
            scope,
            index,
          );
          insert(begin(increment), `(${call("step", k)}, (`);
          insert(tokenEnd(increment), "))");
        }
        statement(body, scope, index, false);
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
        if (!node.type) throw new Unsupported(node.kind); // what is left are expressions
        stepHere(begin(node), statementEnd(node));
    }
  }

  function block(node, scope, loop) {
    const inScope = [...scope];
    for (const child of node.inner ?? []) {
      const before = variables.length;
      statement(child, inScope, loop, true);
      if (child.kind === "DeclStmt")
        for (let i = before; i < variables.length; i++) inScope.push(i);
    }
  }

  const body = ast.inner.find((node) => node.kind === "CompoundStmt");
  block(body, [], null);
  if (variables.length > MOST_VALUES)
    throw new Unsupported(`more than ${MOST_VALUES} variables`);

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
  return { copy: Buffer.from(copy, "latin1"), table };
}

// clang's dump of every declaration whose name holds "main": one JSON document after another.
export function mainOf(dump, file) {
  const declarations = dump.split(/\n(?=\{\n)/).map((part) => JSON.parse(part));
  const main = declarations.find(
    (node) =>
      node.kind === "FunctionDecl" &&
      node.name === "main" &&
      node.inner?.some((child) => child.kind === "CompoundStmt") &&
      (node.loc.file === undefined || node.loc.file === file),
  );
  if (!main) throw new Unsupported(`no main in ${file}`);
  return main;
}

// clang's JSON dump of the declarations of `source` whose name holds "main", with the build's
// flags: spawnSync's result, its stdout the dump (for mainOf).
export function dumpMain(clang, source, flags, options = {}) {
  return spawnSync(
    clang,
    [
      ...flags,
      "-Xclang",
      "-ast-dump=json",
      "-Xclang",
      "-ast-dump-filter=main",
      "-fsyntax-only",
      source,
    ],
    { encoding: "utf8", maxBuffer: 1 << 30, ...options },
  );
}

if (process.argv[1] && basename(process.argv[1]) === "instrument.mjs") {
  const [clang, source, copyFile, tableFile, ...flags] = process.argv.slice(2);
  const dump = dumpMain(clang, source, flags);
  if (dump.status !== 0) {
    process.stderr.write(dump.stderr);
    process.exit(1);
  }
  try {
    const { copy, table } = instrument(
      readFileSync(source),
      mainOf(dump.stdout, source),
    );
    table.program = basename(dirname(source));
    writeFileSync(copyFile, copy);
    writeFileSync(tableFile, writeTable(table));
  } catch (error) {
    if (!(error instanceof Unsupported)) throw error;
    process.stderr.write(
      `${source}: the step view cannot trace ${error.message}\n`,
    );
    process.exit(1);
  }
}
