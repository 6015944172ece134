// Scrolling inside one pane: an element brought into view by scrolling its pane alone, never an
// ancestor of the pane nor, in an iframe, the page that holds it (which scrollIntoView would).

// Scrolls `pane` by the least that puts `element` (inside it) in view, nearest edge first; an
// element larger than the pane shows its start.
export function scrollIntoPane(element, pane) {
  const box = element.getBoundingClientRect();
  const view = pane.getBoundingClientRect();
  const top = box.top - view.top - pane.clientTop;
  const left = box.left - view.left - pane.clientLeft;
  if (top < 0 || box.height > pane.clientHeight) pane.scrollTop += top;
  else if (top + box.height > pane.clientHeight)
    pane.scrollTop += top + box.height - pane.clientHeight;
  if (left < 0 || box.width > pane.clientWidth) pane.scrollLeft += left;
  else if (left + box.width > pane.clientWidth)
    pane.scrollLeft += left + box.width - pane.clientWidth;
}
