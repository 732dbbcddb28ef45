/*
 * Points the shared renderTarget at a buffer, a texture and a projection for the scene recipes,
 * draws lit meshes and builds view matrices. Each setter writes only its own fields, so anything
 * it leaves out keeps the value an earlier scene gave it. The sky pass puts the lit mesh, and
 * optionally the tubes, between the span buffer's begin and finish resolve, so the sky is worked
 * out only where those draws leave it.
 */
#include "timeline/scene_kit.h"

#include "effects/span_buffer.h"
#include "effects/tubes.h"
#include "render/mesh_drawers.h"

// Leaves centre, focal, texture and depthBuffer as they were; callers set those on their own.
void target(uint32_t* pixels, uint32_t width, uint32_t height, int32_t pitch) {
    renderTarget.pixels = pixels;
    renderTarget.width = width;
    renderTarget.height = height;
    renderTarget.pitch = pitch;
}

void focal(double x, double y) {
    renderTarget.focalX = x;
    renderTarget.focalY = y;
}

void centre(int32_t x, int32_t y) {
    renderTarget.centreX = x;
    renderTarget.centreY = y;
}

void sceneTarget(uint32_t* buffer) {
    target(buffer, kFrameWidth, kFrameHeight, kSceneBufferPitch);
    renderTarget.depthBuffer = depthBufferA;
}

void frameTarget() {
    target(frameBuffer, kFrameWidth, kFrameHeight, kFrameWidth);
    renderTarget.depthBuffer = depthBufferA;
}

void selectTexture(MeshName mesh) {
    renderTarget.texture = meshTexture[scenekit::textureIndex(mesh)];
}

void drawLit(MeshName mesh, const Matrix4& m) {
    selectTexture(mesh);
    drawMeshPerspectiveBilinear(fileMeshes[mesh], m);
}

namespace {

// The sky worked out only where what is drawn between its two steps leaves it: the lit mesh, and
// the tubes where asked for.
void skyPassAround(const Matrix4& view, MeshName mesh, bool tubes, uint32_t time) {
    // The order matters: the sky's spans go down first, and the lit mesh and tubes must be drawn
    // after beginSpanBufferResolve and before finishSpanBufferResolve for the resolve to leave
    // their pixels out.
    resetSpanBuffer();
    drawMeshSpans(view);
    beginSpanBufferResolve();
    drawLit(mesh, view);
    if (tubes) drawTubes(view, time);
    finishSpanBufferResolve();
}

} // namespace

void skyPassUnder(const Matrix4& view, MeshName mesh) {
    skyPassAround(view, mesh, false, 0);
}

void skyPassUnderWithTubes(const Matrix4& view, MeshName mesh, uint32_t time) {
    skyPassAround(view, mesh, true, time);
}

// m is taken by value, so the caller's matrix is untouched; the product is returned.
Matrix4 then(Matrix4 m, const Matrix4& next) {
    multiplyMatrix4(&m, next);
    return m;
}

Matrix4 view(PathName path, int eye, int look, double pathTime) {
    return buildViewMatrix(cameraPaths[path], eye, look, pathTime);
}

Matrix4 viewOf(const CameraPose& pose, float yOffset, bool pitch, float pitchDelta, bool roll,
               float rollValue) {
    Matrix4 m = identityMatrix;
    translateMatrix4(&m, -pose.eye.x, yOffset - pose.eye.y, -pose.eye.z);
    rotateMatrix4Y(&m, pose.yaw);
    if (pitch) rotateMatrix4X(&m, pose.pitch - pitchDelta);
    if (roll) rotateMatrix4Z(&m, rollValue);
    return m;
}

namespace {

void bannerTarget() {
    frameTarget();
    centre(kFrameWidth / 2, kFrameHeight / 2);
    focal(80, 80);
}

} // namespace

void leaveBanner() {
    bannerTarget();
    selectTexture(kVusk);
}

// drawLit leaves kVusk's texture in renderTarget, the same state leaveBanner sets without drawing.
void drawBannerAndCraft(const Matrix4& placement, float craftTurn, float craftOffset) {
    bannerTarget();
    renderTarget.texture = overlayTexture;
    drawMeshPerspectiveKeyed(proceduralMesh3, placement);
    Matrix4 craft = identityMatrix;
    rotateMatrix4Z(&craft, craftTurn);
    translateMatrix4(&craft, craftOffset, 0, 0);
    drawLit(kVusk, then(craft, placement));
}
