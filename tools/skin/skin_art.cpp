// The default skin: every picture of the user interface, drawn at the size the
// controls place it at. The look is flat and quiet on the dialog grey
// RGB(219, 219, 219), with one blue-violet accent that matches the controls'
// own selection and scroll-thumb colours.
//
// Pieces that the controls join with their own lines and fills (button edges,
// scroll tracks and thumbs, tool-bar gradients) reproduce those colours
// exactly at the seams, so that no step shows where an image ends.
#include "skin_art.h"

#include <cmath>
#include <stdexcept>

namespace skin {
namespace {

// ---------------------------------------------------------------------------
// Palette

const Colour Accent = Rgb(92, 96, 196);
const Colour AccentDark = Rgb(58, 60, 146);
const Colour AccentLight = Rgb(136, 140, 228);
const Colour Ink = Grey(52);
const Colour White = Grey(255);

Canvas Blank(int w, int h) { return Canvas(w, h); }

Canvas FlipVertical(const Canvas& in) {
  Canvas out(in.Width(), in.Height());
  for (int y = 0; y < in.Height(); ++y)
    for (int x = 0; x < in.Width(); ++x) out.At(x, in.Height() - 1 - y) = in.At(x, y);
  return out;
}

Canvas FlipHorizontal(const Canvas& in) {
  Canvas out(in.Width(), in.Height());
  for (int y = 0; y < in.Height(); ++y)
    for (int x = 0; x < in.Width(); ++x) out.At(in.Width() - 1 - x, y) = in.At(x, y);
  return out;
}

Canvas Transpose(const Canvas& in) {
  Canvas out(in.Height(), in.Width());
  for (int y = 0; y < in.Height(); ++y)
    for (int x = 0; x < in.Width(); ++x) out.At(y, x) = in.At(x, y);
  return out;
}

// A 1-pixel outline of a shape, inside its edge.
Shape Outline(const Shape& shape, float width = 1.0f) { return Subtract(shape, Inset(shape, width)); }

// ---------------------------------------------------------------------------
// Check boxes: 13 x 15, the box in rows 1 to 13

Canvas CheckBox(bool checked, bool third, bool dimmed) {
  Canvas c = Blank(13, 15);
  Shape box = RoundRect(0, 1, 13, 14, 2.5f);
  Shape inner = Inset(box, 1);
  if (checked) {
    if (dimmed) {
      c.Fill(box, Grey(168));
      c.Fill(inner, Linear(0, 2, Grey(200), 0, 13, Grey(186)));
    } else {
      c.Fill(box, AccentDark);
      c.Fill(inner, Linear(0, 2, Rgb(118, 122, 222), 0, 13, Rgb(80, 84, 184)));
    }
    c.Fill(Polyline({{3.3f, 7.6f}, {5.6f, 10.0f}, {9.8f, 4.6f}}, 1.9f), dimmed ? Grey(244) : White);
    return c;
  }
  c.Fill(box, dimmed ? Grey(172) : Grey(122));
  c.Fill(inner, dimmed ? Solid(Grey(234)) : Linear(0, 2, White, 0, 13, Grey(236)));
  if (third) c.Fill(RoundRect(3.5f, 4.5f, 9.5f, 10.5f, 1.2f), dimmed ? Grey(172) : Accent);
  return c;
}

// ---------------------------------------------------------------------------
// Push button corners (5 x 5). The control draws the four edges as lines of
// four greys from the outside in and a ring of 219 inside them; the corners
// continue those lines around a rounded outline. They are cut from a 10 x 10
// button drawn with the same rule.

struct EdgeGreys {
  float lightSide[5];  // top and left, outermost first, then the ring
  float darkSide[5];   // bottom and right
};
const EdgeGreys Released = {{255, 246, 237, 228, 219}, {128, 150, 172, 194, 219}};
const EdgeGreys Pressed = {{128, 150, 172, 194, 219}, {246, 237, 228, 219, 219}};

float EdgeGrey(const float* greys, float depth) {
  // depth 0 is the middle of the outermost line
  if (depth <= 0) return greys[0];
  if (depth >= 4) return greys[4];
  int k = int(depth);
  float t = depth - k;
  return greys[k] + (greys[k + 1] - greys[k]) * t;
}

Canvas ButtonCorner(const EdgeGreys& greys, bool right, bool bottom) {
  Shape outline = RoundRect(0, 0, 10, 10, 3.2f);
  Canvas full(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float d = outline(px, py);
      if (d > 0.5f) continue;
      // The outward direction decides between the light and the dark side.
      float nx = outline(px + 0.25f, py) - outline(px - 0.25f, py);
      float ny = outline(px, py + 0.25f) - outline(px, py - 0.25f);
      float s = -(nx + ny);
      float t = std::clamp(0.5f + s * 3, 0.0f, 1.0f);
      float depth = -d - 0.5f;
      float g = EdgeGrey(greys.darkSide, depth) +
                (EdgeGrey(greys.lightSide, depth) - EdgeGrey(greys.darkSide, depth)) * t;
      // Anti-aliasing of the rounded outline only; the straight edges are whole pixels.
      float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
      full.At(x, y) = Grey(int(std::lround(g)), coverage);
    }
  Canvas corner(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) corner.At(x, y) = full.At(x + (right ? 5 : 0), y + (bottom ? 5 : 0));
  return corner;
}

// ---------------------------------------------------------------------------
// Scroll bars. A vertical bar's inner column is 13 pixels wide; the track is
// the control's grey gradient 154 -> 255 from left to right, the thumb body its
// lines RGB(178 - t, 178 - t, 231 - t), t = i * 72 / 12. The pieces are drawn
// for the top end of a vertical bar; the others are its mirror images.

Colour TrackColour(int i) { return Grey(154 - (154 - 255) * i / 12); }
Colour ThumbColour(int i) {
  int t = i * 72 / 12;
  return Rgb(178 - t, 178 - t, 231 - t);
}

// rows: height of the piece; trackEnd: the track's rounded end lies at row 0;
// thumbTop: first row of the thumb's rounded cap, or -1 for no thumb.
Canvas VerticalTrackPiece(int rows, bool trackEnd, int thumbTop) {
  Canvas c = Blank(13, rows);
  Shape track = trackEnd ? RoundRect(0, 0, 13, 40, 3) : Rect(0, -10, 13, 40);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 13; ++x) {
      float d = track(x + 0.5f, y + 0.5f);
      Colour col = TrackColour(x);
      // A soft shade under the track's end: it reads as a groove.
      if (trackEnd) {
        float depth = std::min(float(y) + 0.5f, 40.0f);
        float shade = std::clamp(1.0f - depth / 3.0f, 0.0f, 1.0f) * 0.16f;
        col = Mix(col, Grey(90), shade);
      }
      float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (coverage > 0) c.Blend(x, y, col, coverage);
    }
  if (thumbTop >= 0) {
    Shape thumb = RoundRect(0, float(thumbTop), 13, float(thumbTop) + 40, 3);
    c.Fill(thumb, [](float x, float) { return ThumbColour(std::clamp(int(x), 0, 12)); });
    // A light line along the cap's top edge.
    c.Fill(Intersect(Outline(thumb), Rect(0, float(thumbTop), 13, float(thumbTop) + 1.5f)),
           WithAlpha(White, 0.35f));
  }
  return c;
}

Canvas ScrollGrip() {
  Canvas c = Blank(13, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 13; ++x) c.At(x, y) = ThumbColour(x);
  for (int k = 0; k < 3; ++k) {
    int y = 2 + 2 * k;
    for (int x = 3; x < 10; ++x) {
      c.Blend(x, y, Rgb(62, 62, 120), 0.75f);
      c.Blend(x, y + 1, White, 0.45f);
    }
  }
  return c;
}

enum class Direction { Up, Down, Left, Right };

Canvas ArrowButton(Direction direction, bool pressed) {
  Canvas c = Blank(13, 13);
  Shape box = RoundRect(0, 0, 13, 13, 3);
  c.Fill(box, pressed ? Grey(132) : Grey(160));
  c.Fill(Inset(box, 1), pressed ? Linear(0, 1, Grey(196), 0, 12, Grey(224))
                                : Linear(0, 1, White, 0, 12, Grey(226)));
  float o = pressed ? 0.6f : 0.0f;
  float m = 6.5f + o;
  std::vector<std::pair<float, float>> tri;
  switch (direction) {
    case Direction::Up: tri = {{m - 3.4f, 8.1f + o}, {m + 3.4f, 8.1f + o}, {m, 4.3f + o}}; break;
    case Direction::Down: tri = {{m - 3.4f, 4.9f + o}, {m + 3.4f, 4.9f + o}, {m, 8.7f + o}}; break;
    case Direction::Left: tri = {{8.1f + o, m - 3.4f}, {8.1f + o, m + 3.4f}, {4.3f + o, m}}; break;
    case Direction::Right: tri = {{4.9f + o, m - 3.4f}, {4.9f + o, m + 3.4f}, {8.7f + o, m}}; break;
  }
  c.Fill(Inset(Polygon(tri), -0.25f), pressed ? AccentDark : Accent);
  return c;
}

// ---------------------------------------------------------------------------
// Edit field corners: the field is white and rounded, without a line.

Canvas EditCorner(bool right, bool bottom) {
  Canvas c = Blank(3, 3);
  float x0 = right ? -7.0f : 0.0f, y0 = bottom ? -7.0f : 0.0f;
  c.Fill(RoundRect(x0, y0, x0 + 10, y0 + 10, 3), White);
  return c;
}

// ---------------------------------------------------------------------------
// Tree signs: 15 x 17 cells, the connector through column 7 and row 8.

const Colour Connector = Grey(178);

enum class Sign { None, Plus, Minus, Unknown };

Canvas TreeCell(bool lineDown, bool branch, Sign sign, bool lineUp = true) {
  Canvas c = Blank(15, 17);
  int bottom = lineDown ? 17 : 9;
  if (lineUp || lineDown)
    for (int y = lineUp ? 0 : 8; y < bottom; ++y) c.Set(7, y, Connector);
  if (branch)
    for (int x = 7; x < 15; ++x) c.Set(x, 8, Connector);
  if (sign == Sign::None) return c;
  Shape box = RoundRect(3, 4, 12, 13, 2);
  c.Fill(box, sign == Sign::Unknown ? Grey(168) : Grey(128));
  c.Fill(Inset(box, 1), Linear(0, 5, White, 0, 12, Grey(228)));
  Colour mark = sign == Sign::Unknown ? Grey(112) : AccentDark;
  for (int x = 5; x <= 9; ++x) c.Set(x, 8, mark);
  if (sign != Sign::Minus)
    for (int y = 6; y <= 10; ++y) c.Set(7, y, mark);
  return c;
}

// ---------------------------------------------------------------------------
// Size grip: six raised dots in the bottom-right corner.

Canvas ZoomCorner() {
  Canvas c = Blank(14, 14);
  const int dots[6][2] = {{11, 11}, {8, 11}, {5, 11}, {11, 8}, {8, 8}, {11, 5}};
  for (const auto& d : dots) {
    c.Fill(Rect(float(d[0]) + 1, float(d[1]) + 1, float(d[0]) + 3, float(d[1]) + 3), White);
    c.Fill(Rect(float(d[0]), float(d[1]), float(d[0]) + 2, float(d[1]) + 2), Grey(132));
  }
  return c;
}

// ---------------------------------------------------------------------------
// Drive and folder pictures (16 x 16, shown on white)

void DrawFolder(Canvas& c, float x0, float y0, float x1, float y1) {
  float h = y1 - y0;
  Shape tab = RoundRect(x0, y0, x0 + (x1 - x0) * 0.45f, y0 + h * 0.3f, 1.2f);
  Shape back = RoundRect(x0, y0 + h * 0.15f, x1, y1, 1.4f);
  c.Fill(Union(tab, back), Rgb(196, 136, 32));
  c.Fill(Inset(Union(tab, back), 1), Rgb(240, 184, 72));
  Shape front = RoundRect(x0, y0 + h * 0.36f, x1, y1, 1.4f);
  c.Fill(front, Rgb(196, 136, 32));
  c.Fill(Inset(front, 1), Linear(0, y0 + h * 0.36f, Rgb(255, 226, 138), 0, y1, Rgb(246, 190, 70)));
}

Canvas FolderPicture() {
  Canvas c = Blank(16, 16);
  DrawFolder(c, 1, 2, 15, 14);
  return c;
}

void DrawDriveBody(Canvas& c, float y0, float y1) {
  Shape body = RoundRect(1, y0, 15, y1, 2);
  c.Fill(body, Grey(104));
  c.Fill(Inset(body, 1), Linear(0, y0, Grey(244), 0, y1, Grey(184)));
  float mid = (y0 + y1) / 2;
  c.Fill(Rect(3, mid - 0.5f, 10, mid + 0.5f), Grey(128));
  c.Fill(Circle(12.3f, mid, 1.2f), Rgb(60, 190, 90));
}

Canvas HardDisk() {
  Canvas c = Blank(16, 16);
  DrawDriveBody(c, 4.5f, 12);
  return c;
}

Canvas NetDisk() {
  Canvas c = Blank(16, 16);
  DrawDriveBody(c, 1.5f, 8.5f);
  c.Fill(Rect(7.5f, 8.5f, 8.5f, 13), Grey(90));
  c.Fill(Rect(2, 13, 14, 14), Grey(90));
  c.Fill(RoundRect(6, 11.5f, 10, 15.5f, 1), Accent);
  return c;
}

Canvas LaserDisk() {
  Canvas c = Blank(16, 16);
  c.Fill(Circle(8, 8, 7), Grey(132));
  c.Fill(Circle(8, 8, 6), Linear(2, 2, Rgb(214, 238, 255), 14, 14, Rgb(238, 210, 246)));
  c.Fill(Intersect(Circle(8, 8, 6), Polygon({{8, 8}, {2, 2}, {8, 0}})), WithAlpha(White, 0.7f));
  c.Fill(Intersect(Circle(8, 8, 6), Polygon({{8, 8}, {14, 14}, {8, 16}})), WithAlpha(White, 0.5f));
  c.Fill(Circle(8, 8, 2.2f), Grey(150));
  c.Fill(Circle(8, 8, 1.2f), White);
  return c;
}

Canvas RamDisk() {
  Canvas c = Blank(16, 16);
  Shape board = RoundRect(0.5f, 4, 15.5f, 11.5f, 1);
  c.Fill(board, Rgb(36, 110, 66));
  c.Fill(Inset(board, 1), Rgb(58, 150, 92));
  for (int k = 0; k < 3; ++k) c.Fill(Rect(2.0f + 4.3f * k, 5.5f, 5.2f + 4.3f * k, 9.5f), Grey(44));
  for (int x = 2; x < 15; x += 2) c.Fill(Rect(float(x), 11.5f, float(x) + 1, 13.5f), Rgb(212, 170, 60));
  return c;
}

Canvas Removable() {
  Canvas c = Blank(16, 16);
  Shape plug = Rect(5.5f, 1, 10.5f, 6);
  c.Fill(plug, Grey(120));
  c.Fill(Inset(plug, 1), Grey(222));
  c.Fill(Rect(6.5f, 2.5f, 7.5f, 3.5f), Grey(120));
  c.Fill(Rect(8.5f, 2.5f, 9.5f, 3.5f), Grey(120));
  Shape body = RoundRect(4, 5.5f, 12, 15, 1.8f);
  c.Fill(body, AccentDark);
  c.Fill(Inset(body, 1), Linear(0, 6, AccentLight, 0, 15, Accent));
  c.Fill(RoundRect(6, 9, 10, 12, 0.8f), WithAlpha(White, 0.55f));
  return c;
}

// ---------------------------------------------------------------------------
// Tool-bar and menu pictures (16 x 16, alpha kept)

Canvas Refresh() {
  Canvas c = Blank(16, 16);
  c.Fill(Arc(8, 8.5f, 5, 2.1f, -20, 250), Accent);
  // The arrow head at the arc's end (250 degrees: up, a little left of the top).
  c.Fill(Polygon({{5.2f, 0.6f}, {10.4f, 3.6f}, {5.0f, 6.8f}}), Accent);
  return c;
}

Canvas MakeDir() {
  Canvas c = Blank(16, 16);
  DrawFolder(c, 0.5f, 2, 13, 12.5f);
  c.Fill(Circle(11.5f, 11.5f, 4.2f), Rgb(40, 150, 70));
  c.Fill(Rect(9.3f, 10.8f, 13.7f, 12.2f), White);
  c.Fill(Rect(10.8f, 9.3f, 12.2f, 13.7f), White);
  return c;
}

Canvas DeleteMark() {
  Canvas c = Blank(16, 16);
  Shape cross = Union(Segment(4, 4, 12, 12, 2.6f), Segment(12, 4, 4, 12, 2.6f));
  c.Fill(Inset(cross, -0.8f), WithAlpha(Rgb(120, 20, 20), 0.35f));
  c.Fill(cross, Linear(0, 3, Rgb(236, 92, 80), 0, 13, Rgb(196, 44, 36)));
  return c;
}

Canvas Rename() {
  // A pencil over a line of text.
  Canvas c = Blank(16, 16);
  c.Fill(Rect(1, 13.5f, 15, 15), Accent);
  Shape body = Segment(5.2f, 10.8f, 12.6f, 3.4f, 3.8f);
  c.Fill(Inset(body, -0.8f), Rgb(150, 96, 24));
  c.Fill(body, Linear(4, 4, Rgb(255, 214, 110), 12, 12, Rgb(232, 158, 48)));
  c.Fill(Segment(11.6f, 4.4f, 13.2f, 2.8f, 3.8f), Rgb(226, 120, 130));  // the eraser
  c.Fill(Polygon({{1.6f, 14.4f}, {2.6f, 10.2f}, {5.8f, 13.4f}}), Rgb(238, 210, 160));
  c.Fill(Polygon({{1.6f, 14.4f}, {2.0f, 12.6f}, {3.4f, 14.0f}}), Grey(50));
  return c;
}

void DrawPage(Canvas& c, float x0, float y0, float x1, float y1, bool lines) {
  Shape page = Rect(x0, y0, x1, y1);
  c.Fill(page, Grey(108));
  c.Fill(Inset(page, 1), Linear(0, y0, White, 0, y1, Grey(236)));
  if (lines)
    for (float y = y0 + 3; y + 1 < y1 - 1; y += 2) c.Fill(Rect(x0 + 2, y, x1 - 2, y + 1), Grey(176));
}

Canvas CopyPicture() {
  Canvas c = Blank(16, 16);
  DrawPage(c, 1.5f, 1, 10, 11, false);
  DrawPage(c, 6, 5, 14.5f, 15, true);
  return c;
}

Canvas SelectionFrame(bool selected) {
  Canvas c = Blank(16, 16);
  c.Fill(Rect(1.5f, 1.5f, 14.5f, 14.5f), WithAlpha(White, 0.9f));
  Colour dash = selected ? Accent : Grey(128);
  for (int i = 1; i < 15; ++i) {
    if ((i / 2) % 2) continue;
    c.Set(i, 1, dash);
    c.Set(i, 14, dash);
    c.Set(1, i, dash);
    c.Set(14, i, dash);
  }
  for (int k = 0; k < 3; ++k) {
    float y = 4.0f + 3 * k;
    c.Fill(Rect(4, y, k == 2 ? 9.0f : 12.0f, y + 2), selected ? AccentLight : Grey(186));
  }
  return c;
}

// ---------------------------------------------------------------------------
// Tool-bar button caps (4 x 24) and separator. The control fills the middle
// with FillGradient from white to grey 161 (hot) or the reverse (pressed); the
// caps repeat that gradient row for row and round the ends.

Colour ToolbarRow(int y, bool pressed) {
  int top = pressed ? 161 : 255, bottom = pressed ? 255 : 161;
  return Grey(top - (top - bottom) * y / 23);
}

Canvas ToolbarCap(bool right, bool pressed) {
  Canvas c = Blank(4, 24);
  Shape pill = right ? RoundRect(-6, 0, 4, 24, 3.5f) : RoundRect(0, 0, 10, 24, 3.5f);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 4; ++x) {
      float coverage = 0;
      for (int s = 0; s < 9; ++s)
        coverage += pill(x + (s % 3 + 0.5f) / 3, y + (s / 3 + 0.5f) / 3) < 0 ? 1 : 0;
      coverage /= 9;
      if (coverage > 0) c.Blend(x, y, ToolbarRow(y, pressed), coverage);
    }
  return c;
}

Canvas ToolbarSeparator() {
  Canvas c = Blank(8, 24);
  for (int y = 3; y < 21; ++y) {
    c.Set(3, y, Grey(160));
    c.Set(4, y, White);
  }
  return c;
}

// ---------------------------------------------------------------------------
// Caption buttons (20 x 20), flattened by the caption bar onto its gradient

Canvas CloseButton(bool pressed) {
  Canvas c = Blank(20, 20);
  if (pressed) c.Fill(RoundRect(2, 2, 18, 18, 3), Linear(0, 2, Rgb(224, 84, 72), 0, 18, Rgb(190, 46, 38)));
  Shape cross = Union(Segment(6.5f, 6.5f, 13.5f, 13.5f, 1.9f), Segment(13.5f, 6.5f, 6.5f, 13.5f, 1.9f));
  c.Fill(cross, pressed ? White : Ink);
  return c;
}

Canvas MinimizeButton(bool pressed) {
  Canvas c = Blank(20, 20);
  if (pressed) c.Fill(RoundRect(2, 2, 18, 18, 3), WithAlpha(Grey(40), 0.28f));
  c.Fill(RoundRect(6, 12.5f, 14, 14.5f, 0.8f), pressed ? Grey(20) : Ink);
  return c;
}

// ---------------------------------------------------------------------------
// Cursors (32 x 32): black with a white outline, hot spots as the toolkit
// sets them.

Canvas CursorFrom(const Shape& glyph) {
  Canvas c = Blank(32, 32);
  c.Fill(Inset(glyph, -1.1f), White);
  c.Fill(glyph, Grey(0));
  return c;
}

Shape Translate(std::vector<std::pair<float, float>> points, float dx, float dy) {
  for (auto& p : points) {
    p.first += dx;
    p.second += dy;
  }
  return Polygon(points);
}

Canvas ArrowCursor() {
  // Tip at the hot spot (9, 9).
  return CursorFrom(Translate({{0, 0}, {0, 16.5f}, {4, 12.8f}, {6.8f, 18.6f}, {9.4f, 17.4f},
                               {6.7f, 11.8f}, {11.8f, 11.8f}},
                              9.2f, 9.1f));
}

Canvas IBeamCursor() {
  // Centred on the hot spot (10, 10).
  Shape beam = Union(Rect(10, 3, 11, 18),
                     Union(Union(Rect(7, 2, 10, 3), Rect(11, 2, 14, 3)),
                           Union(Rect(7, 18, 10, 19), Rect(11, 18, 14, 19))));
  return CursorFrom(beam);
}

// A double-headed arrow through (cx, cy) at the angle (degrees, 0 = along x).
Canvas DoubleArrowCursor(float cx, float cy, float angle) {
  const float a = angle * 3.14159265f / 180;
  float ux = std::cos(a), uy = std::sin(a), vx = -uy, vy = ux;
  const float L = 9.5f, head = 5.0f, wide = 4.6f, shaft = 1.05f;
  const float along[10] = {L, L - head, L - head, -(L - head), -(L - head), -L,
                           -(L - head), -(L - head), L - head, L - head};
  const float across[10] = {0, wide, shaft, shaft, wide, 0, -wide, -shaft, -shaft, -wide};
  std::vector<std::pair<float, float>> points;
  for (int i = 0; i < 10; ++i)
    points.push_back({cx + ux * along[i] + vx * across[i], cy + uy * along[i] + vy * across[i]});
  return CursorFrom(Polygon(points));
}

// ---------------------------------------------------------------------------
// Message-box pictures (32 x 32)

Canvas WarningPicture() {
  Canvas c = Blank(32, 32);
  Shape triangle = Inset(Polygon({{16, 5.5f}, {27.5f, 26.5f}, {4.5f, 26.5f}}), -2.2f);
  c.Fill(Inset(triangle, -0.6f), WithAlpha(Grey(40), 0.25f));
  c.Fill(triangle, Rgb(186, 118, 18));
  c.Fill(Inset(triangle, 1.2f), Linear(0, 4, Rgb(255, 214, 86), 0, 28, Rgb(244, 164, 36)));
  c.Fill(Segment(16, 12, 16, 19.5f, 3.2f), Grey(44));
  c.Fill(Circle(16, 24, 1.9f), Grey(44));
  return c;
}

Canvas QuestionPicture() {
  Canvas c = Blank(32, 32);
  Shape disc = Circle(16, 16, 14);
  c.Fill(Inset(disc, -0.6f), WithAlpha(Grey(40), 0.25f));
  c.Fill(disc, AccentDark);
  c.Fill(Inset(disc, 1.2f), Linear(0, 3, AccentLight, 0, 29, Accent));
  const float r = 4.4f, cx = 16, cy = 12.2f;
  float ex = cx + r * std::cos(0.785f), ey = cy + r * std::sin(0.785f);
  Shape mark = Union(Arc(cx, cy, r, 3.0f, 180, 405), Segment(ex, ey, 16, 18.2f, 3.0f));
  mark = Union(mark, Segment(16, 18.2f, 16, 19.6f, 3.0f));
  c.Fill(mark, White);
  c.Fill(Circle(16, 24.2f, 1.9f), White);
  return c;
}

// ---------------------------------------------------------------------------
// Header picture of the setup window (500 x 70)

void DrawBox(Canvas& c, float x, float y, float s);

Canvas HeaderPicture() {
  Canvas c = Blank(500, 70);
  c.Fill(Rect(0, 0, 500, 70), Linear(0, 0, Rgb(50, 54, 138), 500, 70, Rgb(118, 124, 214)));
  // Quiet diagonal bands and rings give depth without drawing attention.
  c.Fill(Polygon({{250, 0}, {330, 0}, {260, 70}, {180, 70}}), WithAlpha(White, 0.05f));
  c.Fill(Polygon({{345, 0}, {372, 0}, {302, 70}, {275, 70}}), WithAlpha(White, 0.06f));
  c.Fill(Arc(452, 34, 58, 14, 0, 360), WithAlpha(White, 0.05f));
  c.Fill(Arc(452, 34, 30, 3, 0, 360), WithAlpha(White, 0.08f));
  c.Fill(Circle(40, 80, 60), WithAlpha(White, 0.04f));
  // Three chevrons: things are moving in.
  for (int k = 0; k < 3; ++k) {
    float x = 30.0f + 22 * k;
    c.Fill(Polyline({{x, 22}, {x + 12, 35}, {x, 48}}, 5), WithAlpha(White, 0.18f + 0.14f * k));
  }
  DrawBox(c, 452, 35, 0.95f);
  c.Fill(Rect(0, 68, 500, 69), WithAlpha(White, 0.25f));
  c.Fill(Rect(0, 69, 500, 70), WithAlpha(Grey(0), 0.35f));
  return c;
}

// A package box with an arrow going into it, centred on (x, y); s = 1 is about
// 60 pixels high. Shared by the header picture and the icon.
void DrawBox(Canvas& c, float x, float y, float s) {
  auto P = [&](float px, float py) { return std::pair<float, float>{x + px * s, y + py * s}; };
  const Colour edge = Rgb(120, 72, 24);
  Shape left = Polygon({P(-26, -8), P(0, 2), P(0, 30), P(-26, 20)});
  Shape right = Polygon({P(0, 2), P(26, -8), P(26, 20), P(0, 30)});
  Shape inside = Polygon({P(-26, -8), P(0, -18), P(26, -8), P(0, 2)});
  c.Fill(Inset(Union(Union(left, right), inside), -1.2f * s), edge);
  c.Fill(inside, Rgb(150, 96, 40));
  c.Fill(left, Linear(x - 26 * s, 0, Rgb(236, 176, 104), x, 0, Rgb(214, 150, 80)));
  c.Fill(right, Linear(x, 0, Rgb(196, 132, 66), x + 26 * s, 0, Rgb(172, 112, 52)));
  // Open flaps.
  c.Fill(Polygon({P(-26, -8), P(0, 2), P(-10, 10), P(-36, 0)}), Rgb(244, 196, 130));
  c.Fill(Polygon({P(0, 2), P(26, -8), P(36, 0), P(10, 10)}), Rgb(226, 170, 104));
  // The arrow.
  Shape arrow = Union(Rect(x - 5 * s, y - 34 * s, x + 5 * s, y - 12 * s),
                      Polygon({P(-12, -14), P(12, -14), P(0, -1)}));
  c.Fill(Inset(arrow, -1.2f * s), WithAlpha(Grey(255), 0.9f));
  c.Fill(arrow, Linear(0, y - 34 * s, Rgb(90, 200, 120), 0, y, Rgb(34, 150, 70)));
}

SkinPicture Picture(const char* name, Canvas canvas, bool upsideDown = false) {
  return SkinPicture{name, std::move(canvas), upsideDown};
}

}  // namespace

std::vector<SkinPicture> DrawDefaultSkin() {
  std::vector<SkinPicture> p;
  p.push_back(Picture("check6", CheckBox(false, true, true)));
  p.push_back(Picture("check5", CheckBox(false, true, false)));
  p.push_back(Picture("check4", CheckBox(true, false, true)));
  p.push_back(Picture("check3", CheckBox(true, false, false)));
  p.push_back(Picture("check2", CheckBox(false, false, true)));
  p.push_back(Picture("check1", CheckBox(false, false, false)));
  p.push_back(Picture("ltupbutton", ButtonCorner(Released, false, false)));
  p.push_back(Picture("rtupbutton", ButtonCorner(Released, true, false)));
  p.push_back(Picture("rbupbutton", ButtonCorner(Released, true, true)));
  p.push_back(Picture("rtdwnbutton", ButtonCorner(Pressed, true, false)));
  p.push_back(Picture("lbdwnbutton", ButtonCorner(Pressed, false, true)));
  p.push_back(Picture("rbdwnbutton", ButtonCorner(Pressed, true, true)));
  p.push_back(Picture("ltdwnbutton", ButtonCorner(Pressed, false, false)));
  p.push_back(Picture("lbupbutton", ButtonCorner(Released, false, true)));

  // Vertical top pieces, from which all four ends are made.
  Canvas border = VerticalTrackPiece(3, true, -1);
  Canvas cap = VerticalTrackPiece(3, false, 0);
  Canvas joined[3] = {VerticalTrackPiece(3, true, 0), VerticalTrackPiece(4, true, 1),
                      VerticalTrackPiece(5, true, 2)};
  auto left = [](const Canvas& top) { return Transpose(top); };
  auto rightOf = [](const Canvas& top) { return FlipHorizontal(Transpose(top)); };
  auto bottomOf = [](const Canvas& top) { return FlipVertical(top); };
  p.push_back(Picture("rightborder", rightOf(border)));
  p.push_back(Picture("rightreiter3", rightOf(cap)));
  p.push_back(Picture("rightreiter2", rightOf(joined[2])));
  p.push_back(Picture("rightreiter1", rightOf(joined[1])));
  p.push_back(Picture("rightreiter0", rightOf(joined[0])));
  p.push_back(Picture("leftborder", left(border)));
  p.push_back(Picture("leftreiter3", left(cap)));
  p.push_back(Picture("leftreiter2", left(joined[2])));
  p.push_back(Picture("leftreiter1", left(joined[1])));
  p.push_back(Picture("leftreiter0", left(joined[0])));
  p.push_back(Picture("topborder", border));
  p.push_back(Picture("topreiter3", cap));
  p.push_back(Picture("topreiter2", joined[2]));
  p.push_back(Picture("topreiter1", joined[1]));
  p.push_back(Picture("topreiter0", joined[0]));
  p.push_back(Picture("bottomborder", bottomOf(border)));
  p.push_back(Picture("bottomreiter3", bottomOf(cap)));
  p.push_back(Picture("bottomreiter2", bottomOf(joined[2])));
  p.push_back(Picture("bottomreiter1", bottomOf(joined[1])));
  p.push_back(Picture("bottomreiter0", bottomOf(joined[0])));

  p.push_back(Picture("defcur11", ArrowCursor(), true));
  p.push_back(Picture("Ibeamcur", IBeamCursor(), true));
  p.push_back(Picture("ltedit", EditCorner(false, false)));
  p.push_back(Picture("lbedit", EditCorner(false, true)));
  p.push_back(Picture("rtedit", EditCorner(true, false)));
  p.push_back(Picture("rbedit", EditCorner(true, true)));
  p.push_back(Picture("vscrollgrip", ScrollGrip()));
  p.push_back(Picture("hscrollgrip", Transpose(ScrollGrip())));
  p.push_back(Picture("leftarrowup", ArrowButton(Direction::Left, false)));
  p.push_back(Picture("leftarrowdown", ArrowButton(Direction::Left, true)));
  p.push_back(Picture("rightarrowup", ArrowButton(Direction::Right, false)));
  p.push_back(Picture("rightarrowdown", ArrowButton(Direction::Right, true)));
  p.push_back(Picture("uparrowup", ArrowButton(Direction::Up, false)));
  p.push_back(Picture("downarrowup", ArrowButton(Direction::Down, false)));
  p.push_back(Picture("uparrowdown", ArrowButton(Direction::Up, true)));
  p.push_back(Picture("downarrowdown", ArrowButton(Direction::Down, true)));
  p.push_back(Picture("save4", Removable()));
  p.push_back(Picture("ramdiskbmp", RamDisk()));
  p.push_back(Picture("folderbmp", FolderPicture()));
  p.push_back(Picture("harddiskbmp", HardDisk()));
  p.push_back(Picture("laserdiskbmp", LaserDisk()));
  p.push_back(Picture("netdiskbmp", NetDisk()));
  p.push_back(Picture("nothingbmp", Blank(15, 17)));
  p.push_back(Picture("emptysign1", TreeCell(true, true, Sign::None)));
  p.push_back(Picture("emptysign2", TreeCell(false, true, Sign::None)));
  p.push_back(Picture("plussign1", TreeCell(true, true, Sign::Plus)));
  p.push_back(Picture("plussign2", TreeCell(false, true, Sign::Plus)));
  p.push_back(Picture("unkownsign1", TreeCell(true, true, Sign::Unknown)));
  p.push_back(Picture("unkownsign2", TreeCell(false, true, Sign::Unknown)));
  p.push_back(Picture("zoomcorner", ZoomCorner()));
  p.push_back(Picture("vertlinebmp", TreeCell(true, false, Sign::None)));
  p.push_back(Picture("minussign1", TreeCell(true, true, Sign::Minus)));
  p.push_back(Picture("minussign2", TreeCell(false, true, Sign::Minus)));
  p.push_back(Picture("refresh", Refresh()));
  p.push_back(Picture("makedirbmp", MakeDir()));
  p.push_back(Picture("deletebmp", DeleteMark()));
  p.push_back(Picture("down24left", ToolbarCap(false, true)));
  p.push_back(Picture("down24right", ToolbarCap(true, true)));
  p.push_back(Picture("up24left", ToolbarCap(false, false)));
  p.push_back(Picture("up24right", ToolbarCap(true, false)));
  p.push_back(Picture("tbsep", ToolbarSeparator()));
  p.push_back(Picture("rename", Rename()));
  p.push_back(Picture("WEcur", DoubleArrowCursor(10.5f, 10.5f, 0), true));
  p.push_back(Picture("NWSEcur", DoubleArrowCursor(10.5f, 11.5f, 45), true));
  p.push_back(Picture("NScur", DoubleArrowCursor(11.5f, 11.5f, 90), true));
  p.push_back(Picture("NESWcur", DoubleArrowCursor(10.5f, 10.5f, -45), true));
  p.push_back(Picture("closebmp1", CloseButton(false)));
  p.push_back(Picture("minimizebmp1", MinimizeButton(false)));
  p.push_back(Picture("minimizebmp2", MinimizeButton(true)));
  p.push_back(Picture("copybmp", CopyPicture()));
  p.push_back(Picture("insthead", HeaderPicture()));
  p.push_back(Picture("warnbmp", WarningPicture()));
  p.push_back(Picture("askbmp", QuestionPicture()));
  p.push_back(Picture("unselectall", SelectionFrame(false)));
  p.push_back(Picture("selectallbmp", SelectionFrame(true)));
  p.push_back(Picture("closebmp2", CloseButton(true)));
  if (p.size() != 90) throw std::logic_error("the default skin has 90 pictures");
  return p;
}

Canvas DrawIcon(int size) {
  Canvas c(size, size);
  // The box drawing is about 72 units wide and 66 high around its centre.
  float s = size / 76.0f;
  DrawBox(c, size / 2.0f, size * 0.56f, s);
  return c;
}

}  // namespace skin
