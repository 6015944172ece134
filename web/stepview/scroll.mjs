// Scrolling inside one pane of the step view: an element brought into the pane's view by setting
// the pane's own scroll offsets, so that no ancestor moves, nor the page that holds the view in an
// iframe (which element.scrollIntoView would scroll too).

// The offset that brings [start, end] into [viewStart, viewEnd] by the least move, keeping the
// margins before and after it in view too where the three fit: none if it is already in; its
// start first if it is longer than the view.
function nearest(start, end, viewStart, viewEnd, [before, after]) {
  if (end - start + before + after > viewEnd - viewStart) before = after = 0;
  if (start - before < viewStart) return start - before - viewStart;
  if (end + after > viewEnd)
    return Math.min(end + after - viewEnd, start - before - viewStart);
  return 0;
}

// The pane's scroll-padding (CSS), in pixels, as margins kept round the element: the lines of
// code around the lit one, say.
function margins(style, first, second) {
  return [first, second].map(
    (side) => parseFloat(style.getPropertyValue(`scroll-padding-${side}`)) || 0,
  );
}

// Scrolls `pane` (an ancestor of `element` that scrolls) so that `element` is in the pane's
// visible box, to the nearest edge, with the pane's scroll-padding round it where it fits;
// nothing else is scrolled.
export function scrollIntoPane(element, pane) {
  const box = element.getBoundingClientRect();
  const outer = pane.getBoundingClientRect();
  const style = getComputedStyle(pane);
  // Along one axis, from its start side to its end side: the visible box is inside the pane's
  // borders, short of its scrollbars.
  const along = (start, end, border, size) =>
    nearest(
      box[start],
      box[end],
      outer[start] + border,
      outer[start] + border + size,
      margins(style, start, end),
    );
  pane.scrollTop += along("top", "bottom", pane.clientTop, pane.clientHeight);
  pane.scrollLeft += along("left", "right", pane.clientLeft, pane.clientWidth);
}
