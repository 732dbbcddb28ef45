#include "app/startup.h"

#include "app/music.h"
#include "datapool/mesh.h"
#include "datapool/pictures.h"
#include "datapool/pool.h"
#include "datapool/pool_records.h"
#include "display/cell_image.h"
#include "display/nearest_colour.h"
#include "effects/camera_path.h"
#include "effects/fisheye.h"
#include "effects/span_buffer.h"
#include "effects/tubes.h"
#include "platform/memory.h"
#include "platform/music_player.h"
#include "platform/side_work.h"
#include "platform/user_output.h"
#include "render/render_target.h"
#include "settings/settings.h"

#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr uint32_t kScratchBytes = kScratchRecordCapacity;
static_assert(kPathCount == kCameraPathCount);
bool blocksAllocated = false;

// What needs nothing from the archive: the tubes' swarm, the lens and the procedural meshes.
void buildGeometry() {
    buildProceduralMeshes();
    buildTubes();
    buildRoomLookup();
}
bool geometryBuiltBeside = false;

void buildBeside() {
    buildConsoleTables();
    prepareNearestSearch();
    buildGeometry();
    geometryBuiltBeside = true;
}

// The module, handed to the player beside the main thread: loading it (the player unpacks its
// samples) takes as long as all the pictures, meshes and tables after it.
struct MusicLoad {
    std::unique_ptr<uint8_t[]> module;
    uint32_t length;
    int result;
};
MusicLoad musicLoad;

void loadMusic() {
    musicLoad.result = initMusic(musicLoad.module.get(), musicLoad.length);
}

} // namespace

// The grid and the geometry are a sixth of start-up and need nothing from the archive, which takes
// half (most of it the password's key derivation, before any data comes).
void beginStartUpBeside() {
    beginSideWork(buildBeside);
}

void endStartUpBeside() {
    endSideWork();
}

void runStartUp() {
    // The large arrays start-up fills, made present in one request each: filled page by page they
    // would cost a fault a page, the greater part of start-up on a virtual machine.
    const std::pair<void*, size_t> filled[] = {{meshTexture, sizeof meshTexture},
                                               {envMap, sizeof envMap},
                                               {overlayTexture, sizeof overlayTexture},
                                               {logo3Values, sizeof logo3Values},
                                               {fileMeshes, sizeof fileMeshes}};
    for (const auto& [start, bytes] : filled) prefaultMemory(start, bytes);
    allocatePictureBlocks();
    blocksAllocated = true;
    std::unique_ptr<uint8_t[]> scratch(new uint8_t[kScratchBytes]);
    prefaultMemory(scratch.get(), kScratchBytes);
    std::memset(scratch.get(), 0, kScratchBytes);
    if (!poolStatus.opened) openPool(); // the live show opens it before the terminal (main_loop)
    // When the pool itself failed, that one message says it all.
    const bool warn = !poolStatus.failed;

    // The records in the pool's one order (pool_records.h). The module goes to the player beside
    // the rest; the messages keep their order all the same: the player's own (no sound device)
    // come as it starts, the rest once it is done, the music's first.
    const char* module = kPoolRecords[moduleRecord()].name;
    musicLoad.module.reset(new uint8_t[kScratchBytes]);
    prefaultMemory(musicLoad.module.get(), kScratchBytes);
    musicLoad.length = readPoolFile(module, musicLoad.module.get(), kScratchBytes);
    beginSideWork(loadMusic);

    uint32_t pictureLengths[kPictureCount];
    for (int p = 0; p < kPictureCount; ++p) {
        const PictureSpec& picture = kPictures[p];
        if (picture.encoding == PictureEncoding::kConsoleCells) {
            // Console cells go straight into their arrays.
            pictureLengths[p] =
                readPoolFile(picture.name, picture.destination(), uint32_t(pictureRecordSize(picture)));
            continue;
        }
        pictureLengths[p] = readPoolFile(picture.name, scratch.get(), kScratchBytes);
        decodePicture(picture, scratch.get());
    }

    MeshLoadReport meshReports[kFileMeshCount];
    for (int m = 0; m < kFileMeshCount; ++m) meshReports[m] = loadMesh(&fileMeshes[m], m);
    if (!geometryBuiltBeside) buildGeometry(); // the music's side work began after that one ended
    geometryBuiltBeside = false;

    for (int p = 0; p < kPathCount; ++p) {
        uint32_t got = readPoolFile(kPoolRecords[cameraPathRecord(p)].name, scratch.get(), kScratchBytes);
        parsePathText(&cameraPaths[p], scratch.get(), got);
    }
    scratch.reset();

    endSideWork();
    musicLoad.module.reset(); // the player keeps its own copy
    if (musicLoad.result != 0 && warn)
        reportProblem("the music %s is not a module the player can read (%u bytes); without it "
                      "the show has no clock and stands still",
                      module, musicLoad.length);
    if (warn) {
        for (int p = 0; p < kPictureCount; ++p) warnIfPictureSizeDiffers(kPictures[p], pictureLengths[p]);
        for (int m = 0; m < kFileMeshCount; ++m) warnIfMeshDamaged(kFileMeshNames[m], meshReports[m]);
    }

    if (startPosition != 0) BASS_ChannelSetPosition(musicHandle, uint64_t(startPosition & 0xFFFF));
    spanTexture = skyTexture;
    renderTarget.depthBuffer = depthBufferA;
    BASS_ChannelPlay(musicHandle, 0);
}

void releaseStartUp() {
    if (blocksAllocated) releasePictureBlocks();
    blocksAllocated = false;
}
