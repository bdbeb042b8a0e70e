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
    navigator.serviceWorker.register('sw.js', { scope: './', updateViaCache: 'none' }).then(watchForNewBuild, (err) => {
      console.warn('The page cannot keep itself for offline starts: ' + err.message);
    });
  });

  // A newer build installed beside the one running: the game tells the player once that a reload plays it.
  // Nothing reloads by itself (a run or a signature may be under way); the new build takes over on the next
  // start. A first install is not news: the page already runs that build.
  let told = false;
  const tell = () => {
    if (told || !Module._vantry_new_build) return;
    told = true;
    Module._vantry_new_build();
  };
  function watchForNewBuild(registration) {
    if (registration.waiting && registration.active) tell();
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      if (!worker || !registration.active) return;
      worker.addEventListener('statechange', () => { if (worker.state === 'installed') tell(); });
    });
    // Looked for at each start and whenever the player comes back to a page left open (phones keep tabs for
    // days); the browser alone looks only on navigations.
    const look = () => registration.update().catch(() => {});
    look();
    document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'visible') look(); });
  }
})();
