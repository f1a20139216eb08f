// A small vector painter for the skin generator: shapes are signed distance
// functions in pixel units (negative inside), painted with one pixel of
// anti-aliasing into a straight-alpha RGBA canvas. Pixel (x, y) covers the
// square x..x+1, y..y+1, so an edge on a whole coordinate is crisp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace skin {

struct Colour {
  float r = 0, g = 0, b = 0, a = 0;  // 0..255, straight alpha 0..1
};

inline Colour Rgb(int r, int g, int b, float a = 1.0f) { return {float(r), float(g), float(b), a}; }
inline Colour Grey(int v, float a = 1.0f) { return Rgb(v, v, v, a); }
inline Colour Mix(Colour x, Colour y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}
inline Colour WithAlpha(Colour c, float a) { return {c.r, c.g, c.b, a}; }

using Shape = std::function<float(float, float)>;   // signed distance at a point
using Paint = std::function<Colour(float, float)>;  // colour at a point

inline Paint Solid(Colour c) {
  return [c](float, float) { return c; };
}
// Linear gradient from colour a at (x0, y0) to colour b at (x1, y1).
inline Paint Linear(float x0, float y0, Colour a, float x1, float y1, Colour b) {
  float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  return [=](float x, float y) {
    float t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
    return Mix(a, b, std::clamp(t, 0.0f, 1.0f));
  };
}

// ---------------------------------------------------------------------------
// Shapes

inline Shape RoundRect(float x0, float y0, float x1, float y1, float radius) {
  return [=](float x, float y) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}
inline Shape Rect(float x0, float y0, float x1, float y1) { return RoundRect(x0, y0, x1, y1, 0); }
inline Shape Circle(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
// A stroke of the given width along the segment, with round caps.
inline Shape Segment(float ax, float ay, float bx, float by, float width) {
  return [=](float x, float y) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0;
    return std::hypot(px - dx * t, py - dy * t) - width / 2;
  };
}
// A polyline stroke with round joins.
inline Shape Polyline(std::vector<std::pair<float, float>> points, float width) {
  return [points, width](float x, float y) {
    float best = 1e9f;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
      best = std::min(best, Segment(points[i].first, points[i].second, points[i + 1].first,
                                    points[i + 1].second, width)(x, y));
    return best;
  };
}
// A filled polygon (any simple polygon, either orientation).
inline Shape Polygon(std::vector<std::pair<float, float>> v) {
  return [v](float x, float y) {
    float d = 1e9f;
    bool inside = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
      float wx = x - v[i].first, wy = y - v[i].second;
      float len2 = ex * ex + ey * ey;
      float t = len2 > 0 ? std::clamp((wx * ex + wy * ey) / len2, 0.0f, 1.0f) : 0;
      d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
      bool a = v[i].second > y, b = v[j].second > y;
      if (a != b && x < (v[j].first - v[i].first) * (y - v[i].second) / (v[j].second - v[i].second) +
                            v[i].first)
        inside = !inside;
    }
    return inside ? -d : d;
  };
}
// A ring of the given width centred on the circle; start and end angles in
// degrees (0 = right, 90 = down) limit it to an arc with round ends.
inline Shape Arc(float cx, float cy, float r, float width, float from, float to) {
  const float pi = 3.14159265f;
  float a0 = from * pi / 180, a1 = to * pi / 180;
  return [=](float x, float y) {
    float angle = std::atan2(y - cy, x - cx);
    while (angle < a0) angle += 2 * pi;
    while (angle > a0 + 2 * pi) angle -= 2 * pi;
    if (angle <= a1) return std::fabs(std::hypot(x - cx, y - cy) - r) - width / 2;
    float e0 = std::hypot(x - (cx + r * std::cos(a0)), y - (cy + r * std::sin(a0)));
    float e1 = std::hypot(x - (cx + r * std::cos(a1)), y - (cy + r * std::sin(a1)));
    return std::min(e0, e1) - width / 2;
  };
}
inline Shape Union(Shape a, Shape b) {
  return [a, b](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
inline Shape Intersect(Shape a, Shape b) {
  return [a, b](float x, float y) { return std::max(a(x, y), b(x, y)); };
}
inline Shape Subtract(Shape a, Shape b) {
  return [a, b](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
inline Shape Inset(Shape a, float by) {
  return [a, by](float x, float y) { return a(x, y) + by; };
}

// ---------------------------------------------------------------------------
// Canvas

class Canvas {
 public:
  Canvas(int width, int height) : w(width), h(height), pixels(std::size_t(width) * height) {}

  int Width() const { return w; }
  int Height() const { return h; }
  Colour& At(int x, int y) { return pixels[std::size_t(y) * w + x]; }
  const Colour& At(int x, int y) const { return pixels[std::size_t(y) * w + x]; }

  // Paints colour over pixel (x, y) with extra coverage.
  void Blend(int x, int y, Colour c, float coverage = 1.0f) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    float sa = c.a * std::clamp(coverage, 0.0f, 1.0f);
    if (sa <= 0) return;
    Colour& d = At(x, y);
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) return;
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
  }

  // Fills shape with paint; coverage is taken at the pixel centre over one
  // pixel of distance, sampled 3 x 3 inside the pixel near curved edges.
  void Fill(const Shape& shape, const Paint& paint) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float cx = x + 0.5f, cy = y + 0.5f;
        float d = shape(cx, cy);
        if (d >= 1.5f) continue;
        float coverage;
        if (d <= -1.5f) {
          coverage = 1;
        } else {
          coverage = 0;
          for (int sy = 0; sy < 3; ++sy)
            for (int sx = 0; sx < 3; ++sx) {
              float dd = shape(x + (sx + 0.5f) / 3, y + (sy + 0.5f) / 3);
              coverage += std::clamp(0.5f - dd * 3, 0.0f, 1.0f);
            }
          coverage /= 9;
        }
        if (coverage > 0) Blend(x, y, paint(cx, cy), coverage);
      }
  }
  void Fill(const Shape& shape, Colour c) { Fill(shape, Solid(c)); }

  // Sets a pixel exactly (pixel-precise lines of the controls' geometry).
  void Set(int x, int y, Colour c) {
    if (x >= 0 && y >= 0 && x < w && y < h) At(x, y) = c;
  }

  // Straight-alpha RGBA bytes, top row first.
  std::vector<std::uint8_t> Rgba() const {
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const Colour& c = pixels[i];
      int a = int(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
      out[4 * i + 0] = a ? std::uint8_t(std::lround(std::clamp(c.r, 0.0f, 255.0f))) : 0;
      out[4 * i + 1] = a ? std::uint8_t(std::lround(std::clamp(c.g, 0.0f, 255.0f))) : 0;
      out[4 * i + 2] = a ? std::uint8_t(std::lround(std::clamp(c.b, 0.0f, 255.0f))) : 0;
      out[4 * i + 3] = std::uint8_t(a);
    }
    return out;
  }

 private:
  int w, h;
  std::vector<Colour> pixels;
};

}  // namespace skin
