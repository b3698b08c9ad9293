// Reference counting for every Direct3D object. An object has two kinds of owner:
// the client, through AddRef/Release (the count the platform reports), and other
// Direct3D objects, through AddHold/RemoveHold (a texture bound to a stage, a resource
// keeping its device). It is freed once both counts are zero, so bindings and
// release order can never leave a dangling pointer, and a device released by the
// client while resources are bound to it drops those bindings at once.
#pragma once

#include <windows.h>

#include <utility>

namespace d3d9 {

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Called by another Direct3D object that keeps this one alive.
  void AddHold() noexcept { ++holds_; }
  void RemoveHold() noexcept;

 protected:
  Object();  // starts with one client reference, the one creation hands out
  virtual ~Object();

  ULONG AddClientReference() noexcept { return ++references_; }
  ULONG ReleaseClientReference() noexcept;

  // Runs when the client's last reference goes; the object may live on, held.
  virtual void OnLastClientReference() noexcept {}

 private:
  ULONG references_ = 1;
  ULONG holds_ = 0;
};

// Implements IUnknown's counting for an interface.
template <class Interface>
class RefCounted : public Interface, public Object {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return AddClientReference(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseClientReference(); }
};

// An owning hold on another Direct3D object; empty or holding exactly one.
template <class T>
class Hold {
 public:
  Hold() = default;
  explicit Hold(T* object) noexcept : object_(object) {
    if (object_) object_->AddHold();
  }
  Hold(const Hold& other) noexcept : Hold(other.object_) {}
  Hold(Hold&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Hold& operator=(Hold other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Hold() {
    if (object_) object_->RemoveHold();
  }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace d3d9
