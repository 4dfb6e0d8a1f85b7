#pragma once

// The SDK's completion and event handlers as small COM objects of ours:
// one reference from their maker, QueryInterface for IUnknown and their own
// interface only, and a C++ function behind Invoke that no exception leaves.

#include <atomic>
#include <exception>
#include <functional>
#include <iostream>
#include <utility>

#include "webview2_sdk.h"

namespace app::desktop {

template <class Interface, class Method = decltype(&Interface::Invoke)> class Callback;

template <class Interface, class... Args>
class Callback<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public Interface {
public:
  using Function = std::function<HRESULT(Args...)>;

  explicit Callback(Function call) : m_call(std::move(call)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) {
      return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) {
      delete this;
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return m_call(args...);
    } catch (const std::exception& e) {
      std::cerr << "ketrilo: " << e.what() << '\n';
      return E_FAIL;
    }
  }

private:
  ~Callback() = default;

  std::atomic<ULONG> m_references{1};
  Function m_call;
};

// A handler of `Interface` calling `call`, owned by the pointer it returns.
template <class Interface, class Call> ComPtr<Interface> callback(Call call) {
  ComPtr<Interface> handler;
  // Taken over as it is: MinGW's ComPtr::Attach adds a reference of its own.
  *handler.ReleaseAndGetAddressOf() = new Callback<Interface>(std::move(call));
  return handler;
}

} // namespace app::desktop
