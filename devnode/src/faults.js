'use strict';
// Failures on purpose, switched through the admin interface. A rule matches a JSON-RPC method name (or
// "*" for every method) and says what happens to matching requests:
//   {error: {code, message, data?}}   answer with that JSON-RPC error
//   {httpStatus: 429, body?, retryAfter?} answer with that HTTP status (429 and 503 carry Retry-After:
//                                     retryAfter seconds, 1 by default for 429)
//   {malformed: true}                 answer 200 with a truncated JSON text
//   {delayMs: N}                      wait N ms first (combines with the others, or alone)
//   {drop: true}                      close the connection without an answer
//   times: N                          the rule applies N times, then removes itself (default: forever)
// A rule with `path` instead of a method applies to the web server's documents and images at exactly that
// path (httpStatus, delayMs, drop); it never matches a JSON-RPC method, not even through "*".
// A rule with `web` (a path prefix such as "/img/") holds the web server's answers under that prefix back:
// delayMs plus a further 0..spreadMs-1 ms that depends on the path, so that answers to requests sent
// together come back out of order (the same order on every run). It combines with a `path` rule.

let nextId = 1;

class Faults {
  constructor() { this.rules = []; this.unknownSignatures = false; }

  /** Adds a rule; returns it with its id. Throws on a rule that says nothing. */
  add(wanted) {
    if (!wanted || typeof wanted !== 'object') throw new Error('fault: expected an object');
    if (wanted.web !== undefined) return this.addWeb(wanted);
    if (wanted.path !== undefined && (typeof wanted.path !== 'string' || !wanted.path.startsWith('/') || wanted.method !== undefined)) {
      throw new Error('fault: path must be a text starting with / and comes without a method');
    }
    const method = wanted.path !== undefined ? null : wanted.method ?? '*';
    if (method !== null && typeof method !== 'string') throw new Error('fault: method must be a text');
    const rule = wanted.path !== undefined ? { id: nextId++, path: wanted.path } : { id: nextId++, method };
    if (wanted.error !== undefined) {
      if (!Number.isInteger(wanted.error.code) || typeof wanted.error.message !== 'string') throw new Error('fault: error needs an integer code and a message');
      rule.error = { code: wanted.error.code, message: wanted.error.message, ...(wanted.error.data !== undefined ? { data: wanted.error.data } : {}) };
    }
    if (wanted.httpStatus !== undefined) {
      if (!Number.isInteger(wanted.httpStatus) || wanted.httpStatus < 200 || wanted.httpStatus > 599) throw new Error('fault: httpStatus must be 200..599');
      rule.httpStatus = wanted.httpStatus;
      if (wanted.body !== undefined) rule.body = String(wanted.body);
      if (wanted.retryAfter !== undefined) {
        if (!Number.isInteger(wanted.retryAfter) || wanted.retryAfter < 0 || wanted.retryAfter > 3600) throw new Error('fault: retryAfter must be 0..3600 seconds');
        rule.retryAfter = wanted.retryAfter;
      }
    }
    if (wanted.malformed) rule.malformed = true;
    if (wanted.drop) rule.drop = true;
    if (wanted.delayMs !== undefined) {
      if (!Number.isFinite(wanted.delayMs) || wanted.delayMs < 0 || wanted.delayMs > 600000) throw new Error('fault: delayMs must be 0..600000');
      rule.delayMs = wanted.delayMs;
    }
    if (wanted.times !== undefined) {
      if (!Number.isInteger(wanted.times) || wanted.times < 1) throw new Error('fault: times must be a positive integer');
      rule.times = wanted.times;
    }
    if (!rule.error && !rule.httpStatus && !rule.malformed && !rule.drop && rule.delayMs === undefined) {
      throw new Error('fault: give error, httpStatus, malformed, drop or delayMs');
    }
    this.rules.push(rule);
    return rule;
  }

  addWeb(wanted) {
    if (typeof wanted.web !== 'string' || !wanted.web.startsWith('/')) throw new Error('fault: web must be a path starting with /');
    const rule = { id: nextId++, web: wanted.web, delayMs: 0, spreadMs: 0 };
    for (const k of ['delayMs', 'spreadMs']) {
      if (wanted[k] === undefined) continue;
      if (!Number.isFinite(wanted[k]) || wanted[k] < 0 || wanted[k] > 600000) throw new Error(`fault: ${k} must be 0..600000`);
      rule[k] = wanted[k];
    }
    if (!rule.delayMs && !rule.spreadMs) throw new Error('fault: a web rule needs delayMs or spreadMs');
    if (wanted.times !== undefined) {
      if (!Number.isInteger(wanted.times) || wanted.times < 1) throw new Error('fault: times must be a positive integer');
      rule.times = wanted.times;
    }
    this.rules.push(rule);
    return rule;
  }

  /** Milliseconds to hold the web answer for `pathname` (0: none), counted as a use of its `web` rule. */
  webDelay(pathname) {
    const rule = this.use(this.rules.find((r) => r.web !== undefined && pathname.startsWith(r.web)));
    if (!rule) return 0;
    let hash = 0;
    for (const c of pathname) hash = (hash * 31 + c.charCodeAt(0)) >>> 0;
    return rule.delayMs + (rule.spreadMs ? hash % rule.spreadMs : 0);
  }

  remove(id) { const n = this.rules.length; this.rules = this.rules.filter((r) => r.id !== id); return this.rules.length !== n; }
  clear() { this.rules = []; this.unknownSignatures = false; }

  /** The first rule for `method`, counted as used; or null. */
  take(method) {
    return this.use(this.rules.find((r) => r.web === undefined && (r.method === '*' || r.method === method)));
  }

  /** The first rule for the web path `pathname`, counted as used; or null. */
  takePath(pathname) { return this.use(this.rules.find((r) => r.path === pathname)); }

  use(rule) {
    if (!rule) return null;
    if (rule.times !== undefined && --rule.times === 0) this.remove(rule.id);
    return rule;
  }

  list() { return { rules: this.rules, unknownSignatures: this.unknownSignatures }; }
}

module.exports = { Faults };
