// startup: runStartUp loads everything the show needs, once, before the first
// frame; releaseStartUp frees what it allocated (called by shutDown).
// beginStartUpBeside builds, beside the main thread while the archive
// unpacks, what needs nothing from it: the text styles' tables (the cell
// palette and its nearest-colour grid), the tubes, the lens and the procedural
// meshes; endStartUpBeside waits for them, before anything draws or picks a
// mode. runStartUp builds the geometry itself when they were not begun, and
// hands the module to the player beside its own decoding.
#pragma once

void beginStartUpBeside();
void endStartUpBeside();
void runStartUp();
void releaseStartUp();
