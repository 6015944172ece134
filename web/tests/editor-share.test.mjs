// Modifica's link and kept edits, under Node. (clang's messages at their places, in Italian:
// diagnostics.test.mjs.)
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  decodeSource,
  encodeSource,
  keepSource,
  shareLink,
  storedSource,
  withoutSource,
} from "../editor/share.mjs";

const SOURCE =
  '#include "console.h"\n// è, €, 𝄞 and <script>alert(1)</script>\nint main() { return 0; }\n';

test("a link holds the source whole, beside #NAME and ?passi", async () => {
  for (const steps of [false, true]) {
    const link = await shareLink(
      "http://scuola.example/esercizi/index.html?passi#fino_a_zero",
      "somma_serie",
      SOURCE,
      { steps },
    );
    const url = new URL(link);
    assert.equal(url.hash, "#somma_serie");
    assert.equal(url.pathname, "/esercizi/index.html");
    assert.equal(
      url.search.startsWith(steps ? "?passi&modifica=" : "?modifica="),
      true,
      link,
    );
    assert.match(url.searchParams.get("modifica"), /^[A-Za-z0-9_-]+$/);
    assert.equal(await decodeSource(url.searchParams.get("modifica")), SOURCE);
    assert.equal(
      withoutSource(link),
      `http://scuola.example/esercizi/index.html${steps ? "?passi" : ""}#somma_serie`,
    );
  }
});

test("a link's source that cannot be read gives none", async () => {
  const good = await encodeSource(SOURCE);
  for (const bad of [null, "", "not base64!", good.slice(0, -4), "AAAA"])
    assert.equal(await decodeSource(bad), null, String(bad));
  // What would decompress to far more than a source is refused.
  const bomb = await encodeSource("x".repeat(300_000));
  assert.equal(await decodeSource(bomb), null);
});

test("the address drops the source and keeps ?passi and #NAME", () => {
  assert.equal(
    withoutSource("http://h/index.html?passi&modifica=abc#somma_cicli"),
    "http://h/index.html?passi#somma_cicli",
  );
  assert.equal(
    withoutSource("http://h/index.html?modifica=abc#somma_cicli"),
    "http://h/index.html#somma_cicli",
  );
  assert.equal(withoutSource("http://h/#x"), "http://h/#x");
});

test("each program's edit is kept apart, and an edit removed is gone", () => {
  const items = new Map();
  const storage = {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => items.set(key, value),
    removeItem: (key) => items.delete(key),
  };
  keepSource(storage, "somma_serie", "a");
  keepSource(storage, "fino_a_zero", "b");
  assert.equal(storedSource(storage, "somma_serie"), "a");
  assert.equal(storedSource(storage, "fino_a_zero"), "b");
  keepSource(storage, "somma_serie", null);
  assert.equal(storedSource(storage, "somma_serie"), null);
  // A browser that keeps nothing, or refuses: nothing kept, nothing thrown.
  const refusing = {
    getItem() {
      throw new Error("denied");
    },
    setItem() {
      throw new Error("full");
    },
  };
  keepSource(refusing, "somma_serie", "a");
  assert.equal(storedSource(refusing, "somma_serie"), null);
  assert.equal(storedSource(null, "somma_serie"), null);
});
