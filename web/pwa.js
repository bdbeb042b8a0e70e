// The page as an app a player keeps (linked in front of the generated script, after vantry-page.js): it
// registers the service worker (sw.js, which keeps the game's own files for a start with no network) once
// the first frame is drawn, so that its download never competes with the first start's, and tells the game
// when the browser goes offline or comes back (the login, the NFTs and every send need the network).
// A page that is not a secure context (http:// to another host) has no service worker: it simply loads
// from the network each time.
(function () {
  const network = (online) => { if (Module._vantry_network) Module._vantry_network(online ? 1 : 0); };
  window.vantry.ready.then(() => {
    if (!navigator.onLine) network(false);
    window.addEventListener('offline', () => network(false));
    window.addEventListener('online', () => network(true));
    if (!('serviceWorker' in navigator)) return;
    // updateViaCache none: the browser asks the server for sw.js itself on every check, never its cache.
    navigator.serviceWorker.register('sw.js', { scope: './', updateViaCache: 'none' }).catch((err) => {
      console.warn('The page cannot keep itself for offline starts: ' + err.message);
    });
  });
})();
