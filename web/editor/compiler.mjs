// The page's side of the compiler's thread (compiler-worker.mjs, editor/compiler.js in the site):
// the thread started once, the toolchain loaded once, and each build asked for in turn.

const MANIFEST = "editor/toolchain/toolchain.json";
const THREAD = "editor/compiler.js";
// The Cache Storage that keeps a toolchain, by its id (compiler-worker.mjs fills it).
export const CACHE_PREFIX = "esercizi-compiler-";

// What Modifica will fetch: {manifest, brotli, gzip, size} in bytes, from toolchain.json.
export async function toolchainSize(base) {
  const response = await fetch(new URL(MANIFEST, base), { cache: "no-cache" });
  if (!response.ok) throw new Error(`toolchain.json: ${response.status}`);
  const manifest = await response.json();
  const sum = (key) => manifest.files.reduce((total, f) => total + f[key], 0);
  return {
    manifest,
    brotli: sum("brotli"),
    gzip: sum("gzip"),
    size: sum("size"),
  };
}

// Whether the browser keeps this toolchain already (then nothing is fetched).
export async function toolchainKept(manifest) {
  try {
    return (
      (await globalThis.caches?.has(`${CACHE_PREFIX}${manifest.id}`)) === true
    );
  } catch {
    return false;
  }
}

export class Compiler {
  constructor(base) {
    this.thread = new Worker(new URL(THREAD, base), { type: "module" });
    this.pending = new Map();
    this.next = 1;
    this.loaded = null;
    this.onProgress = () => {};
    this.thread.addEventListener("message", ({ data }) => {
      if (data.type === "progress") this.onProgress(data);
      else if (data.type === "ready") this.settleLoad?.resolve();
      else if (data.type === "failed")
        this.settleLoad?.reject(new Error(data.message));
      else if (data.type === "built") {
        this.pending.get(data.id)?.(data);
        this.pending.delete(data.id);
      }
    });
    this.thread.addEventListener("error", (event) => {
      this.settleLoad?.reject(new Error(event.message || "editor/compiler.js"));
      for (const settle of this.pending.values())
        settle({ ok: false, stderr: "", failure: "thread" });
      this.pending.clear();
    });
  }

  // Resolves once the toolchain is ready; a failed load may be tried again.
  load(manifest) {
    if (!this.loaded) {
      this.loaded = new Promise((resolve, reject) => {
        this.settleLoad = { resolve, reject };
      });
      this.loaded.catch(() => (this.loaded = null));
      this.thread.postMessage({ type: "load", manifest });
    }
    return this.loaded;
  }

  // {ok, wasm, stderr, times} of the source's build.
  build(source) {
    const id = this.next++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.thread.postMessage({ type: "build", id, source });
    });
  }
}
