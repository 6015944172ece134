// Serves a folder on 127.0.0.1 as a host that compresses its files does (most do: GitHub Pages,
// Netlify, a school's web server): node bench/page/serve.mjs FOLDER. Prints "port N" once listening.
// bench/web measures the page through it beside python3 -m http.server, which does not.
import process from "node:process";
import { resolve } from "node:path";
import { startServer } from "../../web/tests/server.mjs";

const host = await startServer(resolve(process.argv[2] ?? "."), {
  compress: true,
});
console.log(`port ${new URL(host.url).port}`);
