// The page's wallets (linked in front of the generated script, after vantry-page.js). Wallets announce
// themselves through the Wallet Standard's two window events, in either order: the page says it is ready
// once (wallet-standard:app-ready) and keeps listening for wallets that load later
// (wallet-standard:register-wallet). The game asks through Module.vantryWallets.ask and gets bytes back
// through _vantry_wallet_reply; it checks every byte itself, so this side only carries them and refuses
// what is not even of the right kind.
(function () {
  const MAX_REPLY = 65536; // bytes; a Solana transaction is at most 1232
  const found = []; // {name, wallet, account}

  // Only wallets that can log in and sign on some Solana chain get a button.
  function usable(w) {
    const f = (w && w.features) || {};
    return typeof w.name === 'string' && w.name.length > 0 && w.name.length <= 64 &&
      f['standard:connect'] && typeof f['standard:connect'].connect === 'function' &&
      f['solana:signTransaction'] && typeof f['solana:signTransaction'].signTransaction === 'function' &&
      Array.isArray(w.chains) && w.chains.some((c) => String(c).startsWith('solana:'));
  }
  function register(...wallets) {
    for (const w of wallets) {
      if (!usable(w) || found.some((x) => x.wallet === w || x.name === w.name)) continue;
      found.push({ name: w.name, wallet: w, account: null });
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

  const asBytes = (v) => (v instanceof Uint8Array && v.length <= MAX_REPLY ? v : null);
  function reply(request, ok, bytes) {
    const size = bytes.length;
    const ptr = Module._malloc(Math.max(1, size));
    HEAPU8.set(bytes, ptr);
    Module._vantry_wallet_reply(request, ok ? 1 : 0, ptr, size);
    Module._free(ptr);
  }
  const fail = (request, text) => reply(request, false, new TextEncoder().encode(String(text).slice(0, 300)));

  async function run(entry, op, data, chain) {
    const f = entry.wallet.features;
    if (op === 'connect' || op === 'reconnect') {
      const out = await f['standard:connect'].connect(op === 'reconnect' ? { silent: true } : undefined);
      const accounts = (out && Array.isArray(out.accounts) ? out.accounts : entry.wallet.accounts) || [];
      const account = accounts.find((a) => !Array.isArray(a.chains) || a.chains.includes(chain)) || null;
      entry.account = account;
      if (!account) return new Uint8Array(0);
      const key = asBytes(account.publicKey);
      if (!key) throw new Error('its account has no public key bytes');
      return key;
    }
    if (op === 'signTransaction') {
      if (!entry.account) throw new Error('no account is connected');
      const out = await f['solana:signTransaction'].signTransaction({ account: entry.account, chain, transaction: data });
      const signed = Array.isArray(out) && out.length === 1 && out[0] ? asBytes(out[0].signedTransaction) : null;
      if (!signed) throw new Error('its reply is not one signed transaction');
      return signed;
    }
    if (op === 'disconnect') {
      entry.account = null;
      if (f['standard:disconnect']) await f['standard:disconnect'].disconnect();
      return new Uint8Array(0);
    }
    throw new Error('unknown request ' + op);
  }

  Module.vantryWallets = {
    count: () => found.length,
    nameAt: (i) => (found[i] ? found[i].name : ''),
    ask(request, index, op, data, chain) {
      const entry = found[index];
      if (!entry) { setTimeout(() => fail(request, 'no such wallet')); return; }
      run(entry, op, data, chain).then(
        (bytes) => reply(request, true, bytes),
        (err) => fail(request, (err && err.message) || 'the wallet refused'));
    },
  };
})();
