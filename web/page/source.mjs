// The source pane: the chosen program's main.cpp, or why it cannot be shown.
const pane = document.querySelector("#source code");
const title = document.getElementById("source-name");
let shownFor = null; // the program whose source was asked for last

export async function showSource(name) {
  shownFor = name;
  title.textContent = `${name}/main.cpp`;
  pane.textContent = "Caricamento del sorgente…";
  let text;
  try {
    const response = await fetch(`programmi/${name}.cpp`);
    text = response.ok
      ? await response.text()
      : `Il sorgente di ${name} non è disponibile: il server ha risposto ${response.status}.`;
  } catch {
    text = `Il sorgente di ${name} non è arrivato: la rete non ha risposto.`;
  }
  // A slow answer for a program chosen before is not shown under another's name.
  if (shownFor === name) pane.textContent = text;
}
