// The page's wallets (linked in front of the generated script, after vantry-page.js). Every wallet reaches
// the game through one shape, a road:
//   { name, icon, signs, connect(chain, silent), signTransaction(wire, chain),
//     signAndSendTransaction(wire, chain), disconnect() }
// icon (optional) is the wallet's image data URL; a road whose icon changes calls
// Module.vantryWallets.iconChanged(road), and its button shows the new one.
// connect resolves the account's 32-byte key (empty when `silent` and the wallet would have to ask),
// signTransaction the wire transaction the wallet returns, signAndSendTransaction the 64-byte signature of
// the transaction the wallet sent itself (for a road whose `signs` is false: it offers no signing alone).
// Refusals are rejected promises. Module.vantryWallets.add(road) lists a road and returns ended(reason),
// which the road calls when the wallet ends the session itself (account changed or removed, disconnect).
//
// Roads here: the Wallet Standard (its two window events, in either order: the page says it is ready once,
// wallet-standard:app-ready, and keeps listening for wallet-standard:register-wallet), and the injected
// provider of older wallets. Other scripts add theirs through add. The game asks through Module.vantryWallets.ask and gets bytes back through
// _vantry_wallet_reply; it checks every byte itself, so this side only carries them and refuses what is not
// even of the right kind.
(function () {
  const MAX_REPLY = 65536; // bytes; a Solana transaction is at most 1232
  // ?wallet-reply-seconds=N (1..600): how long the game waits for a wallet's answer (tests shorten it).
  const replySeconds = Number(new URLSearchParams(location.search).get('wallet-reply-seconds'));
  if (replySeconds >= 1 && replySeconds <= 600) Module.arguments.push('--set', 'wallet-reply-seconds=' + replySeconds);
  const roads = [];
  const sameBytes = (a, b) => a && b && a.length === b.length && a.every((x, i) => x === b[i]);
  const asBytes = (v) => (v instanceof Uint8Array && v.length <= MAX_REPLY ? v : null);

  // Tells the game that road `index` ended its session. Before the game runs there is no session to end.
  function ended(index, reason) {
    if (!Module._vantry_wallet_ended) return;
    Module.ccall('vantry_wallet_ended', null, ['number', 'string'], [index, String(reason).slice(0, 300)]);
  }
  function add(road) {
    const name = road && road.name;
    if (typeof name !== 'string' || name.length === 0 || name.length > 64 || roads.some((r) => r.name === name)) return null;
    const index = roads.push(road) - 1;
    return (reason) => ended(index, reason || 'the wallet ended the session');
  }

  // --- The Wallet Standard ---------------------------------------------------------------------------
  const feature = (w, name, method) => {
    const f = w && w.features && w.features[name];
    return f && typeof f[method] === 'function' ? f : null;
  };
  // Only wallets that can log in, and sign or sign-and-send, on some Solana chain get a button.
  function usable(w) {
    return w && typeof w.name === 'string' && feature(w, 'standard:connect', 'connect') &&
      (feature(w, 'solana:signTransaction', 'signTransaction') || feature(w, 'solana:signAndSendTransaction', 'signAndSendTransaction')) &&
      Array.isArray(w.chains) && w.chains.some((c) => String(c).startsWith('solana:'));
  }
  function standardRoad(w) {
    let account = null;
    let stopListening = null;
    let end = null;
    // The wallet says what changed; the session ends once its account is no longer among the wallet's.
    const onChange = (change) => {
      if (!account || !change || !('accounts' in change)) return;
      const still = Array.isArray(change.accounts) && change.accounts.some((a) => a && sameBytes(a.publicKey, account.publicKey));
      if (still) return;
      account = null;
      end(change.accounts && change.accounts.length ? 'the wallet switched to another account' : 'the wallet disconnected');
    };
    const road = {
      name: w.name,
      icon: w.icon,
      signs: Boolean(feature(w, 'solana:signTransaction', 'signTransaction')),
      async connect(chain, silent) {
        const out = await w.features['standard:connect'].connect(silent ? { silent: true } : undefined);
        const accounts = (out && Array.isArray(out.accounts) ? out.accounts : w.accounts) || [];
        account = accounts.find((a) => a && (!Array.isArray(a.chains) || a.chains.includes(chain))) || null;
        if (!account) return new Uint8Array(0);
        const events = feature(w, 'standard:events', 'on');
        if (events && !stopListening) {
          const off = events.on('change', onChange);
          stopListening = typeof off === 'function' ? off : () => {};
        }
        const key = asBytes(account.publicKey);
        if (!key) throw new Error('its account has no public key bytes');
        return key;
      },
      async signTransaction(wire, chain) {
        if (!account) throw new Error('no account is connected');
        const out = await w.features['solana:signTransaction'].signTransaction({ account, chain, transaction: wire });
        const signed = Array.isArray(out) && out.length === 1 && out[0] ? asBytes(out[0].signedTransaction) : null;
        if (!signed) throw new Error('its reply is not one signed transaction');
        return signed;
      },
      async signAndSendTransaction(wire, chain) {
        if (!account) throw new Error('no account is connected');
        const f = feature(w, 'solana:signAndSendTransaction', 'signAndSendTransaction');
        if (!f) throw new Error('it does not send transactions');
        const out = await f.signAndSendTransaction({ account, chain, transaction: wire, options: { preflightCommitment: 'confirmed' } });
        const signature = Array.isArray(out) && out.length === 1 && out[0] ? asBytes(out[0].signature) : null;
        if (!signature) throw new Error('its reply is not one signature');
        return signature;
      },
      async disconnect() {
        account = null;
        if (stopListening) { stopListening(); stopListening = null; }
        const f = feature(w, 'standard:disconnect', 'disconnect');
        if (f) await f.disconnect();
      },
    };
    end = add(road);
    return end !== null;
  }
  const seen = new Set();
  function register(...wallets) {
    for (const w of wallets) {
      if (seen.has(w) || !usable(w)) continue;
      if (standardRoad(w)) seen.add(w);
    }
    return () => {};
  }
  const api = Object.freeze({ register });
  window.addEventListener('wallet-standard:register-wallet', (e) => {
    try { e.detail(api); } catch (err) { console.warn('A wallet failed to register: ' + err.message); }
  });
  try {
    window.dispatchEvent(new CustomEvent('wallet-standard:app-ready', { detail: api }));
  } catch (err) { console.warn('A wallet failed to register: ' + err.message); }

  // --- Injected providers (older wallets): window.phantom.solana, else window.solana ----------------------
  // connect({ onlyIfTrusted }) → { publicKey }, signTransaction(tx), events accountChanged / disconnect.
  // signTransaction takes and returns the JS SDK's transaction object; the provider is handed a stand-in
  // carrying the game's wire bytes (what it calls on one: serialize, serializeMessage, the versioned
  // form's message.serialize), and what it returns is read back through its own serialize().
  const SERIALIZE = { requireAllSignatures: false, verifySignatures: false };
  function shortVec(bytes, at) {
    let value = 0, shift = 0, i = at;
    for (; i < bytes.length && shift < 21; shift += 7) { const b = bytes[i++]; value |= (b & 0x7f) << shift; if (!(b & 0x80)) return [value, i]; }
    throw new Error('not a wire transaction');
  }
  function standIn(wire) {
    const [count, start] = shortVec(wire, 0);
    const message = wire.slice(start + 64 * count);
    const signatures = [];
    for (let i = 0; i < count; i++) signatures.push(wire.slice(start + 64 * i, start + 64 * (i + 1)));
    const tx = { serialize: () => wire.slice(), serializeMessage: () => message.slice(), signatures };
    if (message[0] & 0x80) Object.assign(tx, { version: message[0] & 0x7f, message: { serialize: () => message.slice() } });
    return tx;
  }
  function keyBytes(key) {
    const bytes = key && typeof key.toBytes === 'function' ? key.toBytes() : null;
    return bytes instanceof Uint8Array ? new Uint8Array(bytes) : null;
  }
  function injectedName(p) {
    if (p.isPhantom) return 'Phantom';
    if (p.isSolflare) return 'Solflare';
    if (p.isBackpack) return 'Backpack';
    return 'Injected wallet';
  }
  const injected = new Set();
  function addInjected() {
    const p = (window.phantom && window.phantom.solana) || window.solana;
    if (!p || injected.has(p) || typeof p.connect !== 'function' || typeof p.signTransaction !== 'function') return;
    injected.add(p);
    let key = null;
    const end = add({
      name: injectedName(p),
      signs: true,
      async connect(chain, silent) {
        let out;
        try { out = await p.connect(silent ? { onlyIfTrusted: true } : undefined); } catch (err) {
          if (silent) return new Uint8Array(0); // not trusted yet: the list it is
          throw err;
        }
        key = keyBytes((out && out.publicKey) || p.publicKey);
        if (!key) throw new Error('its account has no public key bytes');
        return key;
      },
      async signTransaction(wire) {
        if (!key) throw new Error('no account is connected');
        const out = await p.signTransaction(standIn(wire));
        const signed = out && typeof out.serialize === 'function' ? out.serialize(SERIALIZE) : null;
        if (!(signed instanceof Uint8Array)) throw new Error('its reply is not a signed transaction');
        return new Uint8Array(signed);
      },
      async signAndSendTransaction() { throw new Error('it signs without sending'); },
      async disconnect() { key = null; if (typeof p.disconnect === 'function') await p.disconnect(); },
    });
    if (!end) return;
    const on = (event, listener) => { if (typeof p.on === 'function') p.on(event, listener); };
    on('accountChanged', (next) => {
      if (!key) return;
      const bytes = keyBytes(next);
      if (bytes && sameBytes(bytes, key)) return;
      key = null;
      end(bytes ? 'the wallet switched to another account' : 'the wallet disconnected');
    });
    on('disconnect', () => { if (key) { key = null; end('the wallet disconnected'); } });
  }
  // Providers are injected before the page's scripts run, some a little later: look now, on load, and
  // once more after it.
  addInjected();
  window.addEventListener('load', () => { addInjected(); setTimeout(addInjected, 1000); });

  // --- The game's side -------------------------------------------------------------------------------
  function reply(request, ok, bytes) {
    const size = bytes.length;
    const ptr = Module._malloc(Math.max(1, size));
    HEAPU8.set(bytes, ptr);
    Module._vantry_wallet_reply(request, ok ? 1 : 0, ptr, size);
    Module._free(ptr);
  }
  const fail = (request, text) => reply(request, false, new TextEncoder().encode(String(text).slice(0, 300)));

  async function run(road, op, data, chain) {
    let out;
    if (op === 'connect' || op === 'reconnect') out = await road.connect(chain, op === 'reconnect');
    else if (op === 'signTransaction') out = await road.signTransaction(data, chain);
    else if (op === 'signAndSendTransaction') out = await road.signAndSendTransaction(data, chain);
    else if (op === 'disconnect') { await road.disconnect(); out = new Uint8Array(0); }
    else throw new Error('unknown request ' + op);
    const bytes = asBytes(out);
    if (!bytes) throw new Error('its reply is not bytes');
    return bytes;
  }

  // An icon's image bytes: only a base64 image data URL of a format the game decodes, at most MAX_ICON
  // bytes; anything else is no icon.
  const MAX_ICON = 65536;
  function iconBytes(url) {
    const m = typeof url === 'string' && url.length <= MAX_ICON * 2 &&
      /^data:image\/(png|webp|gif|jpeg|svg\+xml);base64,([A-Za-z0-9+/]+={0,2})$/.exec(url);
    if (!m) return new Uint8Array(0);
    try {
      const bytes = Uint8Array.from(atob(m[2]), (c) => c.charCodeAt(0));
      return bytes.length <= MAX_ICON ? bytes : new Uint8Array(0);
    } catch (e) { return new Uint8Array(0); }
  }

  Module.vantryWallets = {
    add,
    iconChanged(road) {
      const index = roads.indexOf(road);
      if (index >= 0 && Module._vantry_wallet_icon_changed) Module._vantry_wallet_icon_changed(index);
    },
    iconAt: (i) => iconBytes(roads[i] && roads[i].icon),
    count: () => roads.length,
    nameAt: (i) => (roads[i] ? roads[i].name : ''),
    signsAt: (i) => Boolean(roads[i] && roads[i].signs),
    // A deep-link road is spoken by the game itself (deeplink.js): it is never asked through here.
    deepLinkAt: (i) => Boolean(roads[i] && roads[i].deepLink),
    ask(request, index, op, data, chain) {
      const road = roads[index];
      if (!road) { setTimeout(() => fail(request, 'no such wallet')); return; }
      run(road, op, data, chain).then(
        (bytes) => reply(request, true, bytes),
        (err) => fail(request, (err && err.message) || 'the wallet refused'));
    },
  };
})();
