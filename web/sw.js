// Kestrin's service worker: once the page has been opened, it starts with no network.
// Each build is kept in a cache of its own name (make web puts the hash of its files in place of
// the placeholder), so the byte that changes in a new build is in this file: the browser sees a new
// service worker, which fetches the new build's files and drops the old build's cache.
// The page itself (index.html) is asked of the network first, so a new build is what the next visit
// shows; the files it names carry the build's name and come from the cache (a repeat visit loads
// nothing but the page).
'use strict';
const BUILD = '@BUILD@';
const CACHE = `kestrin-${BUILD}`;
const FILES = ['./', `kestrin.js?v=${BUILD}`, `kestrin.wasm?v=${BUILD}`, `kestrin.data?v=${BUILD}`,
               'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'examples.html'];
// How long the page waits for the network before the kept copy of it is shown (a slow network is
// no network for a student opening the page).
const PAGE_TIMEOUT_MS = 3000;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((name) => name.startsWith('kestrin-') && name !== CACHE)
                                                       .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// A page (index.html, examples.html): the network's copy, kept for the next time without network
// under its address without the query (?example=, ?script= are the same page), or the kept one.
async function page(request) {
  const cache = await caches.open(CACHE);
  const address = new URL(request.url);
  address.search = '';
  address.hash = '';
  try {
    const answer = await Promise.race([
      fetch(request),
      new Promise((resolve, reject) => setTimeout(() => reject(new Error('slow network')), PAGE_TIMEOUT_MS)),
    ]);
    if (answer.ok) await cache.put(address.href, answer.clone());
    return answer;
  } catch (error) {
    const kept = (await cache.match(address.href)) || (await cache.match('./'));
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(request));
    return;
  }
  // The build's files, the manifest and the icons from the cache; anything else (a teacher's
  // script beside the page) from the network as before.
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request, {ignoreSearch: false}))
                        .then((kept) => kept || fetch(request)));
});
