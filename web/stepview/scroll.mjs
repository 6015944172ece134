// Scrolling inside one pane of the step view: an element brought into the pane's view by setting
// the pane's own scroll offsets, so that no ancestor moves, nor the page that holds the view in an
// iframe (which element.scrollIntoView would scroll too).

// The offset that brings [start, end] into [viewStart, viewEnd] by the least move: none if it is
// already in; its start first if it is longer than the view.
function nearest(start, end, viewStart, viewEnd) {
  if (start < viewStart) return start - viewStart;
  if (end > viewEnd) return Math.min(end - viewEnd, start - viewStart);
  return 0;
}

// Scrolls `pane` (an ancestor of `element` that scrolls) so that `element` is in the pane's
// visible box, to the nearest edge; nothing else is scrolled.
export function scrollIntoPane(element, pane) {
  const box = element.getBoundingClientRect();
  const outer = pane.getBoundingClientRect();
  // The visible box: inside the pane's borders, short of its scrollbars.
  const top = outer.top + pane.clientTop;
  const left = outer.left + pane.clientLeft;
  pane.scrollTop += nearest(box.top, box.bottom, top, top + pane.clientHeight);
  pane.scrollLeft += nearest(
    box.left,
    box.right,
    left,
    left + pane.clientWidth,
  );
}
