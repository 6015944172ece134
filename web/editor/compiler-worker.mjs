// The compiler's thread (editor/compiler.js in the site): it fetches the page's compiler once,
// keeping its files in the browser's Cache Storage so that a later visit fetches nothing, and
// builds each edited main (toolchain.mjs) while the page goes on taking keys. Messages:
//   page -> thread: load {manifest} (toolchain.json's), build {id, source}
//   thread -> page: progress {done, total} (bytes), ready, failed {message},
//                   built {id, ok, wasm, stderr, times}
import { buildProgram } from "./toolchain.mjs";
import { CACHE_PREFIX } from "./compiler.mjs";

const FOLDER = new URL("toolchain/", self.location.href);
const WARM_UP = `#include "console.h"
int main() { for (int i = 0; i < 3; i++) console::write(console::ask("")); }
`;
let tools = null;
// The browser's own fetch: the compiler's script is given fetcher()'s in its place.
const networkFetch = self.fetch.bind(self);

// The bytes of a response read, each chunk counted.
async function readCounted(response, counted) {
  const reader = response.body.getReader();
  const chunks = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return chunks;
    chunks.push(value);
    counted(value.length);
  }
}

// Each toolchain file, from the cache or else the network (then kept, its bytes counted for the
// progress the page shows). The cache's own response is given, with its address, by which the
// browser may keep a module's compiled code for the next visit; a .wasm file that the host did
// not send as WebAssembly is given again as one, to be compiled as it streams.
function fetcher(cache, counted) {
  return async (url) => {
    const address = String(url);
    let response = cache ? await cache.match(address) : undefined;
    if (!response) {
      response = await networkFetch(address);
      if (!response.ok)
        throw new Error(`${address.split("/").pop()}: ${response.status}`);
      if (!cache)
        return new Response(new Blob(await readCounted(response, counted)), {
          headers: { "Content-Type": typeOf(address, response) },
        });
      const kept = cache.put(address, response.clone());
      await readCounted(response, counted);
      await kept;
      response = await cache.match(address);
    }
    if (typeOf(address, response) === response.headers.get("Content-Type"))
      return response;
    return new Response(await response.blob(), {
      headers: { "Content-Type": typeOf(address, response) },
    });
  };
}

function typeOf(address, response) {
  const type = response.headers.get("Content-Type") ?? "";
  return address.endsWith(".wasm") && !type.startsWith("application/wasm")
    ? "application/wasm"
    : type;
}

// A module from the toolchain's folder, imported from its bytes (so that the cache serves it);
// its own address, which the compiler's script resolves its files against, written in.
async function importFrom(get, name) {
  const address = new URL(name, FOLDER).href;
  const text = (await (await get(address)).text()).replaceAll(
    "import.meta.url",
    JSON.stringify(address),
  );
  const url = URL.createObjectURL(
    new Blob([text], { type: "text/javascript" }),
  );
  try {
    return await import(/* webpackIgnore: true */ url);
  } finally {
    URL.revokeObjectURL(url);
  }
}

async function load(manifest) {
  const name = CACHE_PREFIX + manifest.id;
  const cache = self.caches ? await self.caches.open(name) : null;
  const total = manifest.files.reduce((sum, file) => sum + file.size, 0);
  let done = 0;
  let last = 0;
  const get = fetcher(cache, (bytes) => {
    done += bytes;
    if (done - last > total / 100 || done === total) {
      last = done;
      postMessage({ type: "progress", done, total });
    }
  });
  const flags = await (await get(new URL("flags.json", FOLDER))).json();
  // The compiler's script fetches its own files through fetch(), taken when it is evaluated.
  self.fetch = get;
  let compiler;
  try {
    compiler = await importFrom(get, "bundle.js");
  } finally {
    self.fetch = networkFetch;
  }
  const { default: binaryen } = await importFrom(get, "binaryen.js");
  // The compiler's files are fetched (by `get`, which it keeps) on its first run; this one
  // compiles nothing.
  await compiler.runClang(
    ["clang++", "--version"],
    {},
    {
      stdout: null,
      stderr: null,
      fetchProgress: () => {},
    },
  );
  // Older toolchains kept by an earlier site are dropped.
  if (self.caches)
    for (const key of await self.caches.keys())
      if (key.startsWith(CACHE_PREFIX) && key !== name)
        await self.caches.delete(key);
  tools = { runClang: compiler.runClang, binaryen, flags };
  // One build before the first that the learner asks for: the compiler's code is then compiled
  // by the browser's optimising tier, which a first build would otherwise wait for.
  await buildProgram(WARM_UP, tools);
}

let loading = null;
addEventListener("message", async ({ data }) => {
  if (data.type === "load") {
    loading ??= load(data.manifest);
    try {
      await loading;
      postMessage({ type: "ready" });
    } catch (error) {
      loading = null;
      postMessage({ type: "failed", message: String(error?.message) });
    }
  } else if (data.type === "build") {
    try {
      await loading;
      const result = await buildProgram(data.source, tools);
      postMessage(
        { type: "built", id: data.id, ...result },
        result.wasm ? [result.wasm.buffer] : [],
      );
    } catch (error) {
      postMessage({
        type: "built",
        id: data.id,
        ok: false,
        stderr: "",
        failure: String(error?.message),
      });
    }
  }
});
