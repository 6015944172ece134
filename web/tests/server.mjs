// A static server for the browser tests that can misbehave: each request is looked up in
// `faults` (by path), which may give it another status, another Content-Type, or a delay.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, resolve, sep } from "node:path";
import { gzipSync } from "node:zlib";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".wasm": "application/wasm",
  ".cpp": "text/plain; charset=utf-8",
};

async function precompressed(file, accepted) {
  for (const [encoding, suffix] of [
    ["br", ".br"],
    ["gzip", ".gz"],
  ])
    if (new RegExp(`\\b${encoding}\\b`).test(accepted))
      try {
        return { encoding, body: await readFile(file + suffix) };
      } catch {
        // Not beside it: the next, or compressed now.
      }
  return null;
}

// Resolves to {url, faults, close()} once listening on a free port of 127.0.0.1.
// faults: a Map from a path ("/page.js") to {status, type, delay, body}. With compress, files go
// gzipped to a browser that takes it, as most hosts send them.
export async function startServer(root, { compress = false } = {}) {
  const folder = resolve(root); // a folder given as build/web/../build/web/site is served all the same
  const faults = new Map();
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const fault = faults.get(path) ?? {};
    if (fault.delay) await new Promise((r) => setTimeout(r, fault.delay));
    let body = fault.body;
    let status = fault.status;
    if (body === undefined && !status) {
      try {
        const file = join(folder, path === "/" ? "index.html" : path);
        if (!file.startsWith(folder + sep)) throw new Error("outside");
        body = await readFile(file);
      } catch {
        status = 404;
      }
    }
    status ??= 200;
    const headers = {};
    const accepted = request.headers["accept-encoding"] ?? "";
    // A file compressed beside itself (FILE.br, FILE.gz: Modifica's compiler) is sent as it is.
    const beside =
      compress && status === 200 && fault.body === undefined
        ? await precompressed(join(folder, path), accepted)
        : null;
    if (beside) {
      body = beside.body;
      headers["Content-Encoding"] = beside.encoding;
    } else if (compress && /gzip/.test(accepted)) {
      body = gzipSync(body ?? "");
      headers["Content-Encoding"] = "gzip";
    }
    response.writeHead(status, {
      ...headers,
      "Content-Type":
        fault.type ??
        (status === 200
          ? (TYPES[extname(path || "/index.html")] ?? TYPES[".html"])
          : "text/html"),
      "Cache-Control": "no-store",
    });
    response.end(body ?? `<h1>${status}</h1>`);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    faults,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
