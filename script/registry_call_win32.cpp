// Native calls whose shape is known only at run time, x64 Windows.
//
// The x64 Windows convention gives every argument one 8-byte slot, the first
// four in registers chosen by position, and the caller cleans up. Ints and
// pointers both travel as integers, so each argument is widened to intptr_t
// (an int sign-extended, which the callee reads in its low half) and the
// procedure is called through a pointer of the right argument count; only
// the result kind picks a different type (a double comes back in XMM0).
// The left-to-right convention (flag 0x80) of 32-bit Windows has no
// counterpart here: those rows are called like every other row.
#include <cstdint>
#include <utility>

#include "script/registry_internal.h"

namespace fw::script {
namespace {

constexpr int kMaxArgs = 8;

template <typename R, size_t... I>
R call_with(reg_func fn, const intptr_t *a, std::index_sequence<I...>) {
  using Fn = R (*)(decltype(I, intptr_t{})...);
  return reinterpret_cast<Fn>(fn)(a[I]...);
}

template <typename R, size_t... N>
R call_n(reg_func fn, const intptr_t *a, int n, std::index_sequence<N...>) {
  R result{};
  // One case per argument count.
  ((static_cast<int>(N) == n ? (void)(result = call_with<R>(fn, a, std::make_index_sequence<N>{})) : (void)0), ...);
  return result;
}

template <typename R>
R call_any(reg_func fn, const intptr_t *a, int n) {
  return call_n<R>(fn, a, n, std::make_index_sequence<kMaxArgs + 1>{});
}

}  // namespace

bool reg_call_native(reg_func fn, unsigned flags, const NativeArg *args, int n, NativeResult *out) {
  if (!fn || n < 0 || n > kMaxArgs) return false;
  intptr_t a[kMaxArgs] = {};
  for (int k = 0; k < n; ++k)
    a[k] = args[k].type == ArgType::Int ? static_cast<intptr_t>(static_cast<int>(args[k].value)) : args[k].value;
  *out = NativeResult{};
  if (flags & REG_F_STRING) {
    out->s = reinterpret_cast<const char *>(call_any<intptr_t>(fn, a, n));
  } else if (flags & REG_F_DOUBLE) {
    out->d = call_any<double>(fn, a, n);
  } else if (flags & REG_F_DISCARD) {
    call_any<intptr_t>(fn, a, n);
  } else {
    out->i = static_cast<int>(static_cast<int32_t>(call_any<intptr_t>(fn, a, n)));
  }
  return true;
}

}  // namespace fw::script
