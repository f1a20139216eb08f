// In-memory images: the block layout, blending, flattening, compositing and
// gradients, with the worked examples of the controls' drawing rules.
#include <gtest/gtest.h>

#include <cstring>

#include "files/disk_file.h"
#include "images/image.h"
#include "images/png_decoder.h"
#include "images/png_writer.h"

namespace {

// Assembles the value byte by byte, so the result does not depend on the machine's byte order or
// on alignment. The top byte is widened first because shifting a value of 128 or more by 24 would
// overflow an int.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

TEST(Image, BlocksHaveThePlatformBitmapLayout) {
  Image image;
  CreateImage8(image, 5, 3, 256);
  // The offsets follow the platform's 40-byte bitmap header: width at 4, height at 8, planes at
  // 12, bits per pixel at 14, compression at 16 and the number of colours used at 32.
  const std::uint8_t* h = image.Block();
  EXPECT_EQ(Le32(h), 40u);
  EXPECT_EQ(Le32(h + 4), 5u);
  EXPECT_EQ(Le32(h + 8), 3u);  // positive: bottom-up
  EXPECT_EQ(Le16(h + 12), 1u);
  EXPECT_EQ(Le16(h + 14), 8u);
  EXPECT_EQ(Le32(h + 16), 0u);
  EXPECT_EQ(Le32(h + 32), 256u);
  // Rows are padded to a multiple of 4 bytes, so 5 one-byte pixels take 8. The colour table
  // between header and rows takes 256 * 4 = 1024 bytes.
  EXPECT_EQ(image.Stride(), 8u);
  EXPECT_EQ(PixelRows(image), image.Block() + 40 + 1024);
  EXPECT_EQ(image.BlockSize(), 40u + 1024 + 8 * 3);

  CreateImage24(image, 3, 2);  // 9 bytes a row, padded to 12
  EXPECT_EQ(image.Stride(), 12u);
  EXPECT_EQ(Le32(image.Block() + 32), 0u);
  EXPECT_EQ(image.BlockSize(), 40u + 24);

  CreateImage32(image, 2, 3);
  // Picture row 0 is the last stored row.
  EXPECT_EQ(PixelAt(image, 1, 0), PixelRows(image) + 2 * 8 + 4);
  // With three rows, picture row y is stored row 2 - y, so the bottom row opens the pixel data.
  EXPECT_EQ(PixelAt(image, 0, 2), PixelRows(image));

  WhitePixelImage(image);
  EXPECT_EQ(image.Width(), 1);
  EXPECT_EQ(image.Pixel(0, 0), OpaqueWhite);
  FreeImage(image);
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Width(), 0);
}

TEST(Image, BlendColourFollowsTheStraightAlphaRule) {
  struct Case {
    PixelValue pixel, colour, expected;
  };
  // The weights are w1 = (255 - ca) * pa for the pixel and w2 = ca * 255 for the colour. In the
  // first case they are 32385 and 32640, giving 255 * 32640 / 65025 = 128, and the alpha stays at
  // the larger value, 255. In the last case the channel is 4889600 / 40768 = 119, cut and not
  // rounded.
  const Case cases[] = {
      {0xFF000000, 0x80FFFFFF, 0xFF808080},  // black, white at 128: grey 128
      {0xFF123456, 0x00FFFFFF, 0xFF123456},  // transparent colour: nothing
      {0x00123456, 0x40ABCDEF, 0x40ABCDEF},  // transparent pixel: becomes the colour
      {0xFF102030, 0xFFA0B0C0, 0xFFA0B0C0},  // opaque colour covers
      // pa 64, ca 128: w1 = 127 * 64 = 8128, w2 = 128 * 255 = 32640; alpha max(64, 128)
      {0x40000000 | 200, 0x80000000 | 100, 0x80000000 | ((100 * 32640 + 200 * 8128) / 40768)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlendedPixel(c.pixel, c.colour), c.expected) << std::hex << c.pixel << " " << c.colour;
    std::uint8_t bytes[4];
    std::memcpy(bytes, &c.pixel, 4);
    // The form that changes four bytes in place must agree with the one that returns a value.
    BlendColour(bytes, c.colour);
    PixelValue got;
    std::memcpy(&got, bytes, 4);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Image, FlattenOnGradientResolvesTransparencyRowByRow) {
  // Three rows over the caption bar's gradient: grey 143 at the bottom, white
  // at the top. Stored row r's background: 143 - (143 - 255) * r / 2.
  const PixelValue bottom = 0xFF8F8F8F, top = OpaqueWhite;
  Image image;
  CreateImage32(image, 3, 3);
  for (int y = 0; y < 3; ++y) {
    image.SetPixel(0, y, 0x00000000);  // transparent
    image.SetPixel(1, y, 0xFF204060);  // opaque
    image.SetPixel(2, y, 0x80FF0000);  // half-transparent red
  }
  FlattenOnGradient(image, bottom, top);
  // The formula counts stored rows from the bottom, this array picture rows from the top. The
  // middle row is the same either way: 143 + 112 / 2 = 199.
  const int background[3] = {255, 199, 143};  // picture rows 0 (top) to 2
  for (int y = 0; y < 3; ++y) {
    int g = background[y];
    EXPECT_EQ(image.Pixel(0, y), MakePixel(std::uint8_t(g), std::uint8_t(g), std::uint8_t(g)));
    EXPECT_EQ(image.Pixel(1, y), 0xFF204060u);
    // The background is opaque, so the two weights add up to 255 and the result is opaque. On the
    // middle row red is (32640 + 25273) / 255 = 227 and the other channels are 25273 / 255 = 99.
    std::uint8_t red = std::uint8_t((255 * 128 + g * 127) / 255), other = std::uint8_t(g * 127 / 255);
    EXPECT_EQ(image.Pixel(2, y), MakePixel(red, other, other));
  }

  // A colour that is not opaque changes nothing.
  Image kept;
  CreateImage32(kept, 1, 2);
  kept.SetPixel(0, 0, 0x10203040);
  kept.SetPixel(0, 1, 0x00000000);
  // The first call has a bottom colour with alpha 254, the second a top colour with alpha 0.
  // Either one is enough to leave the whole image alone, its transparent pixel included.
  FlattenOnGradient(kept, 0xFEFFFFFF, OpaqueWhite);
  FlattenOnGradient(kept, OpaqueWhite, 0);
  EXPECT_EQ(kept.Pixel(0, 0), 0x10203040u);
  EXPECT_EQ(kept.Pixel(0, 1), 0u);

  // One row takes the bottom colour.
  Image one;
  CreateImage32(one, 1, 1);
  one.SetPixel(0, 0, 0);
  // The row formula divides by the height minus 1, which is 0 here, so a single row needs a case
  // of its own.
  FlattenOnGradient(one, bottom, top);
  EXPECT_EQ(one.Pixel(0, 0), bottom);
}

TEST(Image, CompositeImageIsCutToTheTarget) {
  Image source;
  CreateImage32(source, 3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) source.SetPixel(x, y, MakePixel(std::uint8_t(10 * x + 1), std::uint8_t(y + 1), 0));
  struct Case {
    int x, y;
    // target pixel -> source pixel (sx, sy), or -1 where untouched
    int expect[2][4][2];
  };
  // The target is 4 x 2 and the source 3 x 2. An offset of -2 leaves source column 2 in target
  // column 0, and (3, 1) leaves one corner pixel. The last three cases lie just outside: x = 4 is
  // the target's width, x = -3 minus the source's width and y = 2 the target's height. Nothing may
  // be written there.
  const Case cases[] = {
      {-2, 0, {{{2, 0}, {-1, -1}, {-1, -1}, {-1, -1}}, {{2, 1}, {-1, -1}, {-1, -1}, {-1, -1}}}},
      {3, 1, {{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}, {{-1, -1}, {-1, -1}, {-1, -1}, {0, 0}}}},
      {1, -1, {{{-1, -1}, {0, 1}, {1, 1}, {2, 1}}, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}}},
      {4, 0, {{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}}},
      {-3, 0, {{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}}},
      {0, 2, {{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}}},
  };
  const PixelValue ground = 0xFF777777;
  for (const Case& c : cases) {
    Image target;
    CreateImage32(target, 4, 2);
    // Equal end colours make the gradient a plain fill, and the grey occurs nowhere in the source,
    // so a stray write shows.
    FillGradient(target, ground, ground);
    CompositeImage(target, c.x, c.y, source);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        const int* s = c.expect[y][x];
        PixelValue want = s[0] < 0 ? ground : source.Pixel(s[0], s[1]);
        EXPECT_EQ(target.Pixel(x, y), want) << "at " << c.x << "," << c.y << " pixel " << x << "," << y;
      }
  }
  // Blending, not copying: a half-transparent source mixes with the target.
  Image target, glass;
  CreateImage32(target, 1, 1);
  target.SetPixel(0, 0, 0xFF000000);
  CreateImage32(glass, 1, 1);
  glass.SetPixel(0, 0, 0x80FFFFFF);
  CompositeImage(target, 0, 0, glass);
  EXPECT_EQ(target.Pixel(0, 0), 0xFF808080u);
}

TEST(Image, FillGradientRunsFromTopToBottom) {
  Image image;
  CreateImage32(image, 2, 2);
  FillGradient(image, OpaqueWhite, 0xFFA1A1A1);
  EXPECT_EQ(image.Pixel(1, 0), OpaqueWhite);
  EXPECT_EQ(image.Pixel(1, 1), 0xFFA1A1A1u);

  // All four bytes, with truncating division: 24 rows from white to 161.
  CreateImage32(image, 1, 24);
  // The division is cut before the subtraction: 940 / 23 gives 40 and so grey 215, where cutting
  // the exact 214.13 at the end would give 214. Alpha runs along the gradient like the colour
  // channels; a bottom colour that is not opaque is allowed here, unlike in FlattenOnGradient.
  FillGradient(image, OpaqueWhite, 0x00A1A1A1);
  // grey 255 - 94 * 10 / 23 = 215, alpha 255 - 255 * 10 / 23 = 145
  EXPECT_EQ(image.Pixel(0, 10), 0x91D7D7D7u);
  EXPECT_EQ(image.Pixel(0, 23), 0x00A1A1A1u);

  CreateImage32(image, 3, 1);
  // A single row takes the top colour, whereas FlattenOnGradient gives it the bottom one. The
  // argument order differs as well: here the top colour comes first.
  FillGradient(image, 0xFF010203, 0xFFFFFFFF);
  EXPECT_EQ(image.Pixel(2, 0), 0xFF010203u);
}

TEST(Image, ConvertsPaletteImagesThroughTheirColourTable) {
  Image palette;
  CreateImage8(palette, 3, 1, 256);
  std::memset(palette.ColourTable(), 0, 1024);
  // Four different bytes reveal any swapped channel: lowest byte first they read 0x04030201. The
  // expected value also shows that the entry's alpha is carried over and not replaced by 255.
  const std::uint8_t entry[4] = {1, 2, 3, 4};  // blue, green, red, alpha
  std::memcpy(palette.ColourTable() + 7 * 4, entry, 4);
  PixelRows(palette)[0] = 7;
  PixelRows(palette)[1] = 0;
  PixelRows(palette)[2] = 7;
  Image wide;
  ConvertToImage32(wide, palette);
  EXPECT_EQ(wide.BitsPerPixel(), 32u);
  EXPECT_EQ(wide.Pixel(0, 0), 0x04030201u);
  EXPECT_EQ(wide.Pixel(1, 0), 0u);
  EXPECT_EQ(wide.Pixel(2, 0), 0x04030201u);
}

TEST(PngWriter, WritesFilesTheDecoderReadsBack) {
  for (int size : {1, 3, 200}) {  // 200 x 200 x 4 needs two stored blocks
    Image picture;
    CreateImage32(picture, size, size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) picture.SetPixel(x, y, MakePixel(std::uint8_t(x), std::uint8_t(y), 7, std::uint8_t(x ^ y)));
    std::vector<std::uint8_t> file = EncodeImagePng(picture);
    BufferedReader reader;
    reader.OpenMemory("written.png", file.data(), std::uint32_t(file.size()));
    Image back;
    DecodePng(back, reader);
    ASSERT_EQ(back.Width(), size);
    ASSERT_EQ(back.Height(), size);
    // The comparison covers every byte, so colour must survive under full transparency too. On the
    // diagonal x ^ y is 0, yet the channels x, y and 7 have to come back unchanged.
    EXPECT_EQ(std::memcmp(PixelRows(back), PixelRows(picture), std::size_t(size) * size * 4), 0);
  }
}

}  // namespace
