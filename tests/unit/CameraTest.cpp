/*
 * Checks the cameras through their public fields: construction, the view direction made from pitch
 * and yaw, turning by mouse and moving by arrow keys. The fixture gives each test an engine with
 * default settings and puts a recorder in place of the global pointer warp, so a test can see
 * where the pointer would have gone. A test sets angles or key states, calls a handler and
 * compares position, lookAt and the recorded warps. The camera is not handed the engine, yet its
 * mouse centre depends on the engine's window size, so the defaults must be in place before a
 * motion event.
 */
#include "Float3Expect.h"
#include "TestSupport.h"
#include "engine/Engine.h"
#include "frame/Camera.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

const float kVectorTolerance = 1e-4f;

// Lives outside the fixture because recordWarp has no fixture to write to. It outlasts each test,
// so SetUp empties it.
std::vector<std::pair<int, int>> gWarps;
void recordWarp(int x, int y) { gWarps.emplace_back(x, y); }

// An engine with the default 1024 x 768 window (centre 512, 384) and a
// recording pointer warp.
class CameraTest : public testing::Test {
protected:
    void SetUp() override
    {
        engine.assignDefaults();
        // Saved before it is replaced; in the other order TearDown would put the recorder back
        // instead of the previous warp.
        savedWarp = warpPointer;
        warpPointer = recordWarp;
        gWarps.clear();
    }
    void TearDown() override { warpPointer = savedWarp; }

    // Made quietly: the construction message has a test of its own.
    static FPSCamera makeCamera(Float3 position, Float3 lookAt)
    {
        // The camera is made inside the captured lambda but needed after it, hence the pointer and
        // the copy. The size is fixed at 1024 x 768, so a test that alters the engine's window
        // moves the mouse centre and not the aspect.
        FPSCamera* camera = nullptr;
        captureStdout([&] { camera = new FPSCamera(position, lookAt, 1024, 768, 1.0f, 1000.0f); });
        FPSCamera copy = *camera;
        delete camera;
        return copy;
    }

    Engine engine;
    PointerWarp savedWarp = nullptr;
    uint8_t keys[SDLK_LAST] = {};
};

TEST_F(CameraTest, ConstructionPrintsLookAtVectorAndSetsTheLens)
{
    FPSCamera* camera = nullptr;
    std::string out = captureStdout(
        [&] { camera = new FPSCamera(Float3{112, 75, -122}, Float3{88, 71, -85}, 1024, 768, 1.0f, 1000.0f); });
    // The vector is lookAt minus position: 88 - 112 = -24, 71 - 75 = -4, -85 + 122 = 37. The text
    // is matched to the character, uneven blanks included.
    EXPECT_EQ(out, "lookAtVector: x=-24.00, y=-4.00,z=37.00 \n");
    expectFloat3(camera->lookAtVector, Float3{-24, -4, 37}, 0);
    expectFloat3(camera->position, Float3{112, 75, -122}, 0);
    expectFloat3(camera->lookAt, Float3{88, 71, -85}, 0);
    expectFloat3(camera->up, Float3{0, 1, 0}, 0);
    // Pitch and yaw are turns applied to lookAtVector, not a heading, so they start at 0 even for
    // this slanted view.
    EXPECT_EQ(camera->pitch, 0.0f);
    EXPECT_EQ(camera->yaw, 0.0f);
    EXPECT_EQ(camera->fovy, 55.0f);
    EXPECT_FLOAT_EQ(camera->aspect, 1024.0f / 768.0f);
    EXPECT_EQ(camera->zNear, 1.0f);
    EXPECT_EQ(camera->zFar, 1000.0f);
    delete camera;

    Camera* odd = nullptr;
    captureStdout([&] { odd = new Camera(Float3{0, 0, 0}, Float3{1, 2, 3}, 640, 480, 0.5f, 50.0f); });
    EXPECT_FLOAT_EQ(odd->aspect, 4.0f / 3.0f);  // a floating-point division, not 640 / 480 == 1
    delete odd;
}

struct ViewCase {
    Float3 lookAtVector;
    float pitch;
    float yaw;
    Float3 direction;
};

const float kHalfRoot3 = 0.8660254f;

// Angles are in degrees. The row with both angles fixes the order: pitch -30 turns (0, 0, -2) into
// (0, 1, -1.732), and yaw 90 then gives (1.732, 1, 0). With yaw first the vector would be (2, 0,
// 0), which a turn about x leaves alone.
const ViewCase kViewCases[] = {
    {{0, 0, -1}, 0, 0, {0, 0, -1}},
    {{0, 0, -1}, 0, 90, {1, 0, 0}},            // positive yaw turns right when looking along -z
    {{0, 0, -1}, 0, -90, {-1, 0, 0}},
    {{0, 0, -1}, 0, 180, {0, 0, 1}},
    {{0, 0, -1}, -30, 0, {0, 0.5f, -kHalfRoot3}},  // negative pitch raises a view along -z
    {{0, 0, 1}, -30, 0, {0, -0.5f, kHalfRoot3}},   // ... and lowers one along +z
    {{0, 0, -2}, -30, 90, {2 * kHalfRoot3, 1.0f, 0}},  // pitch first, then yaw; not normalised
    {{3, 0, 0}, 0, 90, {0, 0, 3}},
    {{0, 5, 0}, 90, 0, {0, 0, -5}},
};

TEST_F(CameraTest, ViewDirectionTurnsAboutXByPitchThenAboutYByYaw)
{
    for (const ViewCase& c : kViewCases) {
        SCOPED_TRACE(testing::Message() << "L=(" << c.lookAtVector.x << "," << c.lookAtVector.y << ","
                                        << c.lookAtVector.z << ") pitch=" << c.pitch << " yaw=" << c.yaw);
        // Copying into a Camera keeps just the base part, which holds all that viewDirection
        // needs. The eye is off the origin to show that it does not enter the direction.
        Camera camera = makeCamera(Float3{1, 2, 3}, Float3{1 + c.lookAtVector.x, 2 + c.lookAtVector.y,
                                                            3 + c.lookAtVector.z});
        camera.pitch = c.pitch;
        camera.yaw = c.yaw;
        expectFloat3(camera.viewDirection(), c.direction, kVectorTolerance);
    }
}

TEST_F(CameraTest, MotionAtTheCentreChangesNothingAndDoesNotWarp)
{
    FPSCamera camera = makeCamera(Float3{112, 75, -122}, Float3{88, 71, -85});
    camera.pitch = 12;
    camera.yaw = -7;
    // The angles above were set without refreshing lookAt, so an unchanged lookAt shows that the
    // handler did no work. An SDL warp itself produces a motion event at its target; ignoring the
    // centre keeps the camera from answering its own warp.
    camera.onMouseMotion(512, 384);
    EXPECT_TRUE(gWarps.empty());
    EXPECT_EQ(camera.pitch, 12.0f);
    EXPECT_EQ(camera.yaw, -7.0f);
    expectFloat3(camera.lookAt, Float3{88, 71, -85}, 0);
    expectFloat3(camera.position, Float3{112, 75, -122}, 0);
}

struct MotionCase {
    float pitchBefore;
    float yawBefore;
    int x;
    int y;
    float pitchAfter;
    float yawAfter;
};

// x and y are window positions, and the turn is their distance from (512, 384). From yaw -500, x =
// 511 gives -501, and one step of 360 brings it to -141.
const MotionCase kMotionCases[] = {
    {0, 0, 522, 384, 0, 10},        // right turns right
    {0, 0, 500, 384, 0, -12},
    {0, 0, 512, 394, 10, 0},        // down raises pitch
    {0, 0, 512, 374, -10, 0},
    {0, 0, 512 + 725, 384, 0, 365},  // brought back by at most 360 per event
    {0, 360, 512, 383, -1, 360},     // 360 itself stays
    {0, 360, 513, 384, 0, 1},
    {0, -500, 511, 384, 0, -141},
    {0, -360, 511, 384, 0, -1},
    {80, 0, 512, 394, 89, 0},        // pitch stops at 89 ...
    {0, 0, 512, 384 + 500, 89, 0},
    {-80, 0, 512, 374, -89, 0},      // ... and at -89
    {0, 0, 512, 0, -89, 0},
    {89, 0, 512, 383, 88, 0},
};

TEST_F(CameraTest, MotionTurnsByOneDegreePerPixelWrapsYawClampsPitchAndWarps)
{
    for (const MotionCase& c : kMotionCases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitchBefore << " yaw " << c.yawBefore << " at (" << c.x
                                        << "," << c.y << ")");
        FPSCamera camera = makeCamera(Float3{112, 75, -122}, Float3{88, 71, -85});
        camera.pitch = c.pitchBefore;
        camera.yaw = c.yawBefore;
        gWarps.clear();
        camera.onMouseMotion(c.x, c.y);
        EXPECT_EQ(camera.pitch, c.pitchAfter);
        EXPECT_EQ(camera.yaw, c.yawAfter);
        // Fatal on purpose: the next line would read past the end of an empty list.
        ASSERT_EQ(gWarps.size(), 1u);
        EXPECT_EQ(gWarps[0], std::make_pair(512, 384));
        // lookAt is the eye plus the unnormalised view direction; the eye stays.
        Float3 d = camera.viewDirection();
        expectFloat3(camera.lookAt, Float3{112 + d.x, 75 + d.y, -122 + d.z}, kVectorTolerance);
        expectFloat3(camera.position, Float3{112, 75, -122}, 0);
        expectFloat3(camera.lookAtVector, Float3{-24, -4, 37}, 0);
    }
}

TEST_F(CameraTest, MotionCentreFollowsTheConfiguredWindow)
{
    // Odd sizes make the halves inexact: 641 / 2 = 320 and 481 / 2 = 240. The camera is still
    // built for 1024 x 768, so the centre can come only from the engine.
    engine.renderWidth = 641;
    engine.renderHeight = 481;
    FPSCamera camera = makeCamera(Float3{0, 0, 0}, Float3{0, 0, -1});
    camera.onMouseMotion(320, 240);  // the centre by integer division
    EXPECT_TRUE(gWarps.empty());
    camera.onMouseMotion(330, 240);
    EXPECT_EQ(camera.yaw, 10.0f);
    ASSERT_EQ(gWarps.size(), 1u);
    EXPECT_EQ(gWarps[0], std::make_pair(320, 240));
}

struct KeyCase {
    const char* name;
    std::vector<SDLKey> down;
    int32_t frameTime;
    Float3 position;  // from (10, 75, 20) looking along -z
};

// A step is a tenth of a unit per millisecond: 50 ms moves 5, 20 ms moves 2. Up wins over down and
// left over right, while the two pairs work independently, so up with right moves 5 along each
// axis.
const KeyCase kKeyCases[] = {
    {"NoKey", {}, 50, {10, 75, 20}},
    {"Up", {SDLK_UP}, 50, {10, 75, 15}},
    {"Down", {SDLK_DOWN}, 50, {10, 75, 25}},
    {"UpAndDownWalkForward", {SDLK_UP, SDLK_DOWN}, 50, {10, 75, 15}},
    {"Left", {SDLK_LEFT}, 50, {5, 75, 20}},
    {"Right", {SDLK_RIGHT}, 50, {15, 75, 20}},
    {"LeftAndRightStrafeLeft", {SDLK_LEFT, SDLK_RIGHT}, 50, {5, 75, 20}},
    {"UpAndRightBoth", {SDLK_UP, SDLK_RIGHT}, 50, {15, 75, 15}},
    {"ScaledByFrameTime", {SDLK_UP}, 20, {10, 75, 18}},
    {"LongFirstFrame", {SDLK_UP}, 1234, {10, 75, 20 - 123.4f}},
    {"ZeroFrameTime", {SDLK_UP, SDLK_LEFT}, 0, {10, 75, 20}},
    {"OtherKeysIgnored", {SDLK_w, SDLK_a, SDLK_s, SDLK_d}, 50, {10, 75, 20}},
};

TEST_F(CameraTest, ArrowKeysWalkAndStrafeByFrameTime)
{
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        FPSCamera camera = makeCamera(Float3{10, 75, 20}, Float3{10, 75, 10});
        std::fill(std::begin(keys), std::end(keys), 0);
        for (SDLKey key : c.down)
            keys[key] = 1;
        camera.onKeyboard(keys, c.frameTime);
        expectFloat3(camera.position, c.position, kVectorTolerance);
        bool arrowDown = std::any_of(c.down.begin(), c.down.end(), [](SDLKey key) {
            return key == SDLK_UP || key == SDLK_DOWN || key == SDLK_LEFT || key == SDLK_RIGHT;
        });
        // An arrow key resets lookAt to one unit ahead even when the step is 0: ZeroFrameTime ends
        // at z = 19. Without one, lookAt keeps its constructed distance of 10.
        if (arrowDown)
            expectFloat3(camera.lookAt, Float3{c.position.x, 75, c.position.z - 1}, kVectorTolerance);  // eye + unit direction
        else
            expectFloat3(camera.lookAt, Float3{10, 75, 10}, 0);
    }
}

TEST_F(CameraTest, WalkingAndStrafingNeverChangeHeightWhateverThePitch)
{
    for (float pitch : {-89.0f, -45.0f, 0.0f, 30.0f, 89.0f}) {
        SCOPED_TRACE(pitch);
        FPSCamera camera = makeCamera(Float3{112, 75, -122}, Float3{88, 71, -85});
        camera.pitch = pitch;
        camera.yaw = 33;
        const int32_t elapsedMs = 40;
        Float3 d = camera.viewDirection();
        float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        Float3 unit{d.x / length, d.y / length, d.z / length};

        keys[SDLK_UP] = 1;
        camera.onKeyboard(keys, elapsedMs);
        keys[SDLK_UP] = 0;
        EXPECT_EQ(camera.position.y, 75.0f);
        // The step runs along the unit 3D direction, so a tilted view walks shorter in the plane.
        expectFloat3(camera.position, Float3{112 + 4 * unit.x, 75, -122 + 4 * unit.z}, kVectorTolerance);
        expectFloat3(camera.lookAt, Float3{camera.position.x + unit.x, 75 + unit.y, camera.position.z + unit.z}, kVectorTolerance);

        Float3 before = camera.position;
        keys[SDLK_RIGHT] = 1;
        camera.onKeyboard(keys, elapsedMs);
        keys[SDLK_RIGHT] = 0;
        EXPECT_EQ(camera.position.y, 75.0f);
        // Right is the view direction turned a quarter in the plane, (-z, x): a view along -z, (0,
        // 0, -1), gives (1, 0, 0). The factor 4 is 40 ms at a tenth of a unit each. The unit
        // vector from before the walk still holds, as keys leave pitch and yaw alone.
        expectFloat3(camera.position, Float3{before.x - 4 * unit.z, 75, before.z + 4 * unit.x}, kVectorTolerance);
    }
}

}  // namespace
