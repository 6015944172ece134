// Clang's messages on an edited main.cpp, explained in Italian: explain() reads what clang (and
// wasm-ld after it) wrote on standard error and gives the editor one entry for each error, and for
// the few warnings that a learner of loops must see, at its place in the learner's source.
//
// Everything this module returns is plain text: the texts hold clang's words and the learner's
// names as they are, and whoever shows them sets them as text, never as markup.
//
// explain(clangOutput, source) -> [{ line, column, endColumn, severity, kind, italian, clang, notes }]
//   clangOutput: clang's standard error on main.cpp (or a path ending in /main.cpp), with carets
//     or -fno-caret-diagnostics, without colours, followed by wasm-ld's where it links; source:
//     the main.cpp compiled.
//   line, column: 1-based, in the source as the editor counts it (column in UTF-16 code units;
//     clang counts UTF-8 bytes); null where nothing names a place in main.cpp (a linker error
//     whose name the source does not show, an error of clang's driver).
//   endColumn: where the word or literal at line:column ends (exclusive), or undefined.
//   severity: "error" or "warning"; kind: an English name (KINDS below); italian: what the learner
//   reads; clang: clang's own lines for this diagnostic, its notes included, as clang wrote them;
//   notes: [{ file, line, column, message }], line and column converted where file is main.cpp.
// Errors come first, in source order, so that the first entry is the one to put forward; then
// the warnings kept (KEPT_WARNINGS: a loop or a function that does not do what it seems to), in
// source order. The order is by line, and on one line clang's; a block left open at the end of
// the file is shown where it opens and keeps clang's place in the order. The warnings come only
// as clang is asked for them: -Wall -Wextra.

// What each of the console library's calls does, as console.h declares them.
const CONSOLE_FUNCTIONS = {
  ask: 'console::ask("domanda") scrive la domanda e restituisce il numero intero letto',
  ask_fresh:
    'console::ask_fresh("domanda") fa come console::ask, ma prima scarta quanto è stato scritto in anticipo',
  write: "console::write(x) scrive x, un testo fra virgolette o un numero",
  pause: "console::pause() aspetta che si prema un tasto",
};
const CONSOLE_LIST =
  "console::ask, console::ask_fresh, console::write e console::pause";

const isConsoleFunction = (name) => Object.hasOwn(CONSOLE_FUNCTIONS, name);

// The kinds of entry, each with its Italian text: a function of what was read from the message.
export const ITALIAN = {
  "missing-semicolon": ({ line, after }) =>
    after === "do/while statement"
      ? `Manca il ';' dopo la condizione del ciclo RIPETI, alla riga ${line}: un do { ... } while (condizione) finisce con ';'.`
      : after === "'for' statement specifier"
        ? `Nel for della riga ${line} le tre parti vanno separate da ';': for (inizio; condizione; passo).`
        : `Manca il ';' alla fine dell'istruzione della riga ${line}: ogni istruzione finisce con un punto e virgola.`,
  "missing-parenthesis": ({ openLine }) =>
    openLine
      ? `Manca una ')': la '(' aperta alla riga ${openLine} non è chiusa.`
      : "Manca una ')' che chiuda la parentesi aperta prima.",
  "unfinished-do-loop": ({ doLine }) =>
    `Il ciclo RIPETI che comincia alla riga ${doLine} con do { non è chiuso: dopo il suo corpo manca '} while (condizione);'.`,
  "missing-brace": ({ openLine, atEnd }) =>
    atEnd
      ? `Manca una '}': la '{' della riga ${openLine} non è mai chiusa. Il compilatore se ne accorge solo alla fine del file, ma la '}' va messa dove finisce il blocco che hai aperto (un ciclo, un if o main).`
      : openLine
        ? `Manca una '}' che chiuda la '{' della riga ${openLine}.`
        : "Manca una '}' che chiuda un blocco aperto prima.",
  "undeclared-name": ({ name, suggestion, isType }) =>
    (isType
      ? `Il tipo '${name}' non esiste`
      : `Il nome '${name}' non è dichiarato`) +
    // clang's guess for std::cout is std::count: the console's calls are the ones meant.
    (/^std::(cout|cin|cerr|endl)$/.test(name)
      ? ": questi programmi scrivono con console::write e leggono con console::ask."
      : suggestion
        ? `: forse volevi scrivere '${suggestion}'?`
        : isType
          ? ": controlla come è scritto (i tipi di questi programmi sono ad esempio std::int64_t e bool)."
          : ": una variabile va dichiarata prima di usarla (ad esempio std::int64_t " +
            `${name} = 0;), e scritta ogni volta allo stesso modo.`),
  "unknown-function": ({ name, suggestion, inConsole }) =>
    (inConsole
      ? `La libreria console non ha la funzione '${name}'`
      : `La funzione '${name}' non è dichiarata`) +
    (suggestion ? `: forse volevi scrivere '${suggestion}'?` : ".") +
    (inConsole || suggestion?.startsWith("console::") || isConsoleFunction(name)
      ? ` Le funzioni della console si chiamano con console:: davanti: ${CONSOLE_LIST}.`
      : ""),
  "no-matching-call": ({ name }) =>
    (name
      ? `La funzione '${name}' non accetta`
      : "La funzione chiamata non accetta") +
    " questi argomenti" +
    (isConsoleFunction(name)
      ? `: ${CONSOLE_FUNCTIONS[name]}.`
      : ": controlla quanti sono e di che tipo."),
  "type-mismatch": ({ target, wanted, given, variable }) =>
    target === "operands"
      ? `Questa operazione non si può fare fra ${wanted} e ${given}.`
      : variable
        ? `La variabile '${variable}' è ${wanted}, ma qui le dai ${given}.`
        : `Qui serve ${wanted}, ma c'è ${given}.`,
  "missing-return": ({ name }) =>
    `La funzione ${name ? `'${name}' ` : ""}deve restituire un valore, ma può arrivare alla fine senza un 'return'.`,
  "assignment-as-condition": () =>
    "Nella condizione c'è '=', che assegna un valore alla variabile invece di confrontare: per confrontare due valori si scrive '=='.",
  "comparison-as-statement": () =>
    "Qui '==' confronta soltanto, e il risultato va perso: per dare un valore a una variabile si scrive '='.",
  "unused-result": () =>
    "Il risultato di questo calcolo non viene usato: per cambiare la variabile serve un'assegnazione (ad esempio counter = counter + 1, oppure counter++).",
  "empty-loop-body": ({ statement }) =>
    `Il ';' subito dopo la condizione ${statement} è il suo corpo, vuoto: le istruzioni dopo non ne fanno parte` +
    (statement === "dell'if" ? "." : ", e il ciclo può non finire mai."),
  "loop-condition-unchanged": ({ names }) =>
    (names.length === 1
      ? `La variabile '${names[0]}' della condizione non cambia mai nel corpo del ciclo`
      : `Le variabili ${names.map((name) => `'${name}'`).join(" e ")} della condizione non cambiano mai nel corpo del ciclo`) +
    ": se la condizione è vera la prima volta, il ciclo non finisce.",
  "misleading-indentation": ({ statement, line }) =>
    `Questa istruzione è rientrata come se facesse parte ${statement} della riga ${line}, ma non ne fa parte: senza { } il corpo è solo l'istruzione subito dopo.`,
  "extra-brace": ({ line, openLine }) =>
    openLine
      ? `La '}' della riga ${line} chiude la '{' della riga ${openLine} troppo presto, e quello che segue resta fuori dal blocco: forse è una '}' di troppo, o manca una '{' più in alto (dopo un while, un for o un if).`
      : "Questa '}' non chiude nessun blocco aperto: forse è di troppo, o manca una '{' più in alto.",
  uninitialized: ({ name }) =>
    `La variabile '${name}' è usata prima di avere un valore: dagliene uno dove la dichiari (ad esempio ${name} = 0).`,
  "undefined-function": ({ name, instead }) =>
    name === "main"
      ? "Il programma non ha la funzione main, da cui comincia" +
        (instead ? `: forse è '${instead}', scritta in un altro modo?` : ".")
      : `La funzione '${name}' è dichiarata e usata, ma non è definita: manca il suo corpo, fra { e }, con le istruzioni che esegue.`,
  "in-header": ({ header, line, called, message }) =>
    (called
      ? `Errore dentro ${header}, un file della libreria, nella funzione ${called} chiamata alla riga ${line}: controlla gli argomenti che le dai.`
      : `Errore dentro ${header}, un file della libreria incluso alla riga ${line}: spesso viene da qualcosa scritto male prima di quell'#include.`) +
    ` Il compilatore dice: ${message}`,
  general: ({ message }) => `Errore del compilatore: ${message}`,
};

// How a type in clang's words is named to the learner.
function describeType(type) {
  const plain = type.replace(/^const /, "");
  if (
    /^(const )?char ?(\[\d*\]|\*)$/.test(plain) ||
    /^std::(string|string_view)\b/.test(plain)
  )
    return "un testo fra virgolette";
  if (
    /^(std::)?u?int\d+_t$|^(unsigned |signed )?(int|long|long long|short)$/.test(
      plain,
    )
  )
    return `un numero intero ('${plain}')`;
  if (/^(double|float|long double)$/.test(plain))
    return `un numero con la virgola ('${plain}')`;
  if (plain === "bool") return "un valore vero o falso ('bool')";
  if (plain === "console::Total")
    return "una somma 'console::Total' (che cresce solo con +=)";
  return `'${plain}'`;
}

// clang writes a type as 'std::int32_t' (aka 'int'): the first name is the one the learner wrote.
const quoted = String.raw`'([^']+)'(?: \(aka '[^']+'\))?`;

// The statement a warning names, as the Italian texts say it.
const STATEMENTS = {
  while: "del while",
  for: "del for",
  "range-based for": "del for",
  if: "dell'if",
  else: "dell'else",
};

// The messages explained, in the order tried: each a pattern and what its match tells.
const RULES = [
  [
    /^expected ';' (?:after|at end of|in) (.*)$/,
    (m) => ["missing-semicolon", { after: m[1] }],
  ],
  [/^expected '\)'$/, () => ["missing-parenthesis", {}]],
  [/^expected '\}'$/, () => ["missing-brace", {}]],
  [/^expected 'while' in do\/while loop$/, () => ["unfinished-do-loop", {}]],
  [
    /^use of undeclared identifier '([^']+)'(?:; did you mean '([^']+)'\?)?$/,
    (m, call) => [
      call ? "unknown-function" : "undeclared-name",
      { name: m[1], suggestion: m[2] },
    ],
  ],
  [
    /^unknown type name '([^']+)'(?:; did you mean '([^']+)'\?)?$/,
    (m) => ["undeclared-name", { name: m[1], suggestion: m[2], isType: true }],
  ],
  [
    /^no type named '([^']+)' in namespace '([^']+)'(?:; did you mean '([^']+)'\?)?$/,
    (m) => [
      "undeclared-name",
      {
        name: `${m[2]}::${m[1]}`,
        suggestion: m[3] && (m[3].includes("::") ? m[3] : `${m[2]}::${m[3]}`),
        isType: true,
      },
    ],
  ],
  [
    /^no member named '([^']+)' in namespace '([^']+)'(?:; did you mean '([^']+)'\?)?$/,
    (m, call) =>
      call || m[2] === "console"
        ? [
            "unknown-function",
            { name: m[1], suggestion: m[3], inConsole: m[2] === "console" },
          ]
        : ["undeclared-name", { name: `${m[2]}::${m[1]}`, suggestion: m[3] }],
  ],
  [
    /^no matching function for call to '([^']+)'$/,
    (m) => ["no-matching-call", { name: m[1] }],
  ],
  [
    /^too (?:few|many) arguments to function call\b/,
    (m, call, notes) => [
      "no-matching-call",
      {
        name: notes
          .map((note) => /^'([^']+)' declared here$/.exec(note.message)?.[1])
          .find(Boolean),
      },
    ],
  ],
  [
    new RegExp(
      `^cannot initialize a variable of type ${quoted} with an? \\w+ of type ${quoted}$`,
    ),
    (m) => ["type-mismatch", { target: "variable", wanted: m[1], given: m[2] }],
  ],
  [
    new RegExp(
      `^cannot initialize (?:a|an) [\\w ]+ of type ${quoted} with an? \\w+ of type ${quoted}`,
    ),
    (m) => ["type-mismatch", { wanted: m[1], given: m[2] }],
  ],
  [
    new RegExp(`^assigning to ${quoted} from incompatible type ${quoted}`),
    (m) => ["type-mismatch", { wanted: m[1], given: m[2] }],
  ],
  [
    new RegExp(`^no viable conversion from ${quoted} to ${quoted}`),
    (m) => ["type-mismatch", { wanted: m[2], given: m[1] }],
  ],
  [
    new RegExp(
      `^invalid operands to binary expression \\(${quoted} and ${quoted}\\)$`,
    ),
    (m) => ["type-mismatch", { target: "operands", wanted: m[1], given: m[2] }],
  ],
  [/^non-void function does not return a value/, () => ["missing-return", {}]],
  [
    /^using the result of an assignment as a condition without parentheses$/,
    () => ["assignment-as-condition", {}],
  ],
  [
    /^equality comparison result unused$/,
    () => ["comparison-as-statement", {}],
  ],
  [/^expression result unused$/, () => ["unused-result", {}]],
  [
    /^(while loop|for loop|range-based for loop|if statement) has empty body$/,
    (m) => [
      "empty-loop-body",
      { statement: STATEMENTS[m[1].replace(/ (loop|statement)$/, "")] },
    ],
  ],
  [
    /^variables? (.*) used in loop condition not modified in loop body$/,
    (m) => [
      "loop-condition-unchanged",
      { names: [...m[1].matchAll(/'([^']+)'/g)].map((name) => name[1]) },
    ],
  ],
  [
    /^misleading indentation; statement is not part of the previous '([^']+)'$/,
    (m, call, notes) => [
      "misleading-indentation",
      {
        statement: STATEMENTS[m[1]] ?? `di '${m[1]}'`,
        line: notes.find((note) =>
          /^previous statement is here$/.test(note.message),
        )?.line,
      },
    ],
  ],
  [/^extraneous closing brace \('\}'\)$/, () => ["extra-brace", {}]],
  [
    /^variable '([^']+)' is (?:uninitialized|may be uninitialized) when used here$/,
    (m) => ["uninitialized", { name: m[1] }],
  ],
];
// The warnings that stay: each points at a loop or function that does not do what it seems to.
const KEPT_WARNINGS = new Set([
  "missing-return",
  "assignment-as-condition",
  "comparison-as-statement",
  "unused-result",
  "empty-loop-body",
  "loop-condition-unchanged",
  "misleading-indentation",
  "uninitialized",
]);

// clang's line "FILE:LINE:COLUMN: SEVERITY: MESSAGE", an include's "In file included from
// FILE:LINE:", the linker's "wasm-ld: error: ...", and the summaries that say nothing more.
const HEADER =
  /^(\S.*?):(\d+):(\d+): (fatal error|error|warning|note|remark): (.*)$/;
const INCLUDED = /^In file included from (.+):(\d+):$/;
const LINKER =
  /^(?:\S*\/)?(?:wasm-ld|ld\.lld|ld)(?:-\d+)?: (error|warning): (.*)$/;
const DRIVER = /^(?:\S*\/)?clang(?:\+\+)?(?:-\d+)?: (error|warning): (.*)$/;
const BARE = /^(fatal error|error|warning): (.*)$/;
const SUMMARY = /^\d+ (?:warnings?|errors?)(?: and \d+ errors?)? generated\.$/;

const isMain = (file) => file === "main.cpp" || file.endsWith("/main.cpp");

// One diagnostic's column, from clang's UTF-8 bytes to the code units of the source line; past the
// line's end (where a ';' is missing) each byte is one column.
export function editorColumn(lineText, byteColumn) {
  let bytes = 0;
  let units = 0;
  for (const character of lineText) {
    if (bytes >= byteColumn - 1) return units + 1;
    const code = character.codePointAt(0);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    units += character.length;
  }
  return units + 1 + Math.max(0, byteColumn - 1 - bytes);
}

// clang's output in blocks: one for each diagnostic that is not a note, with its notes, the
// lines clang shows of the source, and the includes that led to it.
function parse(clangOutput) {
  const blocks = [];
  let pending = { includes: [], lines: [] };
  let current = null;
  const open = (entry, text) => {
    current = {
      ...entry,
      includes: pending.includes,
      notes: [],
      lines: [...pending.lines, text],
    };
    pending = { includes: [], lines: [] };
    blocks.push(current);
  };
  for (const text of clangOutput.replace(/\r\n/g, "\n").split("\n")) {
    let match;
    if ((match = INCLUDED.exec(text))) {
      pending.includes.push({ file: match[1], line: Number(match[2]) });
      pending.lines.push(text);
    } else if ((match = HEADER.exec(text))) {
      const [, file, line, column, severity, said] = match;
      // The warning's flag, as in "[-Wparentheses]", is not part of what it says.
      const message = said.replace(/ \[-W[^\]]*\]$/, "");
      const entry = {
        file,
        line: Number(line),
        column: Number(column),
        message,
      };
      if (severity === "note" || severity === "remark") {
        // A note belongs to the diagnostic before it; the lines that led to it are its own.
        if (current) {
          current.notes.push(entry);
          current.lines.push(...pending.lines, text);
        }
        pending = { includes: [], lines: [] };
      } else
        open(
          { ...entry, severity: severity === "warning" ? "warning" : "error" },
          text,
        );
    } else if ((match = LINKER.exec(text))) {
      open(
        { file: "", message: match[2], severity: match[1], linker: true },
        text,
      );
    } else if ((match = DRIVER.exec(text)) || (match = BARE.exec(text))) {
      const [, severity, message] = match;
      const linker = blocks.findLast((block) => block.linker);
      // "linker command failed" repeats the linker's own error; the error limit says nothing.
      if (/^linker command failed/.test(message) && linker)
        linker.lines.push(text);
      else if (!/^too many errors emitted/.test(message))
        open(
          {
            file: "",
            message,
            severity: severity === "warning" ? "warning" : "error",
          },
          text,
        );
      current = null;
    } else if (current && text !== "" && !SUMMARY.test(text)) {
      // A line of the source or its carets, or a parseable fix-it: part of what came before.
      current.lines.push(text);
    }
  }
  return blocks;
}

// Where a diagnostic outside main.cpp comes from in main.cpp: the call that instantiated the
// template, else any note there, else the include.
function placeInMain(block) {
  const inMain = block.notes.filter((note) => isMain(note.file));
  const requested = inMain.filter((note) =>
    / requested here$/.test(note.message),
  );
  const note = requested.at(-1) ?? inMain[0];
  if (note) return { line: note.line, column: note.column, note };
  const include = block.includes.find((entry) => isMain(entry.file));
  return include ? { line: include.line, column: 1 } : null;
}

// The word, number or literal that starts at a column, as its end column.
function tokenEnd(lineText, column) {
  const rest = lineText.slice(column - 1);
  const token =
    /^(?:[A-Za-z_]\w*|\d[\w.']*|"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')/.exec(
      rest,
    );
  return token ? column + token[0].length : undefined;
}

// The first place in the source where a function's name is followed by '(': its declaration.
function findName(lines, name) {
  const pattern = new RegExp(`\\b${name.replace(/[^\w]/g, "\\$&")}\\s*\\(`);
  for (let index = 0; index < lines.length; index++) {
    const found = pattern.exec(lines[index]);
    if (found) return { line: index + 1, column: found.index + 1 };
  }
  return null;
}

// The name of the function whose body ends at a line: the nearest line above that opens one.
function functionAbove(lines, line) {
  for (let index = line - 1; index >= 0; index--) {
    const header = /^\s*(?:[\w:<>]+[\s*&]+)+(\w+)\s*\([^;]*$/.exec(
      lines[index],
    );
    if (header && !/^(if|for|while|switch|return)$/.test(header[1]))
      return header[1];
  }
  return undefined;
}

// Back from a place over blanks and line ends to just after the token before it, where a
// missing ')' belongs; clang puts it at the token after.
function afterPreviousToken(lines, line, column) {
  let index = line - 1;
  let text = lines[index].slice(0, column - 1);
  while (index > 0 && text.trim() === "") text = lines[--index];
  const trimmed = text.replace(/\s+$/, "");
  return { line: index + 1, column: trimmed.length + 1 };
}

function explainBlock(block, lines) {
  const lineText = (line) => lines[line - 1] ?? "";
  const convert = (entry) =>
    isMain(entry.file)
      ? {
          line: entry.line,
          column: editorColumn(lineText(entry.line), entry.column),
        }
      : { line: entry.line, column: entry.column };
  const notes = block.notes.map((note) => ({
    file: note.file,
    ...convert(note),
    message: note.message,
  }));
  const clang = block.lines.join("\n");
  const base = { severity: block.severity, clang, notes };

  if (block.linker) {
    const symbol = /undefined symbol: (.+)$/.exec(block.message)?.[1];
    if (symbol) {
      const name = symbol.replace(/\(.*$/, "").replace(/^.*::/, "");
      const shown =
        name === "__main_argc_argv" || name === "__original_main"
          ? "main"
          : name;
      // Without main, the function that stands where main would: "int mian()".
      const instead =
        shown === "main"
          ? lines
              .map((text, index) => ({
                found: /^\s*int\s+(\w+)\s*\(\s*(?:void)?\s*\)/.exec(text),
                index,
              }))
              .find(({ found }) => found)
          : undefined;
      const place = instead
        ? {
            line: instead.index + 1,
            column: lines[instead.index].indexOf(instead.found[1]) + 1,
          }
        : findName(lines, shown);
      const word = instead?.found[1] ?? shown;
      return {
        line: place?.line ?? null,
        column: place?.column ?? null,
        endColumn: place ? place.column + word.length : undefined,
        ...base,
        kind: "undefined-function",
        italian: ITALIAN["undefined-function"]({
          name: shown,
          instead: instead?.found[1],
        }),
      };
    }
  }
  if (!block.file) {
    return {
      line: null,
      column: null,
      endColumn: undefined,
      ...base,
      kind: "general",
      italian: ITALIAN.general({ message: block.message }),
    };
  }

  if (!isMain(block.file)) {
    const place = placeInMain(block);
    const header = block.file.replace(/^.*\//, "");
    // "in instantiation of function template specialization 'std::max<long long>' requested
    // here": the function without its template's arguments.
    const called = place?.note
      ? /'([^']+)'/.exec(place.note.message)?.[1].replace(/<.*>$/, "")
      : undefined;
    const at = place
      ? {
          line: place.line,
          column: editorColumn(lineText(place.line), place.column),
        }
      : { line: null, column: null };
    return {
      ...at,
      endColumn: place ? tokenEnd(lineText(at.line), at.column) : undefined,
      ...base,
      kind: "in-header",
      italian: ITALIAN["in-header"]({
        header,
        line: at.line,
        called,
        message: block.message,
      }),
    };
  }

  let { line, column } = convert(block);
  const text = lineText(line);
  const call = /^\s*\(/.test(
    text.slice((tokenEnd(text, column) ?? column) - 1),
  );
  const rule = RULES.find(([pattern]) => pattern.test(block.message));
  const [kind, facts] = rule
    ? rule[1](rule[0].exec(block.message), call, block.notes)
    : ["general", { message: block.message }];
  const opening = notes.find(
    (note) => /^to match this '[({]'$/.test(note.message) && isMain(note.file),
  );
  if (kind === "missing-semicolon") facts.line = line;
  if (kind === "missing-parenthesis") {
    facts.openLine = opening?.line;
    ({ line, column } = afterPreviousToken(lines, line, column));
  }
  // At the end of the file (nothing but blanks after clang's place) a block left open is put
  // where it opens; it keeps clang's place in the order, where the innermost comes first.
  const atEnd =
    lines.slice(line).every((rest) => rest.trim() === "") &&
    text.slice(column - 1).trim() === "";
  const order = { line, column };
  if (kind === "missing-brace") {
    facts.openLine = opening?.line;
    facts.atEnd = atEnd;
    if (atEnd && opening) ({ line, column } = opening);
  }
  if (kind === "unfinished-do-loop") {
    const opened = notes.find(
      (note) => note.message === "to match this 'do'" && isMain(note.file),
    );
    facts.doLine = opened?.line ?? line;
    if (atEnd && opened) ({ line, column } = opened);
  }
  if (kind === "type-mismatch") {
    if (facts.target === "variable")
      facts.variable = /^[A-Za-z_]\w*/.exec(text.slice(column - 1))?.[0];
    facts.wanted = describeType(facts.wanted);
    facts.given = describeType(facts.given);
  }
  if (kind === "missing-return") facts.name = functionAbove(lines, line);
  if (kind === "general") facts.message = block.message;
  const entry = {
    line,
    column,
    endColumn: tokenEnd(lineText(line), column),
    ...base,
    kind,
    italian: ITALIAN[kind](facts),
  };
  if (line !== order.line) orderLines.set(entry, order.line);
  return entry;
}

// The line an entry is sorted by, where it is not its own: a block left open, put where it opens.
const orderLines = new WeakMap();

// The source with its comments, strings and characters blanked out, line ends kept: what is left
// is code, whose braces count.
const NOT_CODE =
  /\/\/[^\n]*|\/\*[\s\S]*?(?:\*\/|$)|(?<!\w)R"([^(\s]*)\([\s\S]*?\)\1"|"(?:[^"\\\n]|\\.)*"?|(?<!\w)'(?:[^'\\\n]|\\.)*'?/g;
const codeOnly = (source) =>
  source.replace(NOT_CODE, (text) => text.replace(/[^\n]/g, " "));

// Each '}' that closes a block opened at the top level, with its '{'; the depth of blocks at the
// start of each line; and whether a '}' closes nothing.
function topLevelCloses(source) {
  let unmatched = false;
  const closes = [];
  const depthAtLine = [];
  const open = [];
  codeOnly(source)
    .split("\n")
    .forEach((text, index) => {
      depthAtLine.push(open.length);
      for (const brace of text.matchAll(/[{}]/g)) {
        const place = { line: index + 1, column: brace.index + 1 };
        if (brace[0] === "{") open.push(place);
        else {
          const opening = open.pop();
          if (!opening) unmatched = true;
          else if (open.length === 0)
            closes.push({ ...place, openLine: opening.line });
        }
      }
    });
  return { closes, depthAtLine, unmatched };
}

// A '}' too many, or a '{' left out, closes a block early: clang then finds statements outside any
// function, and says so where the first is (it may stop at its limit of errors before it names
// the '}' left over at the end). The brace that closed early is the last one at the top level
// before that first error; the entry for it is put there, or made from clang's first error.
function placeEarlyClose(entries, source) {
  const firstError = entries
    .filter(
      (entry) =>
        entry.severity === "error" &&
        entry.kind !== "extra-brace" &&
        entry.line,
    )
    .sort((a, b) => a.line - b.line || a.column - b.column)[0];
  if (!firstError) return;
  const { closes, depthAtLine, unmatched } = topLevelCloses(source);
  if (!unmatched || depthAtLine[firstError.line - 1] !== 0) return;
  const early = closes.filter((close) => close.line < firstError.line).at(-1);
  if (!early) return;
  const place = {
    line: early.line,
    column: early.column,
    endColumn: undefined,
    kind: "extra-brace",
    italian: ITALIAN["extra-brace"]({
      line: early.line,
      openLine: early.openLine,
    }),
  };
  const extra = entries.find((entry) => entry.kind === "extra-brace");
  if (extra) Object.assign(extra, place);
  else entries.push({ ...firstError, ...place, notes: [] });
}

export const KINDS = Object.keys(ITALIAN);

// clang's output on the source as the list the editor shows: errors, then the warnings that
// matter, each in source order.
export function explain(clangOutput, source) {
  const lines = source.replace(/\r\n/g, "\n").split("\n");
  const explained = parse(clangOutput)
    .map((block) => explainBlock(block, lines))
    .filter(
      (entry) => entry.severity === "error" || KEPT_WARNINGS.has(entry.kind),
    );
  // A header's errors reached from one place in main are one entry there, with all of clang's
  // words; so is the same error said twice at one place.
  const merged = [];
  for (const entry of explained) {
    const same = merged.find(
      (kept) =>
        kept.kind === entry.kind &&
        kept.line === entry.line &&
        kept.column === entry.column &&
        (kept.kind === "in-header" || kept.italian === entry.italian),
    );
    if (same) {
      same.clang += "\n" + entry.clang;
      same.notes.push(...entry.notes);
    } else merged.push(entry);
  }
  const order = (entry) => [
    entry.severity === "error" ? 0 : 1,
    orderLines.get(entry) ?? entry.line ?? Number.MAX_SAFE_INTEGER,
  ];
  placeEarlyClose(merged, source);
  // By line only, and the sort is stable: on one line clang's first error is the cause of those
  // after it, wherever they point (clang 21 on std::cout: "no member named 'cout'" at its name,
  // then "reference to overloaded function" at std).
  return merged.sort((a, b) => {
    const [first, second] = [order(a), order(b)];
    return first[0] - second[0] || first[1] - second[1];
  });
}
