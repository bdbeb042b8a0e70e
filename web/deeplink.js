// The universal-link deep-link wallet in the page (linked in front of the generated script, after
// wallets.js). The game's own PhantomWallet speaks the protocol and checks every answer; this side only
// carries things across the page loads it takes: the page navigates to the wallet's link, and the wallet
// app answers by loading the page again with its answer in the query, after the field vantry-deeplink=<path>
// that ends our redirect link (the page's own address, its own query kept in front).
//
// What the wallet must find again on that load (its session and the request waiting, key material
// included) is kept in IndexedDB, sealed with AES-GCM under a key of the page's own that is made
// non-extractable by WebCrypto: it can be used here but never read out, and the state is never stored
// or logged in the clear. The answer is taken out of the address bar (history.replaceState) as soon as it
// is read, so a reload does not hand it over twice.
//
// The road is offered on iOS (no Mobile Wallet Adapter there), in any browser when no other wallet has
// turned up shortly after load, and whenever this load brings an answer or a kept session.
// ?deeplink=1 / ?deeplink=0 force it on or off.
// Beside the state, the page notes where the game was when it left, so that it can come back there: the
// run whose score was on the game-over screen (a plain number), or the screen the signature was asked from
// ('wallet', or 'farm' for the staking panel) — nothing secret either way.
// Module.vantryDeepLink: prefix (the redirect link without the path), appUrl, takeKept(), takeReply(),
// takeRun(), takePlace(), keep(state), open(url, run, place) — the game's side (src/app/PageDeepLink.cpp).
(function () {
  const MARK = 'vantry-deeplink';
  const NAME = 'Phantom app';
  const DB = 'vantry-deeplink';
  const STORE = 'kept';
  const search = location.search;
  const at = search.search(new RegExp('[?&]' + MARK + '='));
  const ownQuery = at < 0 ? search : search.slice(0, at);
  const base = location.origin + location.pathname;
  const prefix = base + (ownQuery ? ownQuery + '&' : '?') + MARK + '=';
  let reply = at < 0 ? '' : prefix + search.slice(at + 1 + MARK.length + 1);
  if (at >= 0) history.replaceState(history.state, '', base + ownQuery + location.hash);

  // ---- the kept state: IndexedDB, sealed under a non-extractable key ------------------------------------
  function request(r) {
    return new Promise((resolve, reject) => { r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
  }
  let db = null;
  function database() {
    if (!db) {
      const opening = indexedDB.open(DB, 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore(STORE);
      db = request(opening);
    }
    return db;
  }
  async function get(name) {
    const d = await database();
    return request(d.transaction(STORE).objectStore(STORE).get(name));
  }
  async function put(name, value) {
    const d = await database();
    const t = d.transaction(STORE, 'readwrite');
    if (value === undefined) t.objectStore(STORE).delete(name); else t.objectStore(STORE).put(value, name);
    await new Promise((resolve, reject) => { t.oncomplete = resolve; t.onerror = () => reject(t.error); t.onabort = () => reject(t.error); });
  }
  async function sealingKey() {
    let key = await get('key');
    if (!key) {
      key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
      await put('key', key);
    }
    return key;
  }
  async function write(state) {
    if (!state) return put('state', undefined);
    const iv = crypto.getRandomValues(new Uint8Array(12));
    const data = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, await sealingKey(), new TextEncoder().encode(state));
    return put('state', { iv, data });
  }
  async function read() {
    const sealed = await get('state');
    if (!sealed) return '';
    const key = await get('key');
    if (!key) return '';
    const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: sealed.iv }, key, sealed.data);
    return new TextDecoder().decode(plain);
  }
  // Read at once, while the game's files load; the game starts once it is known.
  let kept = '';
  let run = -1;
  let place = '';
  const canKeep = Boolean(typeof indexedDB !== 'undefined' && window.crypto && crypto.subtle);
  const readRun = async () => {
    const score = await get('run');
    if (score === undefined) return -1;
    await put('run', undefined); // once: a later load is not brought back to it
    return Number.isSafeInteger(score) && score >= 0 ? score : -1;
  };
  const PLACE = /^(wallet|farm)$/;
  const readPlace = async () => {
    const where = await get('place');
    if (where === undefined) return '';
    await put('place', undefined); // once, like the run
    return typeof where === 'string' && PLACE.test(where) ? where : '';
  };
  const loading = (canKeep ? Promise.all([read(), readRun(), readPlace()]) : Promise.resolve(['', -1, ''])).then(([text, score, where]) => { kept = text; run = score; place = where; }, (err) => {
    console.warn('The deep-link wallet\'s kept state cannot be read: ' + ((err && err.name) || 'unknown error'));
  });
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    addRunDependency('vantry-deeplink');
    loading.then(() => { offer(Boolean(kept || reply)); removeRunDependency('vantry-deeplink'); });
  });

  // Writes and the navigation that follows them go in order: the state is stored before the page leaves.
  let queue = Promise.resolve();
  const later = (job) => { queue = queue.then(job).catch((err) => console.warn('The deep-link wallet\'s state could not be kept: ' + ((err && err.name) || 'unknown error'))); };

  // ---- the road ----------------------------------------------------------------------------------------
  const forced = new URLSearchParams(ownQuery).get('deeplink');
  const ios = /iPhone|iPad|iPod/.test(navigator.userAgent) || (navigator.platform === 'MacIntel' && navigator.maxTouchPoints > 1);
  let offered = false;
  const refused = async () => { throw new Error('the game speaks to this wallet itself'); };
  function add() {
    // Without storage for the state (a private window) no answer could be taken on the next load.
    if (offered || forced === '0' || !canKeep || !Module.vantryWallets) return;
    offered = true;
    Module.vantryWallets.add({ name: NAME, deepLink: true, signs: true, connect: refused, signTransaction: refused, signAndSendTransaction: refused, disconnect: async () => {} });
  }
  function offer(now) {
    if (now || ios || forced === '1') return add();
    // Wallets register and inject themselves around load (wallets.js looks once more a second after it).
    const whenAlone = () => setTimeout(() => { if (Module.vantryWallets && Module.vantryWallets.count() === 0) add(); }, 1500);
    if (document.readyState === 'complete') whenAlone(); else window.addEventListener('load', whenAlone);
  }

  Module.vantryDeepLink = {
    prefix,
    appUrl: base,
    takeKept() { const text = kept; kept = ''; return text; },
    takeReply() { const text = reply; reply = ''; return text; },
    takeRun() { const score = run; run = -1; return score; },
    takePlace() { const where = place; place = ''; return where; },
    keep(state) { if (canKeep) later(() => write(state)); },
    // A wallet link loads in this page once what must survive is stored (with `run`, the score on the
    // game-over screen, or -1, and `where`, the screen it leaves from, or ''); a page meant for the wallet's
    // own browser (ul/browse) opens beside it.
    open(url, score, where) {
      if (!/^https:\/\/phantom\.app\/ul\//.test(url)) return;
      if (url.startsWith('https://phantom.app/ul/browse/')) { window.open(url, '_blank', 'noopener'); return; }
      later(async () => {
        if (canKeep) await put('run', score >= 0 ? score : undefined);
        if (canKeep) await put('place', typeof where === 'string' && PLACE.test(where) ? where : undefined);
        location.assign(url);
      });
    },
  };
})();
