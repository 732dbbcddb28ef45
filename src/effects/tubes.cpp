#include "effects/tubes.h"

#include "math/same_math.h"
#include "render/render_target.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <emmintrin.h>
#endif

TubeRing tubes[kTubeCount * kTubeRings + 1];

void stepSwarm(SwarmParticle p[kTubeCount]) {
    SwarmParticle old[kTubeCount];
    for (int i = 0; i < kTubeCount; ++i) old[i] = p[i];
    for (int i = 0; i < kTubeCount; ++i) {
        double vx = 0.9 * old[i].vx, vy = 0.9 * old[i].vy;
        vx += (old[(i + 3) % kTubeCount].y - old[i].x) * 0.006666666666666667;
        vy += (old[(i + 7) % kTubeCount].x - old[i].y) * 0.006666666666666667;
        vx -= 0.02 * old[i].x;
        vy -= 0.02 * old[i].y;
        for (int j = 0; j < kTubeCount; ++j) {
            if (j == i) continue;
            double dx = old[j].x - old[i].x, dy = old[j].y - old[i].y;
            double q = 1 / (dx * dx + dy * dy);
            vx -= 16 * dx * q;
            vy -= 16 * dy * q;
        }
        p[i].vx = vx;
        p[i].vy = vy;
    }
    for (int i = 0; i < kTubeCount; ++i) {
        p[i].x += p[i].vx;
        p[i].y += p[i].vy;
    }
}

void buildTubes() {
    SwarmParticle swarm[kTubeCount];
    for (int k = 0; k < kTubeCount; ++k) swarm[k] = {10.0 * k, -300.0 + 20.0 * k, 0, 0};
    for (int i = 0; i < 1024; ++i) stepSwarm(swarm);
    for (int r = 0; r < kTubeRings; ++r) {
        for (int i = 0; i < 4; ++i) stepSwarm(swarm);
        for (int k = 0; k < kTubeCount; ++k)
            tubes[k * kTubeRings + r].centre = {float(swarm[k].x * 0.07142857142857142), float(31.5 - r),
                                                float(swarm[k].y * 0.07142857142857142)};
    }
    // A ring's eight directions, turned by the bend at its centre: the angles are the ring's, the
    // same for all eight, and the eight unbent directions the same for every ring.
    double ringCos[8], ringSin[8];
    for (int j = 0; j < 8; ++j) {
        double a = j * 0.785398163395;
        ringCos[j] = sameCos(a);
        ringSin[j] = sameSin(a);
    }
    for (int t = 0; t < kTubeCount; ++t)
        for (int r = 0; r < kTubeRings; ++r) {
            int index = t * kTubeRings + r;
            double cosTheta = 0, sinTheta = 0, cosPhi = 0, sinPhi = 0;
            if (r > 0) {
                // The ring after ring 63 is the next tube's first (or the zero ring).
                const Vector3 &q = tubes[index - 1].centre, &m = tubes[index].centre,
                              &f = tubes[index + 1].centre;
                double theta = (sameAtan2(double(m.x - q.x), -double(m.y - q.y)) +
                                sameAtan2(double(f.x - m.x), -double(f.y - m.y))) *
                               0.5;
                double phi = (sameAtan2(double(m.z - q.z), -double(m.y - q.y)) +
                              sameAtan2(double(f.z - m.z), -double(f.y - m.y))) *
                             -0.5;
                cosTheta = sameCos(theta);
                sinTheta = sameSin(theta);
                cosPhi = sameCos(phi);
                sinPhi = sameSin(phi);
            }
            for (int j = 0; j < 8; ++j) {
                double dx = ringCos[j], dy = 0, dz = ringSin[j];
                if (r > 0) {
                    double x1 = dx * cosTheta - dy * sinTheta, y1 = dx * sinTheta + dy * cosTheta;
                    double y2 = y1 * cosPhi - dz * sinPhi, z2 = y1 * sinPhi + dz * cosPhi;
                    dx = x1;
                    dy = y2;
                    dz = z2;
                }
                tubes[index].direction[j] = {float(dx), float(dy), float(dz)};
            }
        }
}

double tubeLength(uint32_t time, int tube) {
    return 31 - 30 * sameCos(double(time) * 0.001 / (tube * 0.3 + 2.5));
}

double tubeRadius(int ring, double length) {
    if (ring <= 2) return ring * 0.5;
    if (ring >= length) return 0;
    if (ring >= length - 8) return 1 - (ring + 8 - length) * 0.125;
    return 1;
}

namespace {

void fillEverySide(const ScreenVertex va[8], const ScreenVertex vb[8], int32_t firstRow = 0,
                   int32_t endRow = INT32_MAX) {
    for (int k = 0; k < 8; ++k) {
        int k1 = (k + 1) % 8;
        fillFiniteTriangleEnvMapped(vb[k], vb[k1], va[k], firstRow, endRow);
        fillFiniteTriangleEnvMapped(va[k1], va[k], vb[k1], firstRow, endRow);
    }
}

// True when every depth word of row y in columns [x0, x1] (already cut to the target) is at least
// least: no pixel with a depth below least - 1 passes the depth test there.
bool rowHidden(int64_t y, int64_t x0, int64_t x1, uint32_t least) {
    const uint32_t* depth = renderTarget.depthBuffer + y * renderTarget.pitch;
    for (int64_t x = x0; x <= x1; ++x)
        if (depth[x] < least) return false;
    return true;
}

void fillSegment(const ScreenVertex va[8], const ScreenVertex vb[8]) {
    double minX = va[0].x, maxX = va[0].x, maxW = va[0].w;
    int32_t minY = va[0].y, maxY = va[0].y;
    for (const ScreenVertex* ring : {va, vb})
        for (int k = 0; k < 8; ++k) {
            minX = std::min(minX, ring[k].x);
            maxX = std::max(maxX, ring[k].x);
            minY = std::min(minY, ring[k].y);
            maxY = std::max(maxY, ring[k].y);
            maxW = std::max(maxW, ring[k].w);
        }
    // A segment wholly above, below, left or right of the view fills no pixel: its triangles' rows
    // are all outside, or each row's span ends before column 1 or starts past the last. Most of a
    // tube's segments are such; skipping them here saves sixteen triangle set-ups.
    const RenderTarget& rt = renderTarget;
    if (maxY < 0 || int64_t{minY} >= int64_t{rt.height} || maxX <= 0 || minX >= double(rt.width)) return;
    // Nor do rows of it already hidden where it lies. Its pixels are in rows minY .. maxY - 1 and
    // (with a column to spare for rounding) columns minX - 1 .. maxX + 1, and each pixel's depth lies
    // between its corners' (with as little to spare): in a row where every depth word there is
    // greater than the nearest corner's, no pixel passes. The rows hidden at its top and bottom are
    // left out, and the whole segment where all are (the braided tubes hide about a fifth of their
    // segments, and a few rows of others).
    if (!(maxW >= 0 && maxW < 4294967294.0)) return fillEverySide(va, vb);
    const uint32_t least = uint32_t(std::ceil(maxW)) + 1;
    const int64_t x0 = std::max<int64_t>(int64_t(minX) - 1, 0),
                  x1 = std::min<int64_t>(int64_t(maxX) + 1, rt.width - 1);
    int64_t first = std::max<int64_t>(minY, 0), end = std::min<int64_t>(maxY, rt.height);
    while (first < end && rowHidden(first, x0, x1, least)) ++first;
    while (end > first && rowHidden(end - 1, x0, x1, least)) --end;
    if (first < end) fillEverySide(va, vb, int32_t(first), int32_t(end));
}

} // namespace

// A ring's eight corners on screen; false when one is too near (or not a number).
bool projectRingPlain(const Matrix4& m, const TubeRing& ring, double radius, ScreenVertex out[8]) {
    const RenderTarget& rt = renderTarget;
    float r = float(radius);
    for (int k = 0; k < 8; ++k) {
        const Vector3& d = ring.direction[k];
        Vector3 p =
            transformPoint(m, {ring.centre.x + r * d.x, ring.centre.y + r * d.y, ring.centre.z + r * d.z});
        if (!(p.z > 1.0f)) return false;
        Vector3 n = d;
        rotateVector3(m, &n);
        double sx = p.x * rt.focalX / p.z + rt.centreX, sy = p.y * rt.focalY / p.z + rt.centreY;
        out[k] = {double(truncateCoordinate(sx)), truncateCoordinate(sy),
                  double(truncateCoordinate(n.x * 126.0 + 128)),
                  double(truncateCoordinate(128 - n.y * 126.0)), double(truncateCoordinate(65536.0 / p.z))};
    }
    return true;
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// The same, each corner's x, y and z (and its normal's) in the lanes of one packed float, then its
// screen values two at a time in doubles: every lane's operations and their order are
// projectRingPlain's, so are the results, bit for bit. On x86 only: WebAssembly emulates some of
// these conversions, and the page's tube scenes went from 696 to 625 frames a second with it.
bool projectRing(const Matrix4& m, const TubeRing& ring, double radius, ScreenVertex out[8]) {
    const RenderTarget& rt = renderTarget;
    const float* a = m.m;
    const __m128 across = _mm_setr_ps(a[0], a[1], a[2], 0), up = _mm_setr_ps(a[4], a[5], a[6], 0),
                 along = _mm_setr_ps(a[8], a[9], a[10], 0), move = _mm_setr_ps(a[12], a[13], a[14], 0);
    const __m128 centre = _mm_setr_ps(ring.centre.x, ring.centre.y, ring.centre.z, 0);
    const __m128 r = _mm_set1_ps(float(radius));
    const __m128d focal = _mm_setr_pd(rt.focalX, rt.focalY), middle = _mm_setr_pd(rt.centreX, rt.centreY);
    const __m128d low = _mm_set1_pd(-1073741824.0), high = _mm_set1_pd(1073741824.0);
    // truncateCoordinate of both lanes: max gives its second operand for a lane not a number.
    auto truncatePair = [&](__m128d x) { return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(x, low), high)); };
    auto turn = [&](__m128 v) { // v.x * a[0] + v.y * a[4] + v.z * a[8], and so on, lane by lane
        __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0)),
               y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)),
               z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, across), _mm_mul_ps(y, up)), _mm_mul_ps(z, along));
    };
    for (int k = 0; k < 8; ++k) {
        const Vector3& d = ring.direction[k];
        const __m128 direction = _mm_setr_ps(d.x, d.y, d.z, 0);
        const __m128 p = _mm_add_ps(turn(_mm_add_ps(centre, _mm_mul_ps(r, direction))), move);
        const float z = _mm_cvtss_f32(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)));
        if (!(z > 1.0f)) return false;
        const __m128d depth = _mm_set1_pd(double(z));
        const __m128d screen = _mm_add_pd(_mm_div_pd(_mm_mul_pd(_mm_cvtps_pd(p), focal), depth), middle);
        const __m128d normal = _mm_cvtps_pd(turn(direction));
        const __m128d texel = _mm_setr_pd(_mm_cvtsd_f64(normal) * 126.0 + 128,
                                          128 - _mm_cvtsd_f64(_mm_unpackhi_pd(normal, normal)) * 126.0);
        const __m128d w = _mm_div_pd(_mm_set1_pd(65536.0), depth);
        alignas(16) int32_t xy[4], uv[4], ww[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xy), truncatePair(screen));
        _mm_store_si128(reinterpret_cast<__m128i*>(uv), truncatePair(texel));
        _mm_store_si128(reinterpret_cast<__m128i*>(ww), truncatePair(w));
        out[k] = {double(xy[0]), xy[1], double(uv[0]), double(uv[1]), double(ww[0])};
    }
    return true;
}
#else
bool projectRing(const Matrix4& m, const TubeRing& ring, double radius, ScreenVertex out[8]) {
    return projectRingPlain(m, ring, radius, out);
}
#endif

namespace {

// What judging rings against the view's sides needs of one view: the turn's entries in size, and
// each side's plane (see sidesBeyond).
struct SideTest {
    double turn[3][3]; // |m[4 * j + i]|: how far axis j reaches along i
    double reach[3];   // the sum of row i
    double move[3];
    const float* m;
    double focalX, focalY, leftOffset, rightOffset, topOffset, bottomOffset;
};

SideTest sideTest(const Matrix4& m) {
    const RenderTarget& rt = renderTarget;
    SideTest t;
    t.m = m.m;
    for (int i = 0; i < 3; ++i) {
        t.reach[i] = 0;
        for (int j = 0; j < 3; ++j) t.reach[i] += t.turn[i][j] = std::fabs(double(m.m[4 * j + i]));
        t.move[i] = std::fabs(double(m.m[12 + i]));
    }
    t.focalX = rt.focalX;
    t.focalY = rt.focalY;
    t.leftOffset = double(rt.centreX) - 1;
    t.rightOffset = double(rt.centreX) - double(rt.width);
    t.topOffset = double(rt.centreY) + 1;
    t.bottomOffset = double(rt.centreY) - double(rt.height);
    return t;
}

int sidesBeyond(const SideTest& t, const TubeRing& ring, double radius) {
    const float* a = t.m;
    const double r = double(float(radius)); // the radius the projection uses
    const double c[3] = {ring.centre.x, ring.centre.y, ring.centre.z};
    // Every corner's x, y and z (as transformPoint works them out in floats) lies within reach[i] of
    // the centre's, worked out exactly here: the radius times the turn's reach along the axis (the
    // directions' components are at most 1 in size), and far more than the floats' rounding.
    const double size[3] = {std::fabs(c[0]) + r, std::fabs(c[1]) + r, std::fabs(c[2]) + r};
    double centre[3], reach[3], extent[3];
    for (int i = 0; i < 3; ++i) {
        centre[i] = c[0] * a[i] + c[1] * a[4 + i] + c[2] * a[8 + i] + a[12 + i];
        double magnitude =
            t.turn[i][0] * size[0] + t.turn[i][1] * size[1] + t.turn[i][2] * size[2] + t.move[i];
        reach[i] = r * 1.001 * t.reach[i] + magnitude * 0x1p-18;
        extent[i] = std::fabs(centre[i]) + reach[i];
    }
    // A corner at z > 1 is on screen at x = px * focalX / pz + centreX (likewise y), truncated. Its x
    // is 0 or less where px * focalX + (centreX - 1) * pz < 0, and width or more where
    // px * focalX + (centreX - width) * pz > 0: each test is a plane's, taken at its worst corner of
    // the box around the centre, with room for the rounding of the projection's three operations.
    // A corner at z <= 1 is never drawn.
    auto beyond = [&](int axis, double focal, double offset, double sign) {
        double value = focal * centre[axis] + offset * centre[2];
        double spread = std::fabs(focal) * reach[axis] + std::fabs(offset) * reach[2];
        double room =
            (std::fabs(focal) * extent[axis] + std::fabs(offset) * extent[2]) * 0x1p-30 + extent[2] * 0x1p-20;
        return sign * value - spread - room > 0;
    };
    return (beyond(0, t.focalX, t.leftOffset, -1) ? kBeyondLeft : 0) |
           (beyond(0, t.focalX, t.rightOffset, 1) ? kBeyondRight : 0) |
           (beyond(1, t.focalY, t.topOffset, -1) ? kBeyondTop : 0) |
           (beyond(1, t.focalY, t.bottomOffset, 1) ? kBeyondBottom : 0);
}

} // namespace

int ringBeyondSides(const Matrix4& m, const TubeRing& ring, double radius) {
    return sidesBeyond(sideTest(m), ring, radius);
}

void drawTubes(const Matrix4& m, uint32_t time) {
    // A ring ends one segment and starts the next with the same radius: each is projected once, and
    // only where a segment of it may show (fillSegment leaves out one wholly beside the view).
    ScreenVertex corners[2][8];
    const SideTest sides = sideTest(m);
    for (int k = 0; k < kTubeCount; ++k) {
        double length = tubeLength(time, k);
        const TubeRing* tube = tubes + k * kTubeRings;
        int previousSides = sidesBeyond(sides, tube[1], tubeRadius(1, length));
        int projected = 0; // the last ring projected, into corners[projected & 1] (0: none yet)
        bool previousOnScreen = false;
        for (int s = 2; s < kTubeRings; ++s) {
            // Past the tip every ring has radius 0: a segment between two such rings is a line,
            // each of its triangles' rows has one edge point for both ends and fills nothing.
            // Rings from there on are neither projected nor filled.
            if (s >= 4 && tubeRadius(s - 1, length) == 0) break;
            const double radius = tubeRadius(s, length);
            const int beyond = sidesBeyond(sides, tube[s], radius);
            if (beyond & previousSides) {
                previousSides = beyond;
                continue;
            }
            previousSides = beyond;
            ScreenVertex* previous = corners[(s - 1) & 1];
            ScreenVertex* current = corners[s & 1];
            if (projected != s - 1)
                previousOnScreen = projectRing(m, tube[s - 1], tubeRadius(s - 1, length), previous);
            bool onScreen = projectRing(m, tube[s], radius, current);
            projected = s;
            if (previousOnScreen && onScreen) fillSegment(previous, current);
            previousOnScreen = onScreen;
        }
    }
}

void drawTubeSegment(const Matrix4& m, const TubeRing& a, const TubeRing& b, double radiusA, double radiusB) {
    ScreenVertex va[8], vb[8];
    if (projectRingPlain(m, a, radiusA, va) && projectRingPlain(m, b, radiusB, vb)) fillEverySide(va, vb);
}
