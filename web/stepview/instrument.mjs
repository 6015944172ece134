// Writes the traced copy of one program's main and the table of its steps, for the page's step
// view ("Passo per passo"): node instrument.mjs CLANG MAIN.cpp OUT.cpp OUT.json [CLANG FLAGS...].
//
// clang parses the main (its JSON dump of the syntax tree of main); nothing here parses C++. The
// copy keeps every line where it was: calls are put into lines, never between them. They are
//   trace::step(k, v...);          before each statement (for a `for`, before it, for its first
//                                  part),
//   (trace::test(k, v...), (cond))  in each loop's test, which counts the passes,
//   (trace::step(k, v...), (inc))   in each `for`'s last part,
// where v... are the variables in scope there, which the recorder reads when it shows the step.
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

// The kinds of value the recorder reads, by the type as clang spells it without its typedefs.
const KINDS = new Map([
  ["int", "i32"],
  ["long long", "i64"],
  ["bool", "bool"],
  ["console::Total", "total"],
]);
// As many as the recorder has room for (trace.h).
const MOST_VARIABLES = 32;

class Unsupported extends Error {}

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

  // A loop's test: the step goes inside the parentheses, before the condition.
  function wrapTest(cond, scope, loop) {
    const k = addStep("test", begin(cond), tokenEnd(cond), scope, loop);
    insert(begin(cond), `(${call("test", k)}, (`);
    insert(tokenEnd(cond), "))");
    return k;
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
        const index = loops.length;
        loops.push({
          kind: "while",
          line: place(begin(node), begin(node)).begin.line,
        });
        const first = steps.length;
        loops[index].test = wrapTest(cond, scope, index);
        statement(body, scope, index, false);
        Object.assign(loops[index], { first, last: steps.length - 1 });
        break;
      }
      case "DoStmt": {
        const [body, cond] = node.inner;
        const index = loops.length;
        loops.push({
          kind: "do",
          line: place(begin(node), begin(node)).begin.line,
        });
        const first = steps.length;
        statement(body, scope, index, false);
        loops[index].test = wrapTest(cond, scope, index);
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
        const index = loops.length;
        loops.push({
          kind: "for",
          line: place(begin(node), begin(node)).begin.line,
        });
        const first = steps.length;
        if (!cond.kind) throw new Unsupported("for without a test");
        loops[index].test = wrapTest(cond, scope, index);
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
      case "ReturnStmt":
        stepHere(begin(node), statementEnd(node));
        break;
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
  if (variables.length > MOST_VARIABLES)
    throw new Unsupported(`more than ${MOST_VARIABLES} variables`);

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

if (process.argv[1] && basename(process.argv[1]) === "instrument.mjs") {
  const [clang, source, copyFile, tableFile, ...flags] = process.argv.slice(2);
  const dump = spawnSync(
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
    { encoding: "utf8", maxBuffer: 1 << 30 },
  );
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
    writeFileSync(tableFile, JSON.stringify(table) + "\n");
  } catch (error) {
    if (!(error instanceof Unsupported)) throw error;
    process.stderr.write(
      `${source}: the step view cannot trace ${error.message}\n`,
    );
    process.exit(1);
  }
}
