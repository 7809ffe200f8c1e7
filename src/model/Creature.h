#pragma once

#include "math/Types.h"
#include "model/Bounds.h"
#include "model/Md5Types.h"
#include "model/MeshLevels.h"
#include "model/SharedArray.h"
#include "model/Skinning.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Material;
class Md5Animation;

// The animations loadCreatures has read, by path: what each read printed, and
// whether its frame skeletons are built. Only reads that loaded are kept.
struct AnimationReads {
    struct Read {
        std::shared_ptr<Md5Animation> animation;
        std::string said;
        bool skeletonsBuilt = false;
    };
    std::map<std::string, Read> byPath;
};

// One animated model placed in the scene. Its read-only model (meshes with
// their prepared weights, indices, texture coordinates, skin layouts) and
// its animation are shared with the creatures that name the same files;
// the pose, time, skinned arrays and GL buffers are its own.
class Creature {
public:
    // Reads the mesh and animation files and makes the GL buffers; when memory
    // runs out, says so and leaves the creature empty. modelSaid, when given,
    // receives the lines the mesh reader printed for a model that was read.
    // Animations already read by other creatures are taken from reads.
    void load(std::string* modelSaid = nullptr, AnimationReads* reads = nullptr);
    // load for a creature whose model file the reader, not yet animated, has
    // read: the reader's model is copied and what its read said is printed
    // again, instead of reading the file once more.
    void loadWithModelOf(const Creature& reader, const std::string& modelSaid, AnimationReads* reads = nullptr);
    void readModelAndAnimation(std::string* modelSaid = nullptr, AnimationReads* reads = nullptr);
    // No joints, no meshes, no animation: nothing to skin or draw.
    void makeEmpty();
    // Every per-mesh array (meshes, drawing arrays, buffer names, skin layouts)
    // at count entries and meshCount = count: the first entries kept, new ones
    // empty with buffer names 0. Every reader, copier and builder sizes them
    // here, so no array can be left at another length; 0 releases their memory.
    void sizeMeshArrays(int32_t count);
    // Advances the animation by elapsedMs (the frame time) and skins every mesh.
    void update(int32_t elapsedMs);
    // The first half of update: the animation time and the pose, no
    // skinning. A frame that culls creatures advances every creature and
    // skins only those some pass draws (frame/Culling.h).
    // speed scales the step (a power of two, so speed 1 changes no bit).
    void advanceAnimation(int32_t elapsedMs, double speed = 1.0);
    // One whole animation frame forward (steps > 0) or back, wrapping over
    // the frames the time can reach (0 to frameCount - 2): the pose of that
    // frame exactly. Nothing for a creature without a played animation.
    void stepAnimationFrame(int steps);
    // The frame the time is in (its whole part), and the number of frames;
    // 0 and 0 without a played animation.
    int32_t currentAnimationFrame() const;
    int32_t animationFrameCount() const;
    // The second half: skinMesh of every mesh not hidden, the skin no longer pending.
    void skinMeshes();
    // Draws one mesh with its material textures; leaves texture unit 0 active.
    // A pass that draws silhouettes asks for a coarser level (passLevel) than
    // the creature's, which it draws over the same skinned vertices.
    void drawMesh(int meshIndex, int32_t passLevel = 0);

    // The steps of load: each mesh's material found in the library and its
    // textures loaded; the model fields of a read copied; the animation read
    // and its frame skeletons built.
    void lookUpMaterials();
    // The model of a read shared, the pose and skinned arrays copied.
    void copyModelOf(const Creature& reader);
    // Reads animationFile, or takes it from reads when another creature has:
    // what its read printed is printed again, and its frame skeletons are
    // built once, by the first creature it fits.
    void readAnimation(AnimationReads* reads = nullptr);
    // One line once the creature has loaded: its model file, meshes, joints,
    // vertices, height, and its animation's frames and rate. Nothing for a
    // creature that has no model.
    void reportLoaded() const;
    // The warning for an animation played although joint names differ
    // (renamed: what skeletonRenamedJoint gives).
    void reportRenamedJoints(const std::string& renamed) const;
    // The bind pose's extent along the model's up axis (z), in scene units
    // (uniformScale applied), over the meshes that are drawn.
    float bindPoseHeight() const;

    // Bind-pose normals and tangents, stored per weight in joint space.
    void prepareMeshes();
    // Each mesh's coarser levels from its prepared weights, when the engine
    // draws levels of detail (none otherwise).
    void makeDetailLevels();
    // The buffer objects of every mesh: the shared texture coordinates and
    // indices filled, the three skinned ones named (their stores are made by
    // the first skinning); the skinned arrays in memory released.
    void createBuffers();
    // The current joints as rows, then runSkinning (model/Skinning.h) writes
    // the mesh's positions, normals and tangents straight into its mapped GL
    // stores; into the arrays in memory (and from there into the stores)
    // when it has no buffers or a store cannot be mapped. Leaves no buffer bound.
    void skinMesh(int meshIndex);
    // The same skin into the arrays in memory only, which it sizes: for what
    // reads them (--check, the normals view, tests). Bit for bit what skinMesh uploads.
    void skinVertices(int meshIndex);
    // The mesh's arrays in memory, sized for its full mesh, as skinning outputs.
    SkinOutputs skinInMemory(int meshIndex);

    Float3 position;
    float rotation = 0.0f;
    int32_t tangentAttribute = -1;
    // The animation played (read-only, shared by the creatures naming its
    // file); heldAnimation keeps a loaded one alive, and is empty when the
    // pointer was given from outside.
    const Md5Animation* animation = nullptr;
    std::shared_ptr<const Md5Animation> heldAnimation;
    float animationTime = 0.0f;
    // False when the animation was made for another skeleton: it is then not
    // played, and the creature stands in its bind pose.
    bool animationFits = true;
    // The skin in memory: what skinVertices wrote last. A creature with GL
    // buffers skins straight into them each frame and keeps these empty until
    // something calls skinVertices.
    std::vector<std::vector<float>> meshTangents;
    // The scene's -nodraw: hiddenMesh is what a single -nodraw gives (the
    // first index of the last -nodraw, -1 for none); hiddenMeshes holds every
    // index of every -nodraw, once each. Draw with hidesMesh.
    int32_t hiddenMesh = -1;
    std::vector<int32_t> hiddenMeshes;
    bool hidesMesh(int32_t mesh) const
    {
        for (int32_t hidden : hiddenMeshes)
            if (hidden == mesh)
                return true;
        return mesh >= 0 && mesh == hiddenMesh;
    }
    // The material mesh meshIndex is given (none for a mesh without a shader
    // line that the scene gives none), and the lines said for it: for a
    // shader name no material bears the fixed line and its hint (when
    // notFoundLines: --check says it its own way), the other hints always.
    Material* findMeshMaterial(int meshIndex) const;
    void reportMeshMaterial(int meshIndex, const Material* material, bool notFoundLines) const;
    // The scene's -material N NAME: mesh N gets the material NAME whatever its
    // shader line says.
    std::map<int32_t, std::string> meshMaterials;
    // The material name mesh meshIndex is looked up by: the scene's, else its shader line's.
    std::string materialNameOf(int meshIndex) const;
    // Warnings for -nodraw and -material indices past the model's meshes.
    void reportSceneOptions() const;
    // Cscale: a uniform scale about the creature's origin, greater than 0
    // (not named scale: member code calls the free scale of Float3).
    float uniformScale = 1.0f;
    std::vector<Md5Joint> joints;
    int32_t jointCount = 0;
    SharedArray<Md5Mesh> meshes;
    int32_t meshCount = 0;
    int32_t readOk = 1;
    int32_t formatVersion = 0;
    char commandLine[1024] = {};
    char lineBuffer[1024] = {};
    // Each mesh's coarser levels (made by prepareMeshes when levels of detail
    // are on), shared like the model.
    SharedArray<MeshLevels> meshLevels;
    // The level of detail the creature is drawn at, which its skinned arrays
    // and its position and normal buffers hold once skinned: 0 the full
    // meshes, each mesh at most its coarsest level. Set with setDetailLevel.
    int32_t detailLevel = 0;
    // Changes the level; the skin is pending again when it changes.
    void setDetailLevel(int32_t level);
    // How many levels some drawn mesh has (1: only the full meshes).
    int32_t detailLevelCount() const;
    // What the mesh draws at the creature's level: its level, vertices,
    // triangles, skin layout, and the shared index and texture-coordinate buffers.
    int32_t meshLevelOf(int mesh) const;
    // The level the mesh is drawn at by a pass asking for passLevel: that
    // level when the mesh has it and a coarser one than its own is drawable
    // over its skinned vertices, else meshLevelOf.
    int32_t passLevelOf(int mesh, int32_t passLevel) const;
    int32_t passTriangleCount(int mesh, int32_t passLevel) const;
    // The levels the shadow maps and the occlusion image ask for (frame/DetailLevels.h):
    // each pass's own, by the creature's size in its image.
    int32_t shadowLevel = 0;
    int32_t occlusionLevel = 0;
    int32_t drawnVertexCount(int mesh) const;
    int32_t drawnTriangleCount(int mesh) const;
    // The triangles the mesh has at level (at most its coarsest), whatever
    // level the creature is at.
    int32_t triangleCountAtLevel(int mesh, int32_t level) const;
    const SkinLayout& drawnSkinLayout(int mesh) const;
    SharedArray<std::vector<uint32_t>> meshIndices;
    std::vector<std::vector<float>> meshPositions;
    std::vector<std::vector<float>> meshNormals;
    SharedArray<std::vector<float>> meshTexCoords;
    std::vector<uint32_t> positionBuffers;
    std::vector<uint32_t> normalBuffers;
    std::vector<uint32_t> tangentBuffers;
    // The vertices the three skinned stores of each mesh hold (0: none made yet).
    std::vector<int32_t> skinStoreVertices;
    // The full meshes' texture-coordinate and index buffers: those of modelBuffers.
    std::vector<uint32_t> texCoordBuffers;
    std::vector<uint32_t> indexBuffers;
    // The GL buffers of what creatures of one model share, per mesh and level:
    // made by the first creature's createBuffers, taken by the others while
    // their model is the same arrays (an edited copy uploads its own).
    struct ModelBuffers {
        struct Level {
            uint32_t indices = 0;
            uint32_t texCoords = 0;
            // By level: that coarser level's triangles over this level's
            // vertices (0 where there are none), for the silhouette passes.
            uint32_t coarserIndices[kDetailLevels] = {};
        };
        std::vector<std::vector<Level>> meshes;
        SharedArray<std::vector<uint32_t>> indices;
        SharedArray<std::vector<float>> texCoords;
        SharedArray<MeshLevels> levels;
    };
    std::shared_ptr<const ModelBuffers> modelBuffers;
    std::string modelFile;
    std::string animationFile;
    // Every animation the creature can play, in order (the scene line's -anim
    // options, the command line's ANIMs): animationFile is clipFiles[clip].
    std::vector<std::string> clipFiles;
    int32_t clip = 0;

    // model/Clips.cpp. The other clips read (and their frame skeletons
    // built) now, so that a switch later reads nothing and prints one line.
    void readClips(const std::string& folder);
    // Plays clip index (wrapping round the list) from its first frame and
    // prints one line; false, and nothing changes, with fewer than two clips.
    bool switchClip(int32_t index, const std::string& folder);
    // The pose at a frame of the playing clip (fractions blend two frames),
    // held within the first and the last frame.
    void poseAtFrame(double frame);
    // The playing clip's length in frames from its first to its last (0 without one).
    float clipLengthFrames() const;
    // Drops what was read of a clip file, so that the next read is fresh.
    static void forgetClip(const std::string& path);

    // Skinning's own data: one weight layout per mesh, made by prepareMeshes,
    // and the joints as rows of eight floats (position, 0, orientation) per update.
    SharedArray<SkinLayout> skinLayouts;
    std::vector<float> skinJointRows;

    // Each mesh's bind-pose extent along z, kept by prepareMeshes from the
    // positions it computes, so that bindPoseHeight does not place every
    // weight again for each creature of a model; not made: computed afresh.
    struct ZRange {
        bool made = false;
        float low = 0.0f;
        float high = 0.0f;
    };
    std::vector<ZRange> bindPoseZ;

    // What culling knows of the pose (model/Bounds.h): the animation frames
    // last blended into the joints (-1: the joints hold the bind pose),
    // whether the skinned arrays lag behind the joints, and the bind pose's
    // box, made the first time it is needed.
    int32_t poseFrames[2] = {-1, -1};
    bool skinPending = true;
    bool bindPoseBoundsMade = false;
    PoseBounds bindPoseBounds;

private:
    static int32_t shaderTangentLocation();
    // "creature N" by its place in the engine's list, "a creature" when in none.
    std::string sceneName() const;
    // What follows the fixed line for a mesh whose shader names no material.
    void reportMissingMaterial(int meshIndex) const;
    template <class Load>
    void loadGuarded(Load load);
};

// Whether an animation can play on a model's skeleton: the same number of
// joints and, joint by joint, the same parent (joints are matched by index,
// so any other animation tears the model). "" when it can, else the first
// difference, naming the files by the creature's modelFile and animationFile
// ("the model", "the animation" where empty):
// "'walk.md5anim' has 27 joints, 'flag.md5mesh' has 4".
std::string skeletonMismatch(const Creature& mesh, const Md5Animation& anim);
// The first joint whose name differs between the two ("" when none):
// exporters rename a joint or two, and such an animation still plays.
// "joint 4 is "neck" in 'walk.md5anim' and "tag_head" in 'body.md5mesh'".
std::string skeletonRenamedJoint(const Creature& mesh, const Md5Animation& anim);

// Loads every creature in list order. Creatures naming the same model file of
// modelFolder read it once: the later ones share the first one's model, taken
// before any of them is animated, and print what its read printed; creatures
// naming the same animation file share one read of it in the same way. A
// read that failed is not shared: the next creature naming it reads again.
void loadCreatures(const std::string& modelFolder, const std::vector<Creature*>& creatures);

// One warning when meshes of several models, or several meshes of one, say
// shader "" and the scene gives them no -material: they share one material
// without a word otherwise.
void reportSharedEmptyShader(const std::vector<Creature*>& creatures);
