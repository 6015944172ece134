// What the step view says to the learner, in Italian, in one place: the controls' labels, the
// status line, the position, the panes' headings and the trace table's words. The model and the
// views take their text from here and hold none of their own.

export const FORMS = { for: "PER", while: "MENTRE", do: "RIPETI" };

export const PACES = [
  ["Lento", 1000],
  ["Medio", 350],
  ["Veloce", 80],
];

// [control (the button's data-action), label, keys as aria-keyshortcuts writes them]
export const CONTROLS = [
  ["step", "Passo", "P ArrowRight"],
  ["back", "Indietro", "I ArrowLeft"],
  ["run", "Esegui", "E"],
  ["pause", "Pausa", "A"],
  ["toEnd", "Fino alla fine", "F"],
];

export const TEXT = {
  title: "Passo per passo",
  toolbar: "Comandi del passo per passo",
  pace: "Velocità di Esegui",
  predict: " Prevedi (V)",
  slider: "Passo da mostrare",
  goTo: "Vai al passo (G) ",
  textSize: "Dimensione del testo",
  smaller: "Testo più piccolo",
  larger: "Testo più grande",
  link: "Collegamento",
  linkTitle:
    "Copia un collegamento che apre questo programma a questo passo, con le risposte date",
  linkCopied: "Collegamento copiato: apre il programma a questo passo.",
  linkShown: "Collegamento (da copiare):",
  source: "Sorgente",
  sourceLabel: "Il sorgente, con il passo corrente evidenziato",
  headerTab: "console.h (H)",
  variables: "Variabili",
  traceTable: "Tabella di traccia",
  name: "Nome",
  type: "Tipo",
  value: "Valore",
  changed: " (cambiata)",
  notDeclared: "non ancora dichiarata",
  outOfBlock: "fuori dal suo blocco",
  pass: "Passaggio",
  test: "Test",
  pending: "…",
  held: { true: "vero", false: "falso" },
  check: "Controlla",
  checkHint: " (o Invio in una casella)",
  starting: "In avvio…",
  endedUnseen: "Il programma è terminato.",
  pastConsole: (n) => `La console com'era al passo ${n}`,
  help:
    "Tasti, fuori dalla console: P o → un passo; I o ← indietro; E esegue al ritmo scelto; " +
    "A pausa; F fino alla prossima domanda o alla fine; G vai al passo; V Prevedi; H console.h; " +
    "Inizio e Fine il primo e l'ultimo passo visto. Tab passa dalla console ai comandi.",
};

export const loopCaption = (loop) =>
  `Ciclo ${FORMS[loop.kind]} di riga ${loop.line} (${loop.kind})`;

export const guessLabel = (name, pass) =>
  `Previsione: ${name} al passaggio ${pass}`;

export const countedRow = (passes) =>
  passes === 1n
    ? "… 1 passaggio senza mostrarlo"
    : `… ${passes} passaggi senza mostrarli`;

export const againRow = "di nuovo nel ciclo";

// The row over a nested loop's passes: the pass of its enclosing loop in which they come.
export const outerPassRow = (outer, pass) =>
  `nel passaggio ${pass} del ciclo ${FORMS[outer.kind]} di riga ${outer.line}`;

// A table's rows left undrawn before or after those shown (Inizio, Fine or the slider bring them).
export const hiddenRows = (rows) =>
  rows === 1 ? "… 1 riga non mostrata" : `… ${rows} righe non mostrate`;

export const verdict = (right, guess) =>
  right ? ` ✓ (previsto ${guess})` : ` ✗ (previsto ${guess})`;

export const position = ({ number, line, total, atLatest, ended }) =>
  `passo ${number}, riga ${line}` +
  (atLatest ? "" : ` (di ${total} visti)`) +
  (ended && atLatest ? " — il programma è terminato" : "");

export const STATUS = {
  starting: (name) => `Avvio di ${name} passo per passo…`,
  stepping: (name) =>
    `${name}, passo per passo: P fa un passo, E va avanti da solo, F fino alla prossima domanda.`,
  looking: (number, total) =>
    `Passo ${number} di ${total} visti: P va avanti, Fine torna all'ultimo.`,
  running: (name, pace) =>
    `${name} va avanti da solo, ritmo ${pace.toLowerCase()}: A per la pausa.`,
  toEnd: (name) =>
    `${name} va avanti fino alla prossima domanda o alla fine: A per la pausa.`,
  counting: (line, passes, values) =>
    `Il ciclo di riga ${line}: ${passes} passaggi contati senza mostrarli` +
    (values ? `; ${values}` : "") +
    ". A per la pausa.",
  // What the page's status says while a loop is counted: its figures change too often to be read
  // out, and stand in the view's own line.
  countingSaid: (line) =>
    `Il ciclo di riga ${line}: i passaggi sono contati senza mostrarli. A per la pausa.`,
  stopping: (line) => `Il ciclo di riga ${line} si ferma al prossimo test…`,
  paused: (name, number) =>
    `${name} in pausa al passo ${number}: P per un passo, E per riprendere.`,
  line: "Il programma aspetta un valore: scriverlo nella console e premere Invio.",
  key: "Il programma aspetta un tasto: premerlo nella console.",
  row: (line) =>
    `Prevedi: il programma va fino al prossimo test del ciclo di riga ${line}.`,
  rowEnded: (line) =>
    `Il ciclo di riga ${line} è finito prima: la riga prevista non c'è stata.`,
  replaying: (number) => `Il collegamento porta al passo ${number}…`,
  ended: (name) =>
    `${name} è terminato: I e Inizio tornano sui passi visti, Ricomincia lo avvia di nuovo.`,
  noSuchStep: (wanted, total) =>
    total === 0
      ? `Il passo ${wanted} non c'è: nessun passo ancora visto.`
      : `Il passo ${wanted} non c'è: i passi visti vanno da 1 a ${total}.`,
};

export const announcement = ({ number, line, test, changed }) =>
  `Passo ${number}, riga ${line}` +
  (test ? ", il test del ciclo" : "") +
  (changed.length
    ? `: ${changed.map(([name, value]) => `${name} vale ${value}`).join(", ")}`
    : "");

// What the instrumenter cannot trace yet, said at the construct (instrument.mjs): the program
// still runs in the ordinary view.
export const UNTRACEABLE = {
  variableType: (type) =>
    `Passo per passo non sa ancora mostrare una variabile di tipo ${type}.`,
  tooManyValues: (most) =>
    `Passo per passo mostra al più ${most} valori alla volta: qui le variabili (gli elementi degli array contati uno per uno) sono di più.`,
  declaredCondition: (form) =>
    `Passo per passo non sa ancora seguire un ${form} che dichiara una variabile nella sua condizione.`,
  rangeFor:
    "Passo per passo non sa ancora seguire un for su un intervallo (for (x : ...)): si può scrivere con un indice.",
  jump: "Passo per passo non sa ancora seguire goto e le etichette.",
  macroStatement:
    "Passo per passo non sa ancora seguire le istruzioni scritte da una macro (#define) che non sono un'espressione.",
  statement: "Passo per passo non sa ancora seguire questa istruzione.",
  noMain: "Passo per passo non trova la funzione main.",
};
