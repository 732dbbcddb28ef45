/*
 * Post-processing passes over a kW by kH (160 by 100) picture: scenes draw into sceneBufferA or
 * sceneBufferB, and these functions blend, smear, shift, pixelate, ripple, jitter or fog them into
 * frameBuffer. Scene buffers step rows by kSceneBufferPitch and the frame by kFrameWidth, so each
 * pass reads through sourceRow and writes through frameRow. Most copies read only sceneBufferA, so
 * it must hold the finished scene before they run. Each pass covers only the top-left 160 by 100
 * pixels of its buffers; smearRows and edgeCrush then work on the frame in place.
 */
#include "timeline/toolkit.h"

#include "display/cell_image.h"
#include "effects/span_buffer.h"
#include "math/same_math.h"
#include "render/mesh_drawers.h"

#include <cmath>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

uint32_t sceneBufferA[kSceneBufferPitch * kSceneBufferARows];
uint32_t sceneBufferB[kSceneBufferPitch * kSceneBufferBRows];

namespace {

constexpr int kW = 160, kH = 100;

// The frame and the scene buffers have different pitches; using the wrong helper shears every row
// after the first.
uint32_t* frameRow(int y) {
    return frameBuffer + y * kFrameWidth;
}
const uint32_t* sourceRow(const uint32_t* buffer, int y) {
    return buffer + y * kSceneBufferPitch;
}

} // namespace

void skyPass(const Matrix4& view) {
    resetSpanBuffer();
    drawMeshSpans(view);
    resolveSpanBuffer();
}

// Pitch counts uint32_t entries, not bytes; only the 160 by 100 area is set to 1.
void resetDepth(uint32_t* depth, int pitch) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) depth[y * pitch + x] = 1;
}

#if defined(__SSE2__)
namespace {

// Four pixels of the blend below at once, each channel in a 16-bit lane (for weights 0..128 no
// product or sum leaves 16 bits). Red and green carry the low bits of both products into their
// sum, (a wa + b wb) >> 7; blue loses them first, (a wa >> 7) + (b wb >> 7), as the packed 32-bit
// arithmetic does. Each channel wraps at 256 and the top byte is cleared.
inline __m128i blendFour(__m128i a, __m128i b, __m128i wa, __m128i wb) {
    // After bytes are unpacked to 16-bit lanes, lanes 0 and 4 hold the blue of the two pixels in
    // each half, which is what the blue mask selects.
    const __m128i zero = _mm_setzero_si128(), blue = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1),
                  low = _mm_set1_epi16(255);
    auto half = [&](__m128i a16, __m128i b16) {
        const __m128i pa = _mm_mullo_epi16(a16, wa), pb = _mm_mullo_epi16(b16, wb);
        const __m128i carried = _mm_srli_epi16(_mm_add_epi16(pa, pb), 7);
        const __m128i lost = _mm_add_epi16(_mm_srli_epi16(pa, 7), _mm_srli_epi16(pb, 7));
        return _mm_and_si128(_mm_or_si128(_mm_and_si128(blue, lost), _mm_andnot_si128(blue, carried)), low);
    };
    // Each channel is already cut to 255, so the saturating pack never clamps; the alpha lanes are
    // computed and then cleared by the final mask.
    const __m128i pixels = _mm_packus_epi16(half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                            half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
    return _mm_and_si128(pixels, _mm_set1_epi32(0xFFFFFF));
}

} // namespace
#endif

// w is a's share out of 128 and b gets the rest: w 64, a 0xFF0000, b 0 gives red (255 * 64) >> 7 =
// 127, so 0x7F0000. Red and blue share one 32-bit multiply, and the output's top byte is always 0.
void blendBuffers(int w, const uint32_t* a, const uint32_t* b) {
    uint32_t wa = uint32_t(w), wb = uint32_t(128 - w);
#if defined(__SSE2__)
    static_assert(kW % 4 == 0);
    // Weights outside 0..128 fall through to the scalar loop, where 16-bit lanes are not involved.
    if (w >= 0 && w <= 128) {
        const __m128i weightA = _mm_set1_epi16(int16_t(w)), weightB = _mm_set1_epi16(int16_t(128 - w));
        for (int y = 0; y < kH; ++y) {
            const uint32_t *ra = sourceRow(a, y), *rb = sourceRow(b, y);
            uint32_t* out = frameRow(y);
            for (int x = 0; x < kW; x += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                 blendFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ra + x)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(rb + x)), weightA,
                                           weightB));
        }
        return;
    }
#endif
    for (int y = 0; y < kH; ++y) {
        const uint32_t *ra = sourceRow(a, y), *rb = sourceRow(b, y);
        uint32_t* out = frameRow(y);
        for (int x = 0; x < kW; ++x) {
            uint32_t redBlue =
                ((((ra[x] & 0xFF00FF) * wa) >> 7) + (((rb[x] & 0xFF00FF) * wb) >> 7)) & 0xFF00FF;
            uint32_t green = ((((ra[x] & 0xFF00) * wa) >> 7) + (((rb[x] & 0xFF00) * wb) >> 7)) & 0xFF00;
            out[x] = redBlue | green;
        }
    }
}

namespace {

// A running mean along the row: each channel becomes ((n - 1) * previous + current) / n, starting
// from r, g, b. The running values keep the bits below each channel, carrying precision from pixel
// to pixel; only the stored pixel is masked. Each pixel is read before it is written, so in and
// out may be the same row.
void smearRow(const uint32_t* in, uint32_t* out, uint32_t n, uint32_t r, uint32_t g, uint32_t b) {
    if (n == 1) {
        // Each channel divided by 1 is the pixel's own: the row as it is, the top byte cleared.
        for (int x = 0; x < kW; ++x) out[x] = in[x] & 0xFFFFFF;
        return;
    }
    if (n < kSmallDivisors) {
        // Each channel's sum is at most n times its greatest value, under 2^31: a multiply and a
        // shift give each quotient, where a division would hold up the next pixel.
        const SmallDivider divide = smallDivider(n);
        for (int x = 0; x < kW; ++x) {
            uint32_t c = in[x];
            r = divide((n - 1) * r + (c & 0xFF0000));
            g = divide((n - 1) * g + (c & 0xFF00));
            b = divide((n - 1) * b + (c & 0xFF));
            out[x] = (r & 0xFF0000) | (g & 0xFF00) | b;
        }
        return;
    }
    for (int x = 0; x < kW; ++x) {
        uint32_t c = in[x];
        r = ((n - 1) * r + (c & 0xFF0000)) / n;
        g = ((n - 1) * g + (c & 0xFF00)) / n;
        b = ((n - 1) * b + (c & 0xFF)) / n;
        out[x] = (r & 0xFF0000) | (g & 0xFF00) | b;
    }
}

} // namespace

// start is a grey level copied into all three channels as each row's starting mean, e.g. 127 gives
// r = 0x7F0000; n below 1 becomes 1.
void smearRows(uint32_t n, uint32_t start) {
    if (n < 1) n = 1;
    for (int y = 0; y < kH; ++y) smearRow(frameRow(y), frameRow(y), n, start * 0x10000, start * 0x100, start);
}

// Each row's mean starts at its own first pixel, so the left edge does not fade in from another
// colour.
void wavySmear(uint32_t (*rowN)(int y, double pathTime), double pathTime) {
    for (int y = 0; y < kH; ++y) {
        const uint32_t* in = sourceRow(sceneBufferA, y);
        uint32_t n = rowN(y, pathTime);
        if (n < 1) n = 1;
        smearRow(in, frameRow(y), n, in[0] & 0xFF0000, in[0] & 0xFF00, in[0] & 0xFF);
    }
}

// The double modulo keeps negative shifts in range: x 0, k -3 reads column 157.
void wrapShiftHorizontal(int k) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) frameRow(y)[x] = sourceRow(sceneBufferA, y)[((x + k) % kW + kW) % kW];
}

void wrapShiftVertical(int k) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) frameRow(y)[x] = sourceRow(sceneBufferA, ((y + k) % kH + kH) % kH)[x];
}

void pixelate(int level) {
    if (level < 0) level = 0;
    if (level > 15) level = 15;
    // The mask clears the low level bits of x and y, so each 2^level block repeats its top-left
    // pixel: level 2 makes x 7 read x 4. From level 8 on the mask is 0 and every pixel takes pixel
    // (0, 0).
    int mask = (0xFF >> level) << level;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) frameRow(y)[x] = sourceRow(sceneBufferA, y & mask)[x & mask];
}

void rippleCopy(int q, double f, int32_t clock) {
    if (q > 16) q = 16; // the margin around the picture is 16 pixels
    if (q < -16) q = -16;
    // The shift across depends on the row alone and the shift down on the column alone: a sine
    // each, not two a pixel.
    int dxOfRow[kH] = {}, dyOfColumn[kW] = {};
    if (q != 0) {
        for (int y = 0; y < kH; ++y) dxOfRow[y] = int(q * sameSin(y * f + clock / 256.0));
        for (int x = 0; x < kW; ++x) dyOfColumn[x] = int(q * sameSin(x * f + clock / 256.0));
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            frameRow(y)[x] =
                sourceRow(sceneBufferA, 16 + y + dyOfColumn[x])[16 + x + dxOfRow[y]]; // in the margin
}

void jitterCopy(int32_t clock) {
    // u % 11 + 95 shifts rows by -5..+5 and u % 7 + 150 shifts columns by -10..-4, both wrapping;
    // u steps by 29 each pixel, so neighbouring pixels jump differently.
    uint32_t u = uint32_t(clock / 512) & 0xFF;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            frameRow(y)[x] = sourceRow(
                sceneBufferA, int((u % 11 + 95 + uint32_t(y)) % 100))[(u % 7 + 150 + uint32_t(x)) % 160];
            u = (u + 29) % 65537;
        }
}

void edgeCrush(int e) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Left columns lose the low four bits of green and blue; columns past kW - e lose
            // those of red and blue.
            if (x < e) frameRow(y)[x] &= 0xFFF0F0;
            if (x > kW - e) frameRow(y)[x] &= 0xF0FFF0;
        }
}

// All 32 bits are flipped, the top byte included.
void invertBuffer(const uint32_t* a, uint32_t* b) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            b[y * kSceneBufferPitch + x] = a[y * kSceneBufferPitch + x] ^ 0xFFFFFFFFu;
}

void fillArea(uint32_t* buffer, int pitch, uint32_t colour) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) buffer[y * pitch + x] = colour;
}

void copyToFrame(const uint32_t* a) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) frameRow(y)[x] = sourceRow(a, y)[x];
}

void fogByDepth(const uint32_t* a, const uint32_t* depthA, const uint32_t* depthB, uint32_t fog) {
    const uint32_t fogRedBlue = fog & 0xFF00FF, fogGreen = fog & 0xFF00;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int i = y * kSceneBufferPitch + x;
            // A signed 64-bit difference keeps any pair of unsigned depths exact; where B is not
            // farther than A the pixel passes unchanged.
            int64_t d = int64_t(depthB[i]) - int64_t(depthA[i]);
            uint32_t p = a[i];
            if (d <= 0) {
                frameRow(y)[x] = p;
                continue;
            }
            // The fog share is d / 128 capped at 128: d 6400 gives f 50, so 50/128 fog colour and
            // 78/128 pixel.
            uint32_t f = uint32_t(d / 128 < 128 ? d / 128 : 128);
            uint32_t rb = (((p & 0xFF00FF) * (128 - f)) >> 7) + ((f * fogRedBlue) >> 7);
            uint32_t g = (((p & 0xFF00) * (128 - f)) >> 7) + ((f * fogGreen) >> 7);
            frameRow(y)[x] = (rb & 0xFF00FF) | (g & 0xFF00);
        }
}

// Each of the three channels moves by delta and is clamped to 0..255, the top byte dropped:
// 0x10FF00 with 20 gives 0x24FF14.
uint32_t addClamped(uint32_t pixel, int32_t delta) {
    uint32_t out = 0;
    for (uint32_t shift : {16u, 8u, 0u}) {
        int32_t c = int32_t((pixel >> shift) & 255) + delta;
        out |= uint32_t(c < 0 ? 0 : c > 255 ? 255 : c) << shift;
    }
    return out;
}
