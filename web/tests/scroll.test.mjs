// The step view's scrolling inside a pane (stepview/scroll.mjs) under Node: an element and its
// pane as boxes, the pane's offset changed by the least that brings the element in, its
// scroll-padding kept round it where both fit, on each axis alike.
//
// node --test web/tests/scroll.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { scrollIntoPane } from "../stepview/scroll.mjs";

// The pane's border box starts at 100 (top and left), with a border of 2: its visible box is
// 102 to 302 on each axis. scroll-padding: 20 before, 30 after, unless `padding` says otherwise.
function scrolled(axis, [start, end], padding = ["20px", "30px"]) {
  const sides = axis === "y" ? ["top", "bottom"] : ["left", "right"];
  // The other axis's box lies well inside the pane, which has nothing to do there.
  const across = [150, 160];
  const [top, bottom] = axis === "y" ? [start, end] : across;
  const [left, right] = axis === "y" ? across : [start, end];
  const element = {
    getBoundingClientRect: () => ({ top, bottom, left, right }),
  };
  const style = Object.fromEntries(
    sides.map((side, i) => [`scroll-padding-${side}`, padding[i]]),
  );
  const pane = {
    getBoundingClientRect: () => ({ top: 100, left: 100 }),
    clientTop: 2,
    clientLeft: 2,
    clientHeight: 200,
    clientWidth: 200,
    scrollTop: 1000,
    scrollLeft: 1000,
    style: { getPropertyValue: (name) => style[name] ?? "" },
  };
  globalThis.getComputedStyle = (of) => of.style;
  scrollIntoPane(element, pane);
  const [moved, still] =
    axis === "y"
      ? [pane.scrollTop, pane.scrollLeft]
      : [pane.scrollLeft, pane.scrollTop];
  assert.equal(still, 1000, `${axis}: the other axis kept`);
  return moved - 1000;
}

test("a pane scrolls by the least that brings the element and its margins in", () => {
  const cases = [
    // [element's start and end, the move wanted, what it is]
    [[150, 170], 0, "inside with its margins"],
    [[122, 272], 0, "its margins just in"],
    [[90, 110], -32, "above: its start 20 below the view's"],
    [[290, 310], 38, "below: its end 30 above the view's"],
    [[250, 400], 128, "it and its margins exactly the view's size"],
    [[200, 380], 78, "it fits, with its margins not: its end at the view's"],
    [
      [40, 220],
      -62,
      "above, it fits, its margins not: its start at the view's",
    ],
    [[120, 370], 18, "longer than the view: its start at the view's"],
    [[-400, -150], -502, "far above, longer than the view"],
  ];
  for (const [range, wanted, what] of cases)
    for (const axis of ["y", "x"])
      assert.equal(scrolled(axis, range), wanted, `${axis}, ${what}`);
});

test("without scroll-padding, no margins are kept", () => {
  for (const axis of ["y", "x"])
    for (const padding of [
      ["", ""],
      ["auto", "auto"],
    ]) {
      assert.equal(scrolled(axis, [90, 110], padding), -12, axis);
      assert.equal(scrolled(axis, [290, 310], padding), 8, axis);
      assert.equal(scrolled(axis, [102, 302], padding), 0, axis);
    }
});
