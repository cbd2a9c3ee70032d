#pragma once
// The one guard of the tests for the process-wide provider kinds: the ADO layer's AdoProviderKind and
// the components' CurrentProviderKind, which the code under test sets on every open and which tests
// set to try another database's dialect.
#include <type_traits>

namespace nvx_test {

// Keeps Kind's value and puts it back when the guard goes; with Value, sets Kind to it meanwhile.
template <typename TKind>
class TProviderKindGuard {
 public:
  explicit TProviderKindGuard(TKind& Kind) : Kind_(Kind), Saved_(Kind) {}
  TProviderKindGuard(TKind& Kind, std::type_identity_t<TKind> Value) : TProviderKindGuard(Kind) { Kind_ = Value; }
  ~TProviderKindGuard() { Kind_ = Saved_; }
  TProviderKindGuard(const TProviderKindGuard&) = delete;
  TProviderKindGuard& operator=(const TProviderKindGuard&) = delete;

 private:
  TKind& Kind_;
  TKind Saved_;
};

}  // namespace nvx_test
