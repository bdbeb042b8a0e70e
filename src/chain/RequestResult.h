#pragma once
// RequestResult<T>: the outcome of one JSON-RPC call (or websocket request): whether it worked, why not,
// the parsed result, and everything needed to log or diagnose the exchange. A failure never throws; it is
// a value with `success` false, a readable `reason` and no `result`.

#include <cstdint>
#include <optional>
#include <string>

namespace vantry::chain {

// Everything about an exchange except its parsed result; shared by every RequestResult<T>.
struct RequestInfo {
  // True only when the node answered with a result of the expected shape.
  bool success = false;
  // Why the call failed, for logs and notices; empty on success.
  std::string reason;
  // HTTP status of the answer; 0 when no HTTP answer arrived (refused, timed out, websocket calls).
  long httpStatus = 0;
  // The JSON-RPC error object's code and message when the node answered with one (e.g. -32601 for a
  // method the node does not have, -32002 for a failed preflight).
  std::optional<std::int64_t> errorCode;
  std::string errorMessage;
  // The error object's `data` as JSON text (for -32002 the simulation result with its logs); empty when
  // the error carried none.
  std::string errorData;
  // The request body sent and the response body received, as text. A call made of several requests (the
  // recent-blockhash fallback) holds each, one per line.
  std::string rawRequest;
  std::string rawResponse;
};

template <class T>
struct [[nodiscard]] RequestResult : RequestInfo {
  // Present exactly when `success` is true.
  std::optional<T> result;

  bool Ok() const { return success; }
  explicit operator bool() const { return success; }

  // A failure of another result type that carries this one's exchange and reason (for calls that are
  // built from other calls).
  template <class U>
  RequestResult<U> FailureAs() const {
    RequestResult<U> other;
    static_cast<RequestInfo&>(other) = *this;
    other.success = false;
    return other;
  }
};

}  // namespace vantry::chain
