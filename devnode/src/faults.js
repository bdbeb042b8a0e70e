'use strict';
// Failures on purpose, switched through the admin interface. A rule matches a JSON-RPC method name (or
// "*" for every method) and says what happens to matching requests:
//   {error: {code, message, data?}}   answer with that JSON-RPC error
//   {httpStatus: 429, body?}          answer with that HTTP status (429 carries Retry-After)
//   {malformed: true}                 answer 200 with a truncated JSON text
//   {delayMs: N}                      wait N ms first (combines with the others, or alone)
//   {drop: true}                      close the connection without an answer
//   times: N                          the rule applies N times, then removes itself (default: forever)

let nextId = 1;

class Faults {
  constructor() { this.rules = []; this.unknownSignatures = false; }

  /** Adds a rule; returns it with its id. Throws on a rule that says nothing. */
  add(spec) {
    if (!spec || typeof spec !== 'object') throw new Error('fault: expected an object');
    const method = spec.method ?? '*';
    if (typeof method !== 'string') throw new Error('fault: method must be a text');
    const rule = { id: nextId++, method };
    if (spec.error !== undefined) {
      if (!Number.isInteger(spec.error.code) || typeof spec.error.message !== 'string') throw new Error('fault: error needs an integer code and a message');
      rule.error = { code: spec.error.code, message: spec.error.message, ...(spec.error.data !== undefined ? { data: spec.error.data } : {}) };
    }
    if (spec.httpStatus !== undefined) {
      if (!Number.isInteger(spec.httpStatus) || spec.httpStatus < 200 || spec.httpStatus > 599) throw new Error('fault: httpStatus must be 200..599');
      rule.httpStatus = spec.httpStatus;
      if (spec.body !== undefined) rule.body = String(spec.body);
    }
    if (spec.malformed) rule.malformed = true;
    if (spec.drop) rule.drop = true;
    if (spec.delayMs !== undefined) {
      if (!Number.isFinite(spec.delayMs) || spec.delayMs < 0 || spec.delayMs > 600000) throw new Error('fault: delayMs must be 0..600000');
      rule.delayMs = spec.delayMs;
    }
    if (spec.times !== undefined) {
      if (!Number.isInteger(spec.times) || spec.times < 1) throw new Error('fault: times must be a positive integer');
      rule.times = spec.times;
    }
    if (!rule.error && !rule.httpStatus && !rule.malformed && !rule.drop && rule.delayMs === undefined) {
      throw new Error('fault: give error, httpStatus, malformed, drop or delayMs');
    }
    this.rules.push(rule);
    return rule;
  }

  remove(id) { const n = this.rules.length; this.rules = this.rules.filter((r) => r.id !== id); return this.rules.length !== n; }
  clear() { this.rules = []; this.unknownSignatures = false; }

  /** The first rule for `method`, counted as used; or null. */
  take(method) {
    const rule = this.rules.find((r) => r.method === '*' || r.method === method);
    if (!rule) return null;
    if (rule.times !== undefined && --rule.times === 0) this.remove(rule.id);
    return rule;
  }

  list() { return { rules: this.rules, unknownSignatures: this.unknownSignatures }; }
}

module.exports = { Faults };
