// The pixels of a device context's area, copied at once through a DIB.
#pragma once

#include <cstdint>
#include <vector>

#include "base/windows_api.h"

// The width x height pixels of dc from (left, top), top row first, as the DIB
// holds them: 0x00RRGGBB.
inline std::vector<std::uint32_t> CopyDcPixels(HDC dc, int left, int top, int width, int height) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, dc, left, top, SRCCOPY);
  GdiFlush();
  const auto* rows = static_cast<const std::uint32_t*>(bits);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = rows[i] & 0xFFFFFF;
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return pixels;
}
