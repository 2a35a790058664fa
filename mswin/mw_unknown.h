// The IUnknown part of the driver's own one-interface COM objects (the
// clipboard's data object and format enumerator, the list's drop source):
// the object answers its interface and IUnknown, and its count starts at 0
// (whoever takes it, the clipboard or a drag, takes the first reference).
// A release without a reference leaves the object alone.
#pragma once

#include <windows.h>
#include <objbase.h>

template <class Interface, const IID &kIid>
class mw_unknown : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, kIid) || IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<Interface *>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    if (refs_ <= 0) return 0;
    const LONG n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

 protected:
  virtual ~mw_unknown() = default;

 private:
  LONG refs_ = 0;
};
