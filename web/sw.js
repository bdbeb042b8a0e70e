'use strict';
// The page's service worker (sw.js beside vantry.html; its scope is the page's folder). It keeps the game's
// own files of one build in one cache and answers the page's requests for them from it, so that a second
// start draws the game with no network. Nothing else goes through it: the node's answers, wallet replies,
// NFT documents and images, node.json and anything a test injects take the network untouched.
//
// One build at a time: BUILD (stamped in by the build, web/stamp-sw.js) names every file with its SHA-256.
// A new build is a new sw.js; the browser installs it beside the running one, which fetches the whole new
// set and refuses it unless every file has its stamped digest (a file of yet another build fails the
// install; a later start tries again). It takes over once no page of the old build is open, dropping the old
// cache in the same step, so a page never gets the old .js with the new .wasm. No page is claimed while it
// runs: the first start keeps loading from the network what it began with.
const BUILD = null; // stamped: {version, files: {"vantry.html": "<base64 SHA-256>", ...}}

const PREFIX = 'vantry-';
const CACHE = PREFIX + BUILD.version;
const scope = new URL(self.registration.scope);

// The file name (relative to the scope) a request asks for when it is one of this build's, else null.
function gameFile(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || 'vantry.html';
  return Object.prototype.hasOwnProperty.call(BUILD.files, name) ? name : null;
}

async function digest(bytes) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  let text = '';
  for (const b of d) text += String.fromCharCode(b);
  return btoa(text);
}

async function fetchBuild() {
  const files = await Promise.all(Object.entries(BUILD.files).map(async ([name, hash]) => {
    // Revalidated, not refetched: what the page has just loaded comes from the browser's cache when the
    // server says it is current (the digest below checks it either way).
    const response = await fetch(new URL(name, scope), { cache: 'no-cache' });
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    const bytes = await response.arrayBuffer();
    if ((await digest(bytes)) !== hash) throw new Error(`${name} is not of build ${BUILD.version}`);
    // Kept decoded: only the type goes with it (instantiateStreaming needs application/wasm).
    const headers = { 'Content-Type': response.headers.get('Content-Type') || 'application/octet-stream' };
    return [new URL(name, scope).href, new Response(bytes, { headers })];
  }));
  const cache = await caches.open(CACHE);
  await Promise.all(files.map(([url, response]) => cache.put(url, response)));
}

self.addEventListener('install', (event) => {
  event.waitUntil(fetchBuild().catch(async (err) => {
    await caches.delete(CACHE);
    throw err;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
  })());
});

self.addEventListener('fetch', (event) => {
  const name = gameFile(event.request);
  if (!name) return;
  event.respondWith((async () => {
    const hit = await (await caches.open(CACHE)).match(new URL(name, scope).href);
    return hit || fetch(event.request);
  })());
});
