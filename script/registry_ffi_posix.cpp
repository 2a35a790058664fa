// Native calls whose shape is known only at run time, made through libffi.
//
// The left-to-right convention (flag 0x80) of 32-bit Windows, where the callee
// removes the arguments, has no counterpart on x86_64: there is one calling
// convention, arguments go in registers in prototype order, and the caller
// cleans up. Rows with the flag are called like every other row.
#include <ffi.h>

#include "script/registry_internal.h"

namespace fw::script {

bool reg_call_native(reg_func fn, unsigned flags, const NativeArg *args, int n,
                     NativeResult *out) {
  constexpr int kMaxArgs = 8;
  if (!fn || n < 0 || n > kMaxArgs) return false;
  ffi_type *types[kMaxArgs];
  int ints[kMaxArgs];
  void *ptrs[kMaxArgs];
  void *values[kMaxArgs];
  for (int k = 0; k < n; ++k) {
    if (args[k].type == ArgType::Int) {
      types[k] = &ffi_type_sint32;
      ints[k] = static_cast<int>(args[k].value);
      values[k] = &ints[k];
    } else {
      types[k] = &ffi_type_pointer;
      ptrs[k] = reinterpret_cast<void *>(args[k].value);
      values[k] = &ptrs[k];
    }
  }
  ffi_type *rtype = &ffi_type_sint32;
  if (flags & REG_F_STRING)
    rtype = &ffi_type_pointer;
  else if (flags & REG_F_DOUBLE)
    rtype = &ffi_type_double;
  else if (flags & REG_F_DISCARD)
    rtype = &ffi_type_void;

  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(n), rtype, types) != FFI_OK)
    return false;
  // Integer results come back widened to ffi_arg; doubles and pointers as they are.
  union {
    ffi_arg word;
    double d;
    void *p;
  } ret{};
  ffi_call(&cif, FFI_FN(fn), &ret, values);
  *out = NativeResult{};
  if (rtype == &ffi_type_pointer)
    out->s = static_cast<const char *>(ret.p);
  else if (rtype == &ffi_type_double)
    out->d = ret.d;
  else if (rtype == &ffi_type_sint32)
    out->i = static_cast<int>(static_cast<int32_t>(ret.word));
  return true;
}

}  // namespace fw::script
