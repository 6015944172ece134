// The choice of program, which is the page's address: index.html#NAME. The list is a list of
// links, so that browsing it starts nothing; following one changes the address, and Back and
// Forward move between the programs chosen.
const list = document.getElementById("programs");
const links = [...list.querySelectorAll("a")];
export const PROGRAMS = links.map((link) => link.hash.slice(1));

// The program the address names: {name}, {unknown: what it says}, or the first for none.
export function chosen() {
  let asked = location.hash.slice(1);
  try {
    asked = decodeURIComponent(asked);
  } catch {
    // Left as it was written.
  }
  if (asked === "") return { name: PROGRAMS[0] };
  const name = PROGRAMS.find(
    (program) => program === asked.trim().toLowerCase(),
  );
  return name ? { name } : { unknown: asked };
}

// The address says NAME without a new step in the history.
export function settleAddress(name) {
  if (location.hash !== `#${name}`) history.replaceState(null, "", `#${name}`);
}

export function markCurrent(name) {
  for (const link of links)
    if (link.hash === `#${name}`) link.setAttribute("aria-current", "true");
    else link.removeAttribute("aria-current");
}

// onChoice(): the address changed. onAgain(name): the program shown was chosen again.
export function watchChoice({ onChoice, onAgain }) {
  addEventListener("hashchange", onChoice);
  for (const link of links)
    link.addEventListener("click", (event) => {
      if (link.hash !== location.hash) return;
      event.preventDefault();
      onAgain(link.hash.slice(1));
    });
}

export function focusList() {
  links[0].focus({ preventScroll: true });
}
