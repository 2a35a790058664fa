// What COM calls read from script texts, on every system: member names of a
// member path, argument expressions, the type an argument is passed as
// (declared, chosen by value, or cast with "@i4(...)"), licence keys and
// CLSID texts. The Windows backend turns the results into VARIANTs.
#pragma once

#include <string>

#include "script/value.h"

struct edit_item_ref;

extern "C" {

// Variant types as COM numbers them (the Windows headers' VT_ values).
enum com_vartype {
  COM_VT_EMPTY = 0, COM_VT_NULL = 1, COM_VT_I2 = 2, COM_VT_I4 = 3, COM_VT_R4 = 4, COM_VT_R8 = 5,
  COM_VT_CY = 6, COM_VT_DATE = 7, COM_VT_BSTR = 8, COM_VT_DISPATCH = 9, COM_VT_ERROR = 10,
  COM_VT_BOOL = 11, COM_VT_VARIANT = 12, COM_VT_UNKNOWN = 13, COM_VT_DECIMAL = 14, COM_VT_I1 = 16,
  COM_VT_UI1 = 17, COM_VT_UI2 = 18, COM_VT_UI4 = 19, COM_VT_I8 = 20, COM_VT_UI8 = 21, COM_VT_INT = 22,
  COM_VT_UINT = 23, COM_VT_VOID = 24, COM_VT_HRESULT = 25, COM_VT_PTR = 26, COM_VT_SAFEARRAY = 27,
  COM_VT_USERDEFINED = 29, COM_VT_LPSTR = 30,
  COM_VT_ARRAY = 0x2000, COM_VT_BYREF = 0x4000, COM_VT_TYPEMASK = 0xfff
};

// Parameter flags of a declaration.
enum { COM_PARAM_IN = 1, COM_PARAM_OUT = 2 };

// HRESULTs the engine records itself.
enum : int {
  COM_S_OK = 0,
  COM_E_INVALIDARG = static_cast<int>(0x80070057),
  COM_E_OUTOFMEMORY = static_cast<int>(0x8007000E),
  COM_E_NOINTERFACE = static_cast<int>(0x80004002),
  COM_DISP_E_MEMBERNOTFOUND = static_cast<int>(0x80020003),
  COM_DISP_E_PARAMNOTFOUND = static_cast<int>(0x80020004),
  COM_DISP_E_TYPEMISMATCH = static_cast<int>(0x80020005),
  COM_DISP_E_EXCEPTION = static_cast<int>(0x80020009),
  COM_REGDB_E_CLASSNOTREG = static_cast<int>(0x80040154),
  COM_STG_E_INVALIDPARAMETER = static_cast<int>(0x80030057),
  COM_TYPE_E_WRONGTYPEKIND = static_cast<int>(0x8002802A)
};

// Message numbers of the COM functions.
enum {
  SM_MISSARGS = 33141, SM_MISSCOMMA = 33142, SM_MISSOBJECT = 33144, SM_MISSMETHOD = 33145,
  SM_INVOBJECT = 33146, SM_INVMETHOD = 33147, SM_MISKET = 32859, SM_ILLKET = 32860
};

// Evaluates one argument at the cursor (an expression; a field or variable
// stays a reference, an object such as "@obj(n)" an object) and moves the cursor past it. An empty place before a
// comma is an omitted argument (kind VV_NONE). A double written without a
// decimal point whose value is whole becomes an int. 0, or a message number
// (SM_FNUM for a reference that does not resolve).
int com_eval_arg(const char **cursor, vorl_value *out);

}  // extern "C"

namespace fw::com {

constexpr size_t kMaxMemberName = 256;
constexpr size_t kMaxLicenceBytes = 255;

// Reads a member name at the cursor: blanks skipped, then characters up to
// the end, "(", "[", "." or a blank (a blank skips on to the next
// non-blank). The cursor stops at the character after the name. False when
// the name is longer than 256 characters.
bool read_member_name(const char **cursor, std::string &name);

// The VARTYPE of a cast's type name ("i4", "bool", "real" ...), -1 for none.
int cast_type(const char *name, size_t length);
// A text of the cast form "@name(inner)": the type and the inner text.
bool parse_cast(const char *text, int &vt, std::string &inner);

// A parameter as type information declares it: {vt with the by-reference
// and array bits, PARAMFLAG bits}.
struct Param {
  int vt;
  int flags;
};
// What the type of an argument rests on besides its value: a reference that
// names a whole array of more than one occurrence goes as an array.
struct ArgShape {
  bool whole_array = false;
};
// The type an argument is passed as (Part of the call protocol): omitted
// ones VT_ERROR; declared ones as declared (out parameters by reference; a
// VARIANT that is not out counts as undeclared); others by the value's kind.
int choose_vartype(const vorl_value *value, const Param *declared, const ArgShape &shape);
// Applies a cast to a string argument whose chosen type is VT_BSTR on a
// declared parameter: the new type (by-reference and array bits kept) and
// the inner text; false when the text is no cast.
bool apply_cast(int chosen, const char *text, int &vt, std::string &inner);
// The type to call with for a declared base type: VT_I2, VT_I4, VT_R8 or the
// type itself for BSTR, DISPATCH, BOOL, VARIANT, UNKNOWN and VOID; -1 when
// the declaration does not count (chosen from the value).
int declared_base_type(int vt);

// Decodes a licence key: "\x" (either case) and one to four hexadecimal
// digits stand for the byte of their low 8 bits; other characters stand for
// themselves. False when the decoded key is longer than 255 bytes.
bool decode_licence(const char *key, std::string &out);

// A CLSID text in braces: a 36-character text is put in braces, a
// 38-character one kept; false for any other length.
bool braced_clsid(const char *text, std::string &out);

// A field reference value's item, resolved for reading or writing (false
// when it does not resolve). The caller frees it with edit_ref_free(ref, 0).
bool resolve_ref(const vorl_value *value, edit_item_ref *ref, int mode);

}  // namespace fw::com
