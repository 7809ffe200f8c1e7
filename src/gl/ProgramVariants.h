#pragma once

#include <cstdint>
#include <string>

class CreatureShader;
class Material;

// Variants of the creature program that leave out what a draw does not need:
// on a CPU rasteriser every pixel pays for all of a program's code, taken or
// not, so a lookup or a map that cannot change a pixel costs as if it did.
enum CreatureProgramCut : uint32_t {
    // No caster in the back map: its lookups are left out.
    kFrontMapOnly = 1u,
    // The material's specular grey is in its bump map's alpha: one lookup less.
    kGlossInBumpAlpha = 2u,
    // No shadow can fall on what the draw covers: no lookup at all.
    kNoShadows = 4u,
};
constexpr uint32_t kCreatureProgramCuts = 8;

// The defines' lines a variant is built with.
std::string creatureProgramDefines(uint32_t cuts);

// For the main pass: from here until endCreatureProgramVariants the shaded
// draws use the variant of the program in slot (the engine's creature
// program) that leaves out frameCuts and what each draw's material allows,
// put in the slot while it draws; each variant is made the first time it is
// asked for, and again after the program is rebuilt. A variant that does
// not link, or reads its tangents from another attribute, is not used.
void beginCreatureProgramVariants(CreatureShader*& slot, uint32_t frameCuts);
// The program itself back in its slot.
void endCreatureProgramVariants();
// Between the two: variants may be used.
bool creatureProgramVariantsOn();
// The shaded draw of the material: its variant made current in the slot
// (sent what the program in use had: the lookup sizes, the caster's offset)
// and returned; null outside the main pass.
CreatureShader* creatureProgramFor(const Material* material);
// What the draws that follow leave out besides the frame's cuts, until
// set again (the main pass sets it per surface).
void setCreatureProgramDrawCuts(uint32_t cuts);
// What the program in the slot now leaves out (0 outside the main pass).
uint32_t creatureProgramCutsInUse();
// The variant of base leaving out cuts has been made and linked.
bool creatureProgramVariantMade(const CreatureShader* base, uint32_t cuts);
