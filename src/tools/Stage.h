#pragma once

#include "math/Types.h"
#include "model/Md5Types.h"

// The stage a model named on the command line stands on, placed from its
// world box alone so that a model of any size is seen the same way: a square
// floor under its feet, the camera in front of it and a little to its side
// (the orbit camera then frames it from there), one light above and beside
// the camera, so the shadow falls on the floor behind the model, away from
// the viewer's side. Every distance is a multiple of the box's radius.
struct StagePlacement {
    float radius = 1.0f;  // half the box's diagonal (never 0)
    Float3 target;        // the box's centre
    Float3 floorMin;      // the floor's corners, at the box's lowest y
    Float3 floorMax;
    int32_t floorTiles = 8;  // texture repeats along each side
    Float3 cameraPosition;
    float cameraNear = 0.1f;
    float cameraFar = 100.0f;
    Float3 lightPosition;
    Float3 lightLookAt;
    float lightNear = 0.1f;
    float lightFar = 100.0f;
    float lightFovy = 120.0f;
    float markerRadius = 0.1f;
};

StagePlacement placeStage(const Md5Bounds& worldBox);
