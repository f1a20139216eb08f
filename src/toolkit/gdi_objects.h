// Move-only owners of GDI objects (Windows only).
//
// Who frees what: an object created here is deleted by its owner, unless it
// is still selected into a context, which GDI refuses, so owners are declared
// before the selections that use them and are destroyed after the selection
// has put the previous object back. Objects obtained from GDI's stock or
// from a selection are never deleted.
#pragma once

#include <utility>

#include "base/windows_api.h"

template <typename Handle>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(Handle handle) : handle_(handle) {}
  ~GdiObject() { reset(); }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  GdiObject(GdiObject&& other) noexcept : handle_(other.release()) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.release();
    }
    return *this;
  }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Gives up ownership: the caller (or the platform) deletes the object.
  Handle release() { return std::exchange(handle_, nullptr); }
  void reset() {
    if (handle_) DeleteObject(handle_);
    handle_ = nullptr;
  }

 private:
  Handle handle_ = nullptr;
};

using BitmapObject = GdiObject<HBITMAP>;
using BrushObject = GdiObject<HBRUSH>;
using PenObject = GdiObject<HPEN>;
using FontObject = GdiObject<HFONT>;

// A memory context of our own (CreateCompatibleDC); deleted with DeleteDC.
class MemoryContext {
 public:
  explicit MemoryContext(HDC reference) : dc_(CreateCompatibleDC(reference)) {}
  ~MemoryContext() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryContext(const MemoryContext&) = delete;
  MemoryContext& operator=(const MemoryContext&) = delete;
  MemoryContext(MemoryContext&& other) noexcept : dc_(std::exchange(other.dc_, nullptr)) {}
  MemoryContext& operator=(MemoryContext&&) = delete;

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_ = nullptr;
};

// Selects an object into a context for a scope and puts the previous one back.
class ObjectSelection {
 public:
  ObjectSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
  ~ObjectSelection() {
    if (previous_) SelectObject(dc_, previous_);
  }
  ObjectSelection(const ObjectSelection&) = delete;
  ObjectSelection& operator=(const ObjectSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};
