// The edited source in a link and in the browser: a link's `modifica` parameter holds main.cpp
// compressed (deflate-raw) in base64url, beside the page's own #NAME and ?passi; localStorage
// keeps each program's edited source. What comes from a link is text, shown as text.

export const LINK_PARAMETER = "modifica";
const STORED_PREFIX = "esercizi-edit:";
// A link longer than this would be refused by some hosts and chat programs; what decompresses to
// more than a source could be is refused too.
const MAX_SOURCE_BYTES = 200_000;

async function through(stream, bytes) {
  const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
  return new Uint8Array(await out.arrayBuffer());
}

function base64url(bytes) {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary)
    .replace(/\+/g, "-")
    .replace(/\//g, "_")
    .replace(/=+$/, "");
}

function fromBase64url(text) {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

export async function encodeSource(source) {
  return base64url(
    await through(
      new CompressionStream("deflate-raw"),
      new TextEncoder().encode(source),
    ),
  );
}

// The source a link's parameter holds, or null when it holds none that can be read.
export async function decodeSource(parameter) {
  if (!parameter || !/^[A-Za-z0-9_-]+$/.test(parameter)) return null;
  try {
    const bytes = await through(
      new DecompressionStream("deflate-raw"),
      fromBase64url(parameter),
    );
    if (bytes.length > MAX_SOURCE_BYTES) return null;
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

// The link that opens `name` in Modifica with `source`, from the page's address `href`; with the
// step view open, ?passi too.
export async function shareLink(href, name, source, { steps = false } = {}) {
  const url = new URL(href);
  url.search = "";
  if (steps) url.searchParams.set("passi", "");
  url.searchParams.set(LINK_PARAMETER, await encodeSource(source));
  url.hash = `#${name}`;
  // ?passi, not ?passi=: as the page writes it.
  return url.href.replace("?passi=&", "?passi&");
}

// The address without the source, once it has been taken: ?passi stays.
export function withoutSource(href) {
  const url = new URL(href);
  if (!url.searchParams.has(LINK_PARAMETER)) return href;
  const steps = url.searchParams.has("passi");
  url.search = steps ? "?passi" : "";
  return url.href;
}

// Each program's edited source, kept across reloads; `storage` is localStorage, or null where
// the browser keeps nothing (then nothing is kept, and nothing fails).
export function storedSource(storage, name) {
  try {
    return storage?.getItem(STORED_PREFIX + name) ?? null;
  } catch {
    return null;
  }
}

export function keepSource(storage, name, source) {
  try {
    if (source === null) storage?.removeItem(STORED_PREFIX + name);
    else storage?.setItem(STORED_PREFIX + name, source);
  } catch {
    // A full or refused storage: the edit lives on in the page until it is closed.
  }
}
