// What the terminal says, in Italian, of an edited program that failed as it ran: the browser's
// WebAssembly traps (their English messages, as the program's thread passes them on) and the
// checks the page's compiler adds (runtime-checks.cpp: "riga N" with them).

const TRAPS = [
  [/divide by zero|remainder by zero/i, "una divisione per zero"],
  [/integer overflow/i, "un risultato fuori dall'intervallo del tipo intero"],
  [
    /memory access out of bounds|out of bounds/i,
    "un accesso fuori dalla memoria del programma (un indice fuori dall'array?)",
  ],
  [
    /call stack|stack overflow/i,
    "troppe chiamate annidate (una funzione che richiama se stessa senza fine?)",
  ],
  [
    /unrepresentable|float/i,
    "un numero con la virgola troppo grande per un intero",
  ],
  [
    /unreachable/i,
    "un'istruzione che non doveva essere raggiunta (per esempio una funzione senza return)",
  ],
];

export function failureText(message) {
  const text = String(message ?? "");
  const found = TRAPS.find(([pattern]) => pattern.test(text));
  return found
    ? `Il programma si è fermato per ${found[1]}.`
    : "Il programma si è fermato per un errore durante l'esecuzione.";
}
