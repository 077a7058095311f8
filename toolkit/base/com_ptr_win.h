// One owning pointer to a COM object (or any object counted as one, with AddRef and Release): it
// holds one reference and releases it when it is reset, given a new object or destroyed. Windows
// side only (the toolkit, its controls, the site's checks and the stages).
#pragma once
#include <utility>

namespace qv::com {

// Marks a constructor that takes a reference of its own (AddRef) instead of adopting the caller's.
enum AddRefTag { kAddRef };

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller owns (one that a call handed out).
  explicit ComPtr(T* adopted) : m_p(adopted) {}
  // Takes a reference of its own on an object the caller keeps.
  ComPtr(T* p, AddRefTag) : m_p(p) {
    if (m_p) m_p->AddRef();
  }
  ComPtr(const ComPtr& o) : m_p(o.m_p) {
    if (m_p) m_p->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  ~ComPtr() { Reset(); }
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(m_p, o.m_p);
    return *this;
  }

  // Adopts `adopted` (or holds nothing) and releases what was held. The member is changed before
  // the release, so a release that calls back finds the new value.
  void Reset(T* adopted = nullptr) {
    T* old = m_p;
    m_p = adopted;
    if (old) old->Release();
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

  // The place a call writes a new reference to (an out parameter); what was held is released first.
  T** Put() {
    Reset();
    return &m_p;
  }
  // The same for calls that take void** (QueryInterface, CoCreateInstance).
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  // Gives the reference away: the caller owns it from now on.
  T* Detach() {
    T* p = m_p;
    m_p = nullptr;
    return p;
  }

 private:
  T* m_p = nullptr;
};

}  // namespace qv::com
