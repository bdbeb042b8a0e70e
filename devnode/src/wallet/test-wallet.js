// A wallet for page tests, served by the dev node as /play/test-wallet.js. A test page injects it; it
// registers a Wallet Standard wallet ("Vantry Test Wallet") through the standard's window events and, on
// request, a legacy injected provider. Its accounts are keys the node made at start, funded and (the
// first) given the demo collection; their seeds come from /play/test-wallet.json on the node that served
// the page. It signs with the browser's WebCrypto Ed25519.
//
// The switches: window.__vantryTestWallet.set({ mode, account }) with mode 'approve' (default), 'reject'
// (every prompt refused), 'wrong-bytes' (a valid signature over other bytes), 'silent' (a prompt is never
// answered), and account 0 or 1 (change
// account: the standard's change event fires). disconnect() ends the connection from the wallet's side.
// requests lists what the page asked for, in order. Loaded as test-wallet.js?send-only it offers no signing
// alone, only solana:signAndSendTransaction, and sends to the node that served the page. As
// test-wallet.js?legacy (or with window.__vantryTestWalletOptions = { legacy: true } set before it runs, for
// a script run before the page's own) it is an older wallet instead: an injected provider at window.solana,
// with the events accountChanged and disconnect, and no Wallet Standard registration.
(function () {
  const script = document.currentScript ? new URL(document.currentScript.src) : new URL('/play/test-wallet.js', location.href);
  const here = new URL('.', script);
  const options = window.__vantryTestWalletOptions || {};
  const sendOnly = script.searchParams.has('send-only');
  const legacy = script.searchParams.has('legacy') || Boolean(options.legacy);
  // Whether the page may connect without a prompt survives reloads, as a wallet keeps its trusted sites.
  const TRUST = 'vantry-test-wallet-trusted';
  const stored = (() => { try { return window.localStorage; } catch (e) { return null; } })();
  const state = { mode: 'approve', account: 0, connected: false, requests: [], trusted: Boolean(stored && stored.getItem(TRUST) === '1') };
  const trust = () => { state.trusted = true; if (stored) stored.setItem(TRUST, '1'); };
  const listeners = new Set();
  let keys = null; // [{address, publicKey: Uint8Array, signer: CryptoKey}]

  const fromB64 = (t) => Uint8Array.from(atob(t), (c) => c.charCodeAt(0));
  async function loadKeys() {
    if (keys) return keys;
    const r = await fetch(new URL('test-wallet.json', here), { cache: 'no-store' });
    const info = await r.json();
    keys = [];
    for (const a of info.accounts) {
      // PKCS#8 of an Ed25519 seed: the fixed 16-byte header, then the 32 seed bytes.
      const pkcs8 = new Uint8Array([0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20, ...fromB64(a.seed)]);
      const signer = await crypto.subtle.importKey('pkcs8', pkcs8, { name: 'Ed25519' }, false, ['sign']);
      keys.push({ address: a.address, publicKey: fromB64(a.publicKey), signer });
    }
    return keys;
  }
  const CHAINS = ['solana:mainnet', 'solana:devnet', 'solana:testnet', 'solana:localnet'];
  function accountOf(k) {
    return Object.freeze({ address: k.address, publicKey: k.publicKey, chains: CHAINS, features: ['solana:signTransaction'] });
  }
  const refused = () => new Error('The player refused the request in the test wallet');
  // A prompt the player never answers.
  const unanswered = () => new Promise(() => {});

  // Reads a wire transaction's signature slots and message; signs the message into the slot of `key`.
  function shortVec(bytes, at) {
    let value = 0, shift = 0, i = at;
    for (;;) { const b = bytes[i++]; value |= (b & 0x7f) << shift; if (!(b & 0x80)) break; shift += 7; }
    return [value, i];
  }
  async function signWire(wire, key) {
    const [count, start] = shortVec(wire, 0);
    const message = wire.slice(start + 64 * count);
    const versioned = message[0] & 0x80;
    const header = versioned ? 1 : 0;
    const [keyCount, keysAt] = shortVec(message, header + 3);
    let slot = -1;
    for (let i = 0; i < Math.min(keyCount, count); i++) {
      const k = message.slice(keysAt + 32 * i, keysAt + 32 * (i + 1));
      if (k.every((b, j) => b === key.publicKey[j])) slot = i;
    }
    if (slot < 0) throw new Error('the transaction does not ask for this account');
    let signed = message;
    if (state.mode === 'wrong-bytes') { signed = message.slice(); signed[signed.length - 1] ^= 0xff; }
    const signature = new Uint8Array(await crypto.subtle.sign({ name: 'Ed25519' }, key.signer, signed));
    const out = wire.slice();
    out.set(signature, start + 64 * slot);
    return out;
  }

  const current = () => keys[state.account];
  const wallet = {
    version: '1.0.0',
    name: options.name || 'Vantry Test Wallet',
    icon: options.icon || 'data:image/svg+xml;base64,' + btoa('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"><circle cx="16" cy="16" r="14" fill="#7a5cff"/></svg>'),
    chains: CHAINS,
    get accounts() { return state.connected && keys ? [accountOf(current())] : []; },
    features: {
      'standard:connect': {
        version: '1.0.0',
        async connect(input) {
          state.requests.push(input && input.silent ? 'connect-silent' : 'connect');
          await loadKeys();
          if (input && input.silent && !state.connected && !state.trusted) return { accounts: [] };
          if (!(input && input.silent) && state.mode === 'reject') throw refused();
          if (!(input && input.silent) && state.mode === 'silent') return unanswered();
          state.connected = true;
          trust();
          return { accounts: [accountOf(current())] };
        },
      },
      'standard:disconnect': { version: '1.0.0', async disconnect() { state.requests.push('disconnect'); state.connected = false; } },
      'standard:events': {
        version: '1.0.0',
        on(event, listener) { if (event !== 'change') return () => {}; listeners.add(listener); return () => listeners.delete(listener); },
      },
      'solana:signTransaction': {
        version: '1.0.0',
        supportedTransactionVersions: ['legacy', 0],
        async signTransaction(...inputs) {
          state.requests.push('signTransaction');
          if (state.mode === 'reject') throw refused();
          if (state.mode === 'silent') return unanswered();
          const out = [];
          for (const input of inputs) out.push({ signedTransaction: await signWire(input.transaction, connectedKey(input)) });
          return out;
        },
      },
      'solana:signAndSendTransaction': {
        version: '1.0.0',
        supportedTransactionVersions: ['legacy', 0],
        // Signs, then sends to the node; 'wrong-bytes' reports a signature over other bytes and sends nothing.
        async signAndSendTransaction(...inputs) {
          state.requests.push('signAndSendTransaction');
          if (state.mode === 'reject') throw refused();
          if (state.mode === 'silent') return unanswered();
          const out = [];
          for (const input of inputs) {
            const signed = await signWire(input.transaction, connectedKey(input));
            const [count, start] = shortVec(signed, 0);
            const slot = signedSlot(signed, count, start);
            const signature = signed.slice(start + 64 * slot, start + 64 * (slot + 1));
            if (state.mode !== 'wrong-bytes') await send(signed);
            out.push({ signature });
          }
          return out;
        },
      },
    },
  };
  if (sendOnly) delete wallet.features['solana:signTransaction'];

  function connectedKey(input) {
    const key = keys.find((k) => k.address === input.account.address);
    if (!key || !state.connected) throw new Error('that account is not connected');
    return key;
  }
  // The slot signWire filled: the one whose signature is not all zeros.
  function signedSlot(wire, count, start) {
    for (let i = 0; i < count; i++) if (wire.slice(start + 64 * i, start + 64 * (i + 1)).some((b) => b !== 0)) return i;
    throw new Error('nothing was signed');
  }
  async function send(wire) {
    const node = await (await fetch(new URL('node.json', here), { cache: 'no-store' })).json();
    const body = { jsonrpc: '2.0', id: 1, method: 'sendTransaction', params: [btoa(String.fromCharCode(...wire)), { encoding: 'base64', preflightCommitment: 'confirmed' }] };
    const r = await fetch(`http://${location.hostname}:${node.rpcPort}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    const answer = await r.json();
    if (answer.error) throw new Error('the node refused the transaction: ' + answer.error.message);
  }

  // The older wallets' injected provider: the SDK's key objects, a transaction object in and out.
  const providerListeners = {};
  const keyObject = (k) => Object.freeze({ toBytes: () => k.publicKey.slice(), toString: () => k.address, toBase58: () => k.address });
  const provider = {
    publicKey: null,
    isConnected: false,
    async connect(input) {
      const silent = Boolean(input && input.onlyIfTrusted);
      state.requests.push(silent ? 'connect-silent' : 'connect');
      await loadKeys();
      if (silent && !state.trusted) throw new Error('User rejected the request.');
      if (!silent && state.mode === 'reject') throw refused();
      if (!silent && state.mode === 'silent') return unanswered();
      state.connected = true;
      trust();
      provider.publicKey = keyObject(current());
      provider.isConnected = true;
      return { publicKey: provider.publicKey };
    },
    async disconnect() { state.requests.push('disconnect'); state.connected = false; provider.publicKey = null; provider.isConnected = false; },
    async signTransaction(tx) {
      state.requests.push('signTransaction');
      if (state.mode === 'reject') throw refused();
      if (state.mode === 'silent') return unanswered();
      if (!state.connected) throw new Error('not connected');
      const signed = await signWire(new Uint8Array(tx.serialize({ requireAllSignatures: false, verifySignatures: false })), current());
      return { serialize: () => signed.slice(), signatures: [] };
    },
    on(event, listener) { (providerListeners[event] = providerListeners[event] || new Set()).add(listener); },
    removeListener(event, listener) { if (providerListeners[event]) providerListeners[event].delete(listener); },
  };
  const emitProvider = (event, value) => { for (const l of [...(providerListeners[event] || [])]) l(value); };

  const emit = (change) => { for (const l of [...listeners]) l(change); };
  window.__vantryTestWallet = {
    state,
    wallet,
    provider,
    set(options) {
      if (options.mode) state.mode = options.mode;
      if (options.account !== undefined && options.account !== state.account) {
        state.account = options.account;
        if (state.connected && legacy) { provider.publicKey = keyObject(current()); emitProvider('accountChanged', provider.publicKey); }
        else if (state.connected) emit({ accounts: wallet.accounts });
      }
    },
    disconnect() {
      state.connected = false;
      if (legacy) { provider.publicKey = null; provider.isConnected = false; emitProvider('disconnect'); }
      else emit({ accounts: [] });
    },
    keys: async () => (await loadKeys()).map((k) => k.address),
  };
  if (legacy) {
    window.solana = provider;
    return;
  }

  // The Wallet Standard's registration, in both orders: answer a page that is already listening, and a
  // page that says it is ready later.
  const callback = ({ register }) => register(wallet);
  try { window.dispatchEvent(new CustomEvent('wallet-standard:register-wallet', { detail: callback })); } catch (e) { console.warn(e); }
  window.addEventListener('wallet-standard:app-ready', (e) => callback(e.detail));
})();
