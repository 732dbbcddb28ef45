/*
 * Tests the software rasteriser against a 160 x 100 target set inside a larger guarded canvas. It
 * covers the triangle fillers' row, column and depth rules, the span buffer's insertion, clipping,
 * node pool and resolves, the mesh drawers and near-plane clipping. It also checks the fast step,
 * edge-point and truncation routines against their plain counterparts. The Render fixture points
 * the shared renderTarget at its own buffers in SetUp and restores the earlier target in TearDown,
 * so each test starts with every pixel at kMark and every depth at 1. Many tests run a fast path
 * and a plain path over seeded random input that includes NaN, infinities and huge values, require
 * bit-for-bit agreement, then call expectOutsideUntouched to show neither wrote past the target.
 */
#include "datapool/mesh.h"
#include "datapool/pictures.h"
#include "effects/span_buffer.h"
#include "math/matrix.h"
#include "render/mesh_drawers.h"
#include "render/render_target.h"
#include "render/span_steps.h"
#include "render/triangle_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Every canvas pixel starts at this value. A pixel inside the target that still holds it counts as
// not drawn, and a guard pixel that no longer holds it means some write landed outside the target.
constexpr uint32_t kMark = 0xDEADBE;
// Canvas row stride, wider than the 160-column target, so columns 160..255 of every row form a
// right-hand guard that any write past the width would hit.
constexpr int kPitch = 256;
// The target starts kGuard rows into the canvas, so rows -8..-1 and 100..107 can be reached from
// renderTarget.pixels and must stay at kMark.
constexpr int kGuard = 8; // rows of guard band above and below the target

// A 160 x 100 target inside a larger canvas whose outside must never change.
class Render : public ::testing::Test {
  protected:
    // (100 + 16) rows of 256 entries each, 29696 pixels, all starting at kMark.
    std::vector<uint32_t> canvas = std::vector<uint32_t>(kPitch * (100 + 2 * kGuard), kMark);
    // Depths start at 1. DepthRule shows that a triangle at w = 1 does not beat this value, so 1
    // acts as the far value that tests draw over.
    std::vector<uint32_t> depth = std::vector<uint32_t>(kPitch * (100 + 2 * kGuard), 1);
    // sampleBilinear reads this as rows of 32 texels: texel (5, 7) is texture[7 * 32 + 5], and
    // rows run to 8191, giving 8192 * 32 = 262144 entries.
    std::vector<uint32_t> texture =
        std::vector<uint32_t>(kMeshTextureTexels); // also 256 x 1024 for the keyed filler
    // Copied when the fixture is constructed, before SetUp overwrites the global, so TearDown can
    // put back whatever target was in place.
    RenderTarget saved = renderTarget;

    void SetUp() override {
        // Row 0 of the target is canvas row 8, so negative row offsets down to -8 still fall
        // inside the vector.
        renderTarget.pixels = canvas.data() + kGuard * kPitch;
        renderTarget.depthBuffer = depth.data() + kGuard * kPitch;
        renderTarget.width = 160;
        renderTarget.height = 100;
        renderTarget.pitch = kPitch;
        renderTarget.centreX = 80;
        renderTarget.centreY = 50;
        // With centre (80, 50) and focal length 90, a point (x, y, z) lands at column 80 + 90x/z.
        // ProjectionAndClipping and the cube silhouette rely on this.
        renderTarget.focalX = renderTarget.focalY = 90.0;
        // Scrambles the index and masks it to 24 bits so neighbouring texels differ, which makes a
        // wrong texel show up as a wrong pixel.
        for (size_t i = 0; i < texture.size(); ++i) texture[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
        renderTarget.texture = texture.data();
        // envMap is global. Entry i gets the low 24 bits of i, so every test sees the same map
        // unless it changes an entry.
        for (int i = 0; i < 256 * 256; ++i) envMap[i] = uint32_t(i) & 0xFFFFFF;
    }
    // Restores the global target so later code does not keep pointing at this fixture's freed
    // buffers.
    void TearDown() override { renderTarget = saved; }

    // Indexes with kPitch rather than renderTarget.pitch. The two match because SetUp sets them
    // equal.
    uint32_t& pixel(int x, int y) { return renderTarget.pixels[y * kPitch + x]; }
    uint32_t& depthAt(int x, int y) { return renderTarget.depthBuffer[y * kPitch + x]; }
    bool drawn(int x, int y) { return pixel(x, y) != kMark; }
    // Resets only the 160 x 100 inside. The guard is never rewritten, so a stray write from
    // earlier in the test still shows in expectOutsideUntouched.
    void clearTarget() {
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                pixel(x, y) = kMark;
                depthAt(x, y) = 1;
            }
    }
    // Nothing outside columns 0..159 of rows 0..99 changed.
    void expectOutsideUntouched() {
        // Covers every canvas row, guard rows included, and all 256 columns, skipping only the
        // target itself.
        for (int y = -kGuard; y < 100 + kGuard; ++y)
            for (int x = 0; x < kPitch; ++x) {
                bool inside = y >= 0 && y < 100 && x < 160;
                if (inside) continue;
                // Reads the canvas vector directly, adding kGuard back to turn a target row into a
                // canvas row.
                ASSERT_EQ(canvas[(y + kGuard) * kPitch + x], kMark) << x << "," << y;
                ASSERT_EQ(depth[(y + kGuard) * kPitch + x], 1u) << x << "," << y;
            }
    }
    // Returns, in ascending order, each row with at least one drawn pixel. The break stops
    // scanning a row after its first hit, so each row appears once.
    std::vector<int> rowsDrawn() {
        std::vector<int> rows;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x)
                if (drawn(x, y)) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
};

// Fields are given in ScreenVertex's order {x, y, u, v, w}. The default w of 2 beats the cleared
// depth of 1, so a plain corner() triangle is visible.
ScreenVertex corner(double x, int y, double w = 2.0, double u = 0, double v = 0) {
    return {x, y, u, v, w};
}

// With corners at rows 10 and 20, rows 10..19 are filled: the bottom row is left out. A triangle
// whose corners all sit on one row therefore draws nothing.
TEST_F(Render, TriangleCoversRowsTopToBottomMinusOne) {
    fillTriangleFlat(corner(10, 10), corner(100, 10), corner(50, 20), 0x123456);
    std::vector<int> rows = rowsDrawn();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 10);
    EXPECT_EQ(rows.back(), 19);
    fillTriangleFlat(corner(10, 30), corner(100, 30), corner(50, 30), 0x123456); // one row: nothing
    EXPECT_EQ(rowsDrawn().back(), 19);
}

// A span fills from its left end's x up to but not including its right end's x: ends 5 and 8 fill
// columns 5, 6 and 7, and equal ends fill nothing.
TEST_F(Render, SpanColumnsAndColumnZeroPerFiller) {
    spanFlat(5, {5, 0, 0, 2}, {5, 0, 0, 2}, 0x111111);
    EXPECT_FALSE(drawn(5, 5));
    spanFlat(5, {5, 0, 0, 2}, {8, 0, 0, 2}, 0x111111);
    EXPECT_TRUE(drawn(5, 5) && drawn(6, 5) && drawn(7, 5));
    EXPECT_FALSE(drawn(8, 5));
    EXPECT_FALSE(drawn(4, 5));

    // Draws row 7 from -3 to 3 and reports whether column 0 was written. The expectations below
    // pin this per filler: env-mapped, inverse-blend and flat spans leave column 0 alone,
    // lightmapped and keyed spans draw it.
    auto columnZero = [&](auto span) {
        clearTarget();
        span(7, SpanEnd{-3, 0, 0, 2}, SpanEnd{3, 0, 0, 2});
        return drawn(0, 7);
    };
    EXPECT_FALSE(columnZero(spanEnvMapped));
    EXPECT_FALSE(columnZero(spanInverseBlend));
    EXPECT_FALSE(columnZero([](int r, const SpanEnd& a, const SpanEnd& b) { spanFlat(r, a, b, 1); }));
    EXPECT_TRUE(columnZero(spanLightmapped));
    EXPECT_TRUE(columnZero(spanKeyed));
    expectOutsideUntouched();
}

// Corners at rows -30 and 150 are cut to the target, so exactly rows 0..99 are filled and the
// guard rows stay clean.
TEST_F(Render, TrianglesAreCutAtTheTopAndBottom) {
    fillTriangleFlat(corner(20, -30), corner(120, -30), corner(70, 150), 0x222222);
    std::vector<int> rows = rowsDrawn();
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows.back(), 99);
    expectOutsideUntouched();
}

// A pixel is written only when w is strictly above the stored depth, and the stored depth is w
// truncated. Traced: w 1 against 1 draws nothing; 1.5 beats 1 and stores 1; 3 stores 3; 2 then
// loses to 3, so the 0x444444 pixel stays.
TEST_F(Render, DepthRule) {
    fillTriangleFlat(corner(10, 10, 1.0), corner(100, 10, 1.0), corner(50, 40, 1.0), 0x333333);
    EXPECT_TRUE(rowsDrawn().empty()); // w = 1 does not beat the cleared 1
    fillTriangleFlat(corner(10, 10, 1.5), corner(100, 10, 1.5), corner(50, 40, 1.5), 0x333333);
    EXPECT_EQ(pixel(50, 20), 0x333333u);
    EXPECT_EQ(depthAt(50, 20), 1u); // 1.5 truncated
    fillTriangleFlat(corner(10, 10, 3), corner(100, 10, 3), corner(50, 40, 3), 0x444444);
    EXPECT_EQ(depthAt(50, 20), 3u);
    fillTriangleFlat(corner(10, 10, 2), corner(100, 10, 2), corner(50, 40, 2), 0x555555); // behind
    EXPECT_EQ(pixel(50, 20), 0x444444u);
}

// Texels equal to 0x00FF00 are skipped for both colour and depth. Once texel 0 changes, the same
// triangle draws it and stores its w of 2.
TEST_F(Render, KeyedTexelsAreSeeThrough) {
    std::fill(texture.begin(), texture.end(), 0x00FF00);
    fillTriangleKeyed(corner(10, 10), corner(100, 10), corner(50, 40));
    EXPECT_TRUE(rowsDrawn().empty());
    EXPECT_EQ(depthAt(50, 20), 1u);
    texture[0] = 0xABCDEF; // u = v = 0 everywhere: texel (0, 0)
    fillTriangleKeyed(corner(10, 10), corner(100, 10), corner(50, 40));
    EXPECT_EQ(pixel(50, 20), 0xABCDEFu);
    EXPECT_EQ(depthAt(50, 20), 2u);
}

// Inverse blending writes colour but never depth, unlike the other fillers tested here.
TEST_F(Render, InverseBlendOfBlackOnBlack) {
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) pixel(x, y) = 0;
    envMap[0] = 0;
    fillTriangleInverseBlend(corner(10, 10), corner(100, 10), corner(50, 40));
    EXPECT_EQ(pixel(50, 20), 0x7E7E7Eu);
    EXPECT_EQ(depthAt(50, 20), 1u); // no depth write
}

// Coordinates carry 8 sub-steps per texel, so (5 * 8, 7 * 8) hits texel (5, 7) exactly. u wraps
// from column 31 to column 0 of the same row, and v wraps from row 8191 to row 0.
TEST_F(Render, BilinearSampleWeightsAndWrap) {
    EXPECT_EQ(sampleBilinear(5 * 8, 7 * 8), texture[7 * 32 + 5]);
    texture[3 * 32 + 31] = 0x000000;
    texture[3 * 32 + 0] = 0xFFFFFF;
    texture[4 * 32 + 31] = 0x000000;
    texture[4 * 32 + 0] = 0xFFFFFF;
    EXPECT_EQ(sampleBilinear(31 * 8 + 4, 3 * 8), 0x7F7F7Fu); // half-way to column 0 of the same row
    // Row 8191 blends with row 0.
    texture[8191 * 32] = 0;
    // Half-way between 0 and 0x080808 gives 0x040404 in each channel, the same halving that gives
    // 0x7F7F7F between black and white above.
    texture[0] = 0x080808;
    EXPECT_EQ(sampleBilinear(0, 8191 * 8 + 4), 0x040404u);
}

// Corners that are NaN, infinite, far past any int range or on the int32 limits may draw anything
// inside the target. The only requirement is that no write lands in the guard.
TEST_F(Render, OddCornersNeverWriteOutside) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const ScreenVertex odd[] = {
        corner(nan, 10),       corner(inf, 20),       corner(-1e300, 30),
        corner(1e300, 40),     corner(50, INT32_MIN), corner(50, INT32_MAX),
        corner(2e9, -2000000), corner(-3e9, 90),      corner(80, 50, 1e30, 1e30, -1e30)};
    // 9 x 9 ordered pairs, each paired with a centre corner and sent through all five fillers.
    for (const auto& a : odd)
        for (const auto& b : odd) {
            fillTriangleFlat(a, b, corner(80, 50), 0x010101);
            fillTriangleEnvMapped(a, b, corner(80, 50));
            fillTriangleLightmapped(a, b, corner(80, 50));
            fillTriangleInverseBlend(a, b, corner(80, 50));
            fillTriangleKeyed(a, b, corner(80, 50));
        }
    expectOutsideUntouched();
}

// Span buffer.
int spans(int row) {
    // spanHeads[row] is a head node whose next starts the row's list, so the head itself is not
    // counted.
    int n = 0;
    for (const SpanNode* s = spanHeads[row].next; s; s = s->next) ++n;
    return n;
}
// Each span's start is the running sum of the lengths before it. The total must reach the width,
// 160, so the spans cover the row with no gap or overlap.
std::vector<std::pair<int, int>> layout(int row) { // (start, kind) of each span
    std::vector<std::pair<int, int>> out;
    int at = 0;
    for (const SpanNode* s = spanHeads[row].next; s; s = s->next) {
        out.push_back({at, s->kind});
        at += int(s->length);
    }
    EXPECT_EQ(at, 160) << "spans must tile the row";
    return out;
}

// After a reset every row resolves to black, and depth under it is left as it was: the 77 planted
// at (3, 3) survives.
TEST_F(Render, SpanResetThenResolveIsBlackWithDepthKept) {
    resetSpanBuffer();
    // A reset leaves all but kSpanHeads of the kSpanNodes nodes in the free pool.
    EXPECT_EQ(spanFreeCount, kSpanNodes - kSpanHeads);
    depthAt(3, 3) = 77;
    resolveSpanBuffer();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_EQ(pixel(x, y), 0u);
    EXPECT_EQ(depthAt(3, 3), 77u);
    expectOutsideUntouched();
}

TEST_F(Render, PairedAndDeferredSkyResolvesAreThePlainOneBitForBit) {
    // Spans of random lengths and values (w at or below 0, not a number, huge, tiny, texture
    // coordinates on texels' edges), resolved each way: the same pixels and depths. The deferred one
    // has light-mapped and environment-mapped triangles drawn between its two steps, the others after
    // them; some trials need only some columns of each row. Every other trial steps four pixels at a
    // time, where this processor can.
    const bool wideHere = wideSteps;
    // A scrambled 24-bit sky texture installed as spanTexture for this test, with the previous
    // pointer put back at the end.
    std::vector<uint32_t> sky(256 * 512);
    for (size_t i = 0; i < sky.size(); ++i) sky[i] = uint32_t(i * 2246822519u) & 0xFFFFFF;
    const uint32_t* savedSky = spanTexture;
    spanTexture = sky.data();
    // Fixed seeds make every trial reproducible, so a failing buffer number always names the same
    // input.
    std::mt19937_64 random(22);
    std::uniform_real_distribution<double> value(-4e6, 4e6), weight(-0.5, 2.0);
    const double odd[] = {
        0.0, -0.0, 1e-300, -1e-300, 1e300, std::nan(""), std::numeric_limits<double>::infinity()};
    // One draw in six takes an edge value (signed zeros, tiny, huge, NaN, infinity); otherwise w
    // comes from [-0.5, 2) and the other values from ±4e6.
    auto pick = [&](bool isWeight) {
        return random() % 6 == 0 ? odd[random() % std::size(odd)] : isWeight ? weight(random) : value(random);
    };
    // 300 trials, each a freshly reset buffer with 60 random spans resolved three ways.
    for (int t = 0; t < 300; ++t) {
        resetSpanBuffer();
        for (int k = 0; k < 60; ++k) {
            // Starts from -5 to 164 and lengths 1..90, so spans often hang over either side and
            // are clipped.
            const int32_t row = int32_t(random() % 100), x = int32_t(random() % 170) - 5,
                          length = int32_t(random() % 90) + 1;
            if (k % 3 == 0) { // u / w and v / w on or next to a texel's edge at every pixel
                // Ends are passed already multiplied by w, so dividing by w gives back u and u +
                // step * length. With u a multiple of 256 and step a multiple of 64, each pixel's
                // u/w falls on a multiple of 64.
                const double w = weight(random) + 0.5, step = 64.0 * double(1 + random() % 8);
                const double u = 256.0 * double(int(random() % 4000) - 2000),
                             v = 256.0 * double(random() % 600);
                insertSpan(row, x, length, u * w, (u + step * length) * w, v * w, (v + step * length) * w, w,
                           w, 2);
                continue;
            }
            // Kind is 1 or 2. The depth clearing below shows kind 2 is the sky, which sets depth
            // 1, while kind 1 is black and keeps the old depth.
            insertSpan(row, x, length, pick(false), pick(false), pick(false), pick(false), pick(true),
                       pick(true), uint8_t(1 + random() % 2));
        }
        // Up to 11 triangles around the target. Their w is either in [-1, 4) or near 1e5, so some
        // are hidden by the sky's depth of 1 and some are not.
        std::vector<std::array<ScreenVertex, 3>> lit(random() % 12);
        for (auto& triangle : lit)
            for (ScreenVertex& v : triangle)
                v = {value(random) / 2e4 + 80, int32_t(random() % 140) - 20, value(random), value(random),
                     random() % 2 ? weight(random) * 2 : value(random) / 40 + 1e5};
        // Row windows start at column 0..79 and may end past 160. On every third trial they are
        // handed to all three resolves through neededColumns, so the resolves must still agree.
        int16_t first[100], end[100];
        for (int y = 0; y < 100; ++y) {
            first[y] = int16_t(random() % 80);
            end[y] = int16_t(first[y] + random() % 100);
        }
        RowWindow window = {first, end, 100 - int32_t(random() % 3)};
        neededColumns = t % 3 == 0 ? &window : nullptr;
        // Wide steps are used only on even trials, and only if the processor allowed them when the
        // test began.
        wideSteps = wideHere && t % 2 == 0;
        auto drawLit = [&] {
            for (size_t i = 0; i < lit.size(); ++i) {
                const auto& [a, b, c] = lit[i];
                if (i % 3 == 0)
                    fillTriangleEnvMapped(a, b, c);
                else
                    fillTriangleLightmapped(a, b, c);
            }
        };
        // Old depths under the spans: the sky's take 1, the black ones keep theirs.
        auto clearTarget = [&] {
            // The generator is reseeded with t, so each of the three resolves in a trial starts
            // from identical depths: two thirds of them 0..3, the rest up to 199999.
            Render::clearTarget();
            std::mt19937 old{uint32_t(t)};
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 160; ++x) depthAt(x, y) = old() % 3 ? old() % 4 : old() % 200000;
        };
        clearTarget();
        resolveSpanBufferPlain();
        drawLit();
        // Snapshots the whole canvas, guard included, as the reference for the other two resolves.
        std::vector<uint32_t> plainPixels = canvas, plainDepth = depth;
        clearTarget();
        resolveSpanBuffer();
        drawLit();
        ASSERT_EQ(canvas, plainPixels) << "buffer " << t;
        ASSERT_EQ(depth, plainDepth) << "buffer " << t;
        if (t == 150) { // the marks come round: to one an old light-mapped pass left, or to none
            // coveredPixels is zeroed and stamped by a lightmapped pass under mark 1, then the
            // mark is set to its largest value. The deferred resolve that follows must still match
            // the plain snapshot from that state.
            std::fill(std::begin(coveredPixels), std::end(coveredPixels), 0);
            coveredMark = 1;
            fillTriangleLightmapped(corner(0, 0, 1e5), corner(160, 0, 1e5), corner(0, 50, 1e5));
            coveredMark = UINT16_MAX;
        }
        clearTarget();
        // The lit triangles are drawn between the two deferred steps rather than after them, yet
        // pixels and depths must equal the plain order.
        beginSpanBufferResolve();
        drawLit();
        finishSpanBufferResolve();
        ASSERT_EQ(canvas, plainPixels) << "buffer " << t << ", deferred";
        ASSERT_EQ(depth, plainDepth) << "buffer " << t << ", deferred";
        neededColumns = nullptr;
    }
    wideSteps = wideHere;
    spanTexture = savedSky;
}

// Nodes freed and taken again over and over (the pool runs dry and refills), after resets: every
// node in the lists is in one place only, and the lists and the free count account for the pool.
TEST_F(Render, SpanNodesAreNeverHandedOutTwice) {
    std::mt19937 random(41);
    for (int reset = 0; reset < 3; ++reset) {
        resetSpanBuffer();
        // 30000 inserts of length 1..40 per reset drain and refill the pool. Every 1000th insert
        // triggers the full check.
        for (int k = 0; k < 30000; ++k) {
            insertSpan(int32_t(random() % 100), int32_t(random() % 170) - 5, int32_t(random() % 40) + 1, 0, 0,
                       0, 0, 1, 1, uint8_t(1 + random() % 2));
            if (k % 1000 != 999) continue;
            std::set<const SpanNode*> seen;
            // Any node reached twice, whether in two rows or revisited by a loop in one, fails the
            // insert into seen. That stops the walk before a cycle could run forever.
            for (const SpanNode& head : spanHeads)
                for (const SpanNode* n = head.next; n; n = n->next) ASSERT_TRUE(seen.insert(n).second) << k;
            // Nodes in the lists plus free nodes must equal the whole pool, so none are lost or
            // counted twice.
            ASSERT_EQ(int(seen.size()) + spanFreeCount, kSpanNodes) << k;
        }
    }
}

// Each case is named by where the new span's start and end fall against existing boundaries
// (equal, inside, before, past), and spanFreeCount shows how many nodes each case takes or gives
// back.
TEST_F(Render, SpanInsertionCases) {
    resetSpanBuffer();
    const int base = spanFreeCount;
    insertSpan(0, 0, 160, 1, 2, 1, 2, 1, 1, 2); // equal / equal: in place
    EXPECT_EQ(spanFreeCount, base);
    EXPECT_EQ(layout(0), (std::vector<std::pair<int, int>>{{0, 2}}));

    insertSpan(1, 0, 50, 0, 0, 0, 0, 1, 1, 5);  // equal / inside: one node for the rest
    insertSpan(1, 50, 50, 0, 0, 0, 0, 1, 1, 6); // equal / inside again
    EXPECT_EQ(layout(1), (std::vector<std::pair<int, int>>{{0, 5}, {50, 6}, {100, 1}}));
    int before = spanFreeCount;
    // Traced: row 1 holds [0,50) kind 5, [50,100) kind 6, [100,160) kind 1. Inserting [20,140)
    // trims kind 5 to 20 columns, frees the kind 6 node and moves kind 1's start to 140, so one
    // node is taken and one freed.
    insertSpan(1, 20, 120, 0, 0, 0, 0, 1, 1, 7); // inside/past, before/past (freed), before/inside
    EXPECT_EQ(layout(1), (std::vector<std::pair<int, int>>{{0, 5}, {20, 7}, {140, 1}}));
    EXPECT_EQ(spanFreeCount, before); // one popped, one pushed
    // The trimmed right neighbour's left end moved to its new start.
    const SpanNode* right = spanHeads[1].next->next->next;
    EXPECT_DOUBLE_EQ(right->wLeft, 1.0);

    insertSpan(2, 10, 20, 0, 0, 0, 0, 1, 1, 8); // inside / inside: two nodes
    EXPECT_EQ(layout(2), (std::vector<std::pair<int, int>>{{0, 1}, {10, 8}, {30, 1}}));
    insertSpan(2, 5, 5, 0, 0, 0, 0, 1, 1, 9); // inside / equal
    EXPECT_EQ(layout(2), (std::vector<std::pair<int, int>>{{0, 1}, {5, 9}, {10, 8}, {30, 1}}));
    insertSpan(2, 0, 10, 0, 0, 0, 0, 1, 1, 3); // equal / past, then before / equal (freed)
    EXPECT_EQ(layout(2), (std::vector<std::pair<int, int>>{{0, 3}, {10, 8}, {30, 1}}));
    insertSpan(2, 10, 150, 0, 0, 0, 0, 1, 1, 4); // equal / past then before / equal at the row end
    EXPECT_EQ(layout(2), (std::vector<std::pair<int, int>>{{0, 3}, {10, 4}}));
}

TEST_F(Render, SpanClipsAndIgnoredSpans) {
    resetSpanBuffer();
    // The left 10 of 30 columns are cut. u runs 0..30 over the span, so the stored left u is 10, a
    // third of the way along.
    insertSpan(3, -10, 30, 0, 30, 0, 0, 1, 1, 2); // a = -10, n = 30: stored from 0, 20 long, u a third on
    const SpanNode* first = spanHeads[3].next;
    EXPECT_EQ(first->length, 20u);
    EXPECT_DOUBLE_EQ(first->uLeft, 10.0);
    // Only columns 150..159 of the 20 fit. u runs 0..20, so the stored right u is 10.
    insertSpan(4, 150, 20, 0, 20, 0, 0, 1, 1, 2); // right clip
    EXPECT_EQ(layout(4).back(), (std::pair<int, int>{150, 2}));
    EXPECT_DOUBLE_EQ(spanHeads[4].next->next->uRight, 10.0);
    // Rows -1 and 480 lie outside the target, and these inserts must change nothing.
    for (int row : {-1, 480}) insertSpan(row, 0, 10, 0, 0, 0, 0, 1, 1, 2);
    insertSpan(5, -20, 20, 0, 0, 0, 0, 1, 1, 2); // ends at 0
    insertSpan(5, 160, 5, 0, 0, 0, 0, 1, 1, 2);  // starts at the width
    insertSpan(5, 10, 0, 0, 0, 0, 0, 1, 1, 2);   // empty
    // The three inserts into row 5 cover no column, so the row keeps its single reset span.
    EXPECT_EQ(spans(5), 1);
}

TEST_F(Render, SkyPassCoversEveryPixelOnce) {
    // skyTexture is filled so every texel's top byte is 0x10, which can never equal kMark. Any
    // pixel still at kMark was therefore missed by the resolve.
    allocatePictureBlocks();
    for (int i = 0; i < 256 * 384; ++i) skyTexture[i] = 0x100000 | uint32_t(i & 0xFFFF);
    spanTexture = skyTexture;
    // Views all round (a frame drawn over another relies on the sky setting every depth), at the
    // focal lengths the scenes use.
    const double saved[2] = {renderTarget.focalX, renderTarget.focalY};
    // 96 rotations in steps of 0.37, with focal lengths cycling through (90, 70), (50, 60) and the
    // fixture's 90.
    for (int view = 0; view < 96; ++view) {
        float turn = 0.37f * float(view);
        clearTarget();
        renderTarget.focalX = view % 3 == 0 ? 90 : view % 3 == 1 ? 50 : saved[0];
        renderTarget.focalY = view % 3 == 0 ? 70 : view % 3 == 1 ? 60 : saved[1];
        Matrix4 m = identityMatrix;
        rotateMatrix4Z(&m, turn * 0.7f);
        rotateMatrix4Y(&m, turn);
        rotateMatrix4X(&m, turn * 0.3f);
        resetSpanBuffer();
        drawMeshSpans(m);
        for (int row = 0; row < 100; ++row)
            for (auto [start, kind] : layout(row)) ASSERT_EQ(kind, 2) << "row " << row << " column " << start;
        resolveSpanBuffer();
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                ASSERT_NE(pixel(x, y), kMark) << x << "," << y;
                // The sky sets every depth to 1, which a frame drawn over another relies on.
                ASSERT_EQ(depthAt(x, y), 1u);
            }
        expectOutsideUntouched();
    }
    renderTarget.focalX = saved[0];
    renderTarget.focalY = saved[1];
    releasePictureBlocks();
}

// Drawers.
TEST(Drawers, ProjectionAndClipping) {
    // This test has no fixture, so it saves and restores the global target itself.
    RenderTarget saved = renderTarget;
    renderTarget.centreX = 80;
    renderTarget.centreY = 50;
    renderTarget.focalX = renderTarget.focalY = 90;
    // (1, 0, 1) projects to column 80 + 90 * 1 / 1 = 170.
    ScreenVertex a = projectVertex(0, 0, 1), b = projectVertex(1, 0, 1);
    EXPECT_EQ(a.x, 80.0);
    EXPECT_EQ(a.y, 50);
    EXPECT_EQ(b.x, 170.0);
    renderTarget = saved;

    ClipVertex triangle[kClipCapacity] = {{0, 0, 0.2f, 0, 0}, {1, 0, 1, 10, 0}, {0, 1, 1, 0, 10}};
    // Only the corner at z 0.2 is in front of the plane. Cutting it replaces one corner with two
    // crossings, giving 4, and each kept z is above 0.3209.
    ASSERT_EQ(clipNear(triangle, 3), 4);
    for (int i = 0; i < 4; ++i) EXPECT_GT(double(triangle[i].z), 0.3209);
    // (0.321f itself lies a little beyond the plane, which is compared in double.)
    ClipVertex behind[kClipCapacity] = {{0, 0, 0.3f, 0, 0}, {1, 0, 0.32f, 0, 0}, {0, 1, -5, 0, 0}};
    // All three corners are at or below 0.32, so the whole triangle is cut away and 0 corners
    // remain.
    EXPECT_EQ(clipNear(behind, 3), 0);
    // A 16-corner polygon crossing the plane can need 17 corners; they fit.
    ClipVertex star[kClipCapacity];
    for (int i = 0; i < 16; ++i)
        star[i] = {float(std::cos(i * 0.39)), float(std::sin(i * 0.39)), i == 0 ? 0.1f : 2.0f, 0, 0};
    // Only corner 0 is cut. Its two edge crossings replace it, giving 16 - 1 + 2 = 17, so
    // kClipCapacity must hold at least 17.
    EXPECT_EQ(clipNear(star, 16), 17);
}

TEST(Drawers, FlatShades) {
    // Traced values: shade 0 is black, 255 is full red and 511 is white.
    EXPECT_EQ(flatShadeColour(0), 0u);
    EXPECT_EQ(flatShadeColour(255), 0xFF0000u);
    EXPECT_EQ(flatShadeColour(511), 0xFFFFFFu);
}

TEST_F(Render, SkippedKindsAndEdgeOnFaces) {
    // Mesh is zeroed as raw memory on the heap, so every count and unset field starts at 0.
    auto mesh = std::make_unique<Mesh>();
    std::memset(mesh.get(), 0, sizeof(Mesh));
    mesh->vertices[0] = {-1, -1, 3};
    mesh->vertices[1] = {1, -1, 3};
    mesh->vertices[2] = {0, 1, 3};
    mesh->vertexCount = 3;
    const uint16_t indices[3] = {0, 1, 2};
    const int32_t uv[3] = {0, 0, 0};
    // Faces of kind 1 and 255 must draw nothing even when facing the viewer.
    for (uint16_t kind : {1, 255}) {
        mesh->faceCount = mesh->cornerCount = 0;
        addFace(mesh.get(), 3, indices, uv, uv, kind);
        mesh->faces[0].normal = {0, 0, 1};
        drawMeshFlat(*mesh, identityMatrix);
        EXPECT_TRUE(rowsDrawn().empty()) << kind;
    }
    mesh->faceCount = mesh->cornerCount = 0;
    addFace(mesh.get(), 3, indices, uv, uv, 0);
    mesh->faces[0].normal = {0, 1, 0}; // Q . N = 0 exactly: drawn
    mesh->faces[0].centroid = {0, 0, 3};
    drawMeshFlat(*mesh, identityMatrix);
    EXPECT_FALSE(rowsDrawn().empty());
}

// A cube seen from several sides covers its silhouette with no cracks and nothing outside it.
TEST_F(Render, CubeCoversItsSilhouetteExactly) {
    // The first 8 vertices of proceduralMesh2 are used below as the cube's corners.
    buildProceduralMeshes();
    for (float turn : {0.3f, 1.1f, 2.5f, 4.0f}) {
        clearTarget();
        Matrix4 m = identityMatrix;
        rotateMatrix4Y(&m, turn);
        rotateMatrix4X(&m, turn * 0.7f);
        translateMatrix4(&m, 0.3f, -0.2f, 5.0f);
        drawMeshFlat(proceduralMesh2, m);
        // The silhouette: the convex hull of the projected corners.
        std::vector<std::pair<double, double>> points;
        for (uint32_t i = 0; i < 8; ++i) {
            Vector3 p = transformPoint(m, proceduralMesh2.vertices[i]);
            // Projects with the fixture's focal length 90 and centre (80, 50), as the drawer does.
            points.push_back({p.x * 90.0 / p.z + 80, p.y * 90.0 / p.z + 50});
        }
        // Monotone-chain hull: the points are sorted, one pass builds the lower chain and a
        // reversed pass the upper, dropping corners that do not turn left. Each pass's last point
        // is dropped because the next pass starts with it.
        std::sort(points.begin(), points.end());
        std::vector<std::pair<double, double>> hull;
        auto cross = [](auto o, auto a, auto b) {
            return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
        };
        for (int pass = 0; pass < 2; ++pass) {
            size_t base = hull.size();
            for (auto& p : points) {
                while (hull.size() >= base + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0)
                    hull.pop_back();
                hull.push_back(p);
            }
            hull.pop_back();
            std::reverse(points.begin(), points.end());
        }
        // Signed distance of a pixel's top-left corner to the hull (positive inside).
        auto distance = [&](double x, double y) {
            // The minimum over edges of the signed distance is positive only inside the convex
            // hull. Pixels in the 1.5-pixel band on either side of an edge are not checked, which
            // leaves room for the fill rule.
            double best = 1e9;
            for (size_t i = 0; i < hull.size(); ++i) {
                auto a = hull[i], b = hull[(i + 1) % hull.size()];
                double len = std::hypot(b.first - a.first, b.second - a.second);
                best = std::min(best, cross(a, b, std::make_pair(x, y)) / len);
            }
            return best;
        };
        int inside = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                double d = distance(x, y);
                if (d > 1.5) {
                    ASSERT_TRUE(drawn(x, y)) << "crack at " << x << "," << y << " turn " << turn;
                    ++inside;
                }
                if (d < -1.5) {
                    ASSERT_FALSE(drawn(x, y)) << "outside at " << x << "," << y;
                }
            }
        // Makes sure the cube actually covered a real area, not just a sliver that passes
        // trivially.
        EXPECT_GT(inside, 200);
        expectOutsideUntouched();
    }
}

// Every filler draws, pixel for pixel and depth for depth, what its plain walk draws: triangles
// of every shape (slivers a pixel wide or with corners sharing one x, strips, large ones, corners
// far outside or not finite) drawn in turn over one depth buffer, with depths that tie the
// buffer's, texels that are the key colour, spans cut at both sides. Every other environment-mapped trial
// draws with the filler for finite corners (those with a corner not finite are left out, which is what the
// plain walk does), and half of all trials step four pixels at a time where this processor can.
TEST_F(Render, EachFillerDrawsWhatItsPlainWalkDraws) {
    const bool wideHere = wideSteps;
    std::mt19937_64 random(33);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    // Every 7th texel is the key colour, so the keyed filler skips pixels mid-triangle.
    for (size_t i = 0; i < texture.size(); i += 7) texture[i] = kKeyColour;
    for (size_t i = 3; i < texture.size(); i += 11) texture[i] |= 0xA5000000; // a top byte no filler shows
    const double inf = std::numeric_limits<double>::infinity();
    const double odd[] = {inf, -inf, std::nan(""), 1e300, -1e300, 0.0, 5e9, -5e9, 3e9};
    // w is a whole number two times in three so it can tie buffer depths exactly. u and v are
    // either raw or scaled by w / 65536, and rare draws replace a field with an edge value.
    auto corner = [&](double cx, double cy, double spread) {
        ScreenVertex v;
        v.x = cx + uniform(-spread, spread);
        v.y = int32_t(std::floor(cy + uniform(-spread, spread)));
        v.w =
            random() % 3 ? std::floor(uniform(1, 60000)) : uniform(1, 60000); // whole numbers tie the buffer
        v.u = uniform(-3e6, 3e6) * (random() % 2 ? 1 : v.w / 65536);
        v.v = uniform(-3e6, 3e6) * (random() % 2 ? 1 : v.w / 65536);
        if (random() % 200 == 0) v.x = odd[random() % std::size(odd)];
        if (random() % 60 == 0) v.w = odd[random() % std::size(odd)];
        if (random() % 100 == 0) v.u = odd[random() % std::size(odd)];
        if (random() % 100 == 0) v.v = odd[random() % std::size(odd)];
        return v;
    };
    std::vector<uint32_t> fastPixels, fastDepth;
    for (int trial = 0; trial < 150; ++trial) {
        // The five fillers cycle with trial % 5. Trials with trial % 10 == 5 use the finite-only
        // env-mapped path, and trials with trial % 10 < 5 use wide steps where available.
        Filler filler = Filler(trial % 5);
        const bool finiteFiller = trial % 10 == 5;
        wideSteps = wideHere && trial % 10 < 5;
        std::vector<std::array<ScreenVertex, 3>> triangles;
        for (int t = 0; t < 60; ++t) {
            double cx = uniform(-40, 200), cy = uniform(-30, 130);
            int shape = int(random() % 4);
            if (shape == 0) { // a sliver: two corners close in x, rows apart
                ScreenVertex a = corner(cx, cy, 1.5), b = a, c = corner(cx, cy + uniform(-60, 60), 1.5);
                b.x += uniform(-2, 2);
                b.y += int32_t(uniform(-3, 3));
                if (t % 3 == 0) b.x = a.x; // two corners in one column, or all three (nothing drawn)
                if (t % 6 == 0) c.x = a.x;
                triangles.push_back({a, b, c});
            } else {
                double spread = shape == 1 ? 6 : shape == 2 ? 60 : 400;
                triangles.push_back({corner(cx, cy, spread), corner(cx, cy, spread), corner(cx, cy, spread)});
            }
            if (random() % 8 == 0) // a flat triangle: every pixel's depth is a whole number, some tie
                for (ScreenVertex& v : triangles.back()) v.w = 1000.0 * (1 + t % 3);
        }
        auto finite = [](const ScreenVertex& v) {
            return std::isfinite(v.x) && std::isfinite(v.u) && std::isfinite(v.v) && std::isfinite(v.w);
        };
        auto draw = [&](bool plain) {
            // Seeded with trial, so the fast and plain passes start from the same pixels. A
            // quarter of depths are 1, and others are 1000, 2000 or 3000, matching the flat
            // triangles' w.
            std::mt19937 fill{uint32_t(trial)};
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 160; ++x) {
                    pixel(x, y) = fill() & 0xFFFFFF;
                    depthAt(x, y) = fill() % 4 ? (fill() % 3 ? fill() % 60000 : 1000 * (1 + fill() % 3)) : 1;
                }
            for (const auto& [a, b, c] : triangles) {
                if (plain) {
                    // The plain walk takes the filler kind and a colour, and 0x123456 matches the
                    // flat filler's colour.
                    fillTrianglePlain(filler, a, b, c, 0x123456);
                    continue;
                }
                switch (filler) {
                case Filler::kEnvMapped:
                    if (!finiteFiller)
                        fillTriangleEnvMapped(a, b, c);
                    else if (finite(a) && finite(b) && finite(c))
                        fillFiniteTriangleEnvMapped(a, b, c);
                    break;
                case Filler::kLightmapped:
                    fillTriangleLightmapped(a, b, c);
                    break;
                case Filler::kInverseBlend:
                    fillTriangleInverseBlend(a, b, c);
                    break;
                case Filler::kFlat:
                    fillTriangleFlat(a, b, c, 0x123456);
                    break;
                case Filler::kKeyed:
                    fillTriangleKeyed(a, b, c);
                    break;
                }
            }
        };
        // The fast pass runs first and is saved; the plain pass then overwrites the same canvas
        // from the same start, and the two are compared over every entry, guard included.
        draw(false);
        fastPixels = canvas;
        fastDepth = depth;
        draw(true);
        for (size_t i = 0; i < canvas.size(); ++i) {
            ASSERT_EQ(fastPixels[i], canvas[i])
                << "trial " << trial << " pixel " << i % kPitch << "," << int(i / kPitch) - kGuard;
            ASSERT_EQ(fastDepth[i], depth[i])
                << "trial " << trial << " depth " << i % kPitch << "," << int(i / kPitch) - kGuard;
        }
        expectOutsideUntouched();
    }
    wideSteps = wideHere;
}

// Each recorded step is (i, u, v, w). memcmp compares bits, so NaN payloads and the sign of zero
// must match too, which ASSERT_EQ on doubles would not check.
TEST(SpanSteps, ThePairedStepsAreThePlainStepsBitForBit) {
    struct Seen {
        int64_t i;
        double u, v, w;
    };
    std::vector<Seen> fast, plain;
    auto record = [](std::vector<Seen>* into) {
        return [into](int64_t i, double u, double v, double w) { into->push_back({i, u, v, w}); };
    };
    std::mt19937_64 random(20);
    std::uniform_real_distribution<double> screen(-1e4, 1e4), tiny(-1e-300, 1e-300);
    const double inf = std::numeric_limits<double>::infinity();
    const double edges[] = {0.0, -0.0, 1e308, -1e308, 5e-324, inf, -inf, std::nan(""), 0.1, 65536.0};
    for (int t = 0; t < 20000; ++t) {
        SpanRange s;
        double* values[6] = {&s.u0, &s.u1, &s.v0, &s.v1, &s.w0, &s.w1};
        for (double* v : values) {
            int kind = int(random() % 8);
            *v = kind < 5 ? screen(random) : kind == 5 ? tiny(random) : edges[random() % std::size(edges)];
        }
        // Lengths from one pixel to far past the screen; odd and even starts and ends.
        s.n = t % 5 == 0 ? int64_t(random() % (int64_t{1} << 40)) + 1 : int64_t(random() % 400) + 1;
        // from is 0..6 and to is at most n and at most from + 320. When n is below from, to falls
        // below from, and both routines must handle that case identically.
        int64_t from = int64_t(random() % 7), to = std::min<int64_t>(s.n, from + int64_t(random() % 321));
        fast.clear();
        plain.clear();
        stepSpan(s, from, to, record(&fast));
        stepSpanPlain(s, from, to, record(&plain));
        ASSERT_EQ(fast.size(), plain.size());
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(Seen)), 0)
            << "span " << t << ": n " << s.n << " from " << from << " to " << to;
    }
}

// One paired call must equal two single calls for both edge rules, which alternate by trial. x is
// compared by value and u, v, w bit for bit.
TEST(SpanSteps, PairedEdgePointsAreEdgePointsBitForBit) {
    std::mt19937_64 random(21);
    std::uniform_real_distribution<double> screen(-1e4, 1e4);
    std::uniform_int_distribution<int32_t> rows(-300, 300);
    const double inf = std::numeric_limits<double>::infinity();
    const double edges[] = {0.0, -0.0, 1e308, -1e308, 5e-324, inf, std::nan(""), 1073741824.0, -1073741825.0};
    auto vertex = [&] {
        ScreenVertex v;
        for (double* d : {&v.x, &v.u, &v.v, &v.w})
            *d = random() % 6 ? screen(random) : edges[random() % std::size(edges)];
        // One row in nine is INT32_MAX or INT32_MIN, pushing the row arithmetic to its limits.
        v.y = random() % 9 ? rows(random) : (random() % 2 ? INT32_MAX : INT32_MIN);
        return v;
    };
    for (int t = 0; t < 50000; ++t) {
        ScreenVertex s1 = vertex(), e1 = vertex(), s2 = vertex(), e2 = vertex();
        int64_t k1 = int64_t(random() % 400), k2 = int64_t(random() % 400);
        SpanEnd pair[2], plain[2];
        if (t % 2) {
            edgePointPair<EdgeRule::kFiller>(s1, e1, k1, s2, e2, k2, &pair[0], &pair[1]);
            plain[0] = edgePoint<EdgeRule::kFiller>(s1, e1, k1);
            plain[1] = edgePoint<EdgeRule::kFiller>(s2, e2, k2);
        } else {
            edgePointPair<EdgeRule::kSpanBuffer>(s1, e1, k1, s2, e2, k2, &pair[0], &pair[1]);
            plain[0] = edgePoint<EdgeRule::kSpanBuffer>(s1, e1, k1);
            plain[1] = edgePoint<EdgeRule::kSpanBuffer>(s2, e2, k2);
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(pair[i].x, plain[i].x) << t;
            for (auto field : {&SpanEnd::u, &SpanEnd::v, &SpanEnd::w})
                ASSERT_EQ(std::memcmp(&(pair[i].*field), &(plain[i].*field), sizeof(double)), 0) << t;
        }
    }
}

// The listed values include ±2^63, the largest double below 2^63, halves just past 2^32, and 2^31.
TEST(SpanSteps, TheWideTruncationIsThePlainOneForEveryKindOfDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  0.9999999999999999,
                                  -1.5,
                                  5e-324,
                                  -5e-324,
                                  1e300,
                                  -1e300,
                                  inf,
                                  -inf,
                                  std::nan(""),
                                  -std::nan(""),
                                  9223372036854775808.0,
                                  -9223372036854775808.0,
                                  9223372036854774784.0,
                                  -9223372036854774784.0,
                                  4294967296.5,
                                  -4294967296.5,
                                  2147483648.0};
    std::mt19937_64 random(22);
    for (int i = 0; i < 200000; ++i) {
        uint64_t bits = random();
        double d;
        // Random bit patterns reach every exponent, subnormals, infinities and NaNs.
        std::memcpy(&d, &bits, sizeof d); // every exponent, NaNs among them
        values.push_back(d);
        // A random int64 scaled by 2^0..2^-39 gives values with fractional bits across many
        // magnitudes.
        values.push_back(std::ldexp(double(int64_t(random())), -int(random() % 40)));
    }
    for (double v : values) ASSERT_EQ(truncateWide(v), truncateWidePlain(v)) << v;
}

} // namespace
