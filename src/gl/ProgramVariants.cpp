/*
 * Keeps one process-wide record of cut-down builds of the creature program and swaps the fitting
 * one into the caller's slot during the main pass. beginCreatureProgramVariants remembers the slot
 * and takes its program as the base. Each shaded draw then calls creatureProgramFor, which joins
 * the frame, draw and material cuts, lets variantOf find or build the variant, and makes it
 * current. endCreatureProgramVariants puts the base back, while the built variants stay for the
 * next pass. A combination that cannot be built draws with the base.
 */
#include "gl/ProgramVariants.h"

#include "gl/ShaderProgram.h"
#include "material/Material.h"

#include <array>
#include <memory>
#include <string>

namespace {

struct Variants {
    // The program they were made from, and its sources (a name GL gives
    // again after a program is deleted): remade when either is another.
    uint32_t madeFrom = 0;
    std::string vertexSource, fragmentSource;
    std::array<std::unique_ptr<CreatureShader>, kCreatureProgramCuts> built;
    // A build that failed leaves its entry in built null but is marked here, so it is not compiled
    // again at every draw.
    std::array<bool, kCreatureProgramCuts> tried{};
    CreatureShader** slot = nullptr;
    CreatureShader* base = nullptr;
    uint32_t frameCuts = 0;
    uint32_t drawCuts = 0;
    uint32_t cutsInUse = 0;
    bool inPass = false;
};

Variants& variants()
{
    static Variants v;
    return v;
}

void forget(Variants& v)
{
    for (std::unique_ptr<CreatureShader>& shader : v.built)
        if (shader) {
            deleteProgramObjects(*shader);
            shader.reset();
        }
    v.tried.fill(false);
}

CreatureShader* variantOf(Variants& v, uint32_t cuts)
{
    CreatureShader* base = v.base;
    if (cuts == 0 || !base || !base->linked || base->fragmentSource.empty())
        return base;
    if (v.madeFrom != base->program || v.fragmentSource != base->fragmentSource ||
        v.vertexSource != base->vertexSource) {
        forget(v);
        v.madeFrom = base->program;
        v.vertexSource = base->vertexSource;
        v.fragmentSource = base->fragmentSource;
    }
    if (!v.tried[cuts]) {
        v.tried[cuts] = true;
        std::unique_ptr<CreatureShader> made(new CreatureShader(*base, creatureProgramDefines(cuts)));
        // A draw may have taken its tangent location from the base, so a variant that places the
        // attribute elsewhere is deleted like one that did not link.
        if (made->linked && made->tangentLocation == base->tangentLocation)
            v.built[cuts] = std::move(made);
        else
            deleteProgramObjects(*made);
    }
    return v.built[cuts] ? v.built[cuts].get() : base;
}

}  // namespace

std::string creatureProgramDefines(uint32_t cuts)
{
    std::string defines;
    if (cuts & kFrontMapOnly)
        defines += "#define SHADOW_FRONT_MAP_ONLY\n";
    if (cuts & kGlossInBumpAlpha)
        defines += "#define GLOSS_IN_BUMP_ALPHA\n";
    if (cuts & kNoShadows)
        defines += "#define NO_SHADOWS\n";
    return defines;
}

void setCreatureProgramDrawCuts(uint32_t cuts)
{
    variants().drawCuts = cuts;
}

void beginCreatureProgramVariants(CreatureShader*& slot, uint32_t frameCuts)
{
    Variants& v = variants();
    v.slot = &slot;
    v.base = slot;
    v.frameCuts = frameCuts;
    v.drawCuts = 0;
    v.cutsInUse = 0;
    v.inPass = v.base != nullptr;
}

void endCreatureProgramVariants()
{
    Variants& v = variants();
    // Only the pointer goes back: GL keeps the last program bound until the next use().
    if (v.inPass)
        *v.slot = v.base;
    v.inPass = false;
    v.base = nullptr;
    v.slot = nullptr;
    v.drawCuts = 0;
    v.cutsInUse = 0;
}

bool creatureProgramVariantsOn()
{
    return variants().inPass;
}

uint32_t creatureProgramCutsInUse()
{
    return variants().cutsInUse;
}

bool creatureProgramVariantMade(const CreatureShader* base, uint32_t cuts)
{
    const Variants& v = variants();
    return base && v.madeFrom == base->program && v.fragmentSource == base->fragmentSource &&
           cuts < kCreatureProgramCuts && v.built[cuts] != nullptr;
}

CreatureShader* creatureProgramFor(const Material* material)
{
    Variants& v = variants();
    if (!v.inPass)
        return nullptr;
    // With frame cuts 1, draw cuts 4 and a packed gloss texture (2) this gives 7, the last index
    // of the arrays of 8.
    const uint32_t cuts =
        v.frameCuts | v.drawCuts | (material && material->glossPackedTexture != 0 ? kGlossInBumpAlpha : 0u);
    CreatureShader* current = *v.slot;
    CreatureShader* wanted = variantOf(v, cuts);
    v.cutsInUse = wanted == v.base ? 0u : cuts;
    if (wanted == current || !wanted)
        return current;
    // use() sends these fields, so they are copied from the base first. It also turns the caster
    // offset on, so the outgoing program's caster state is read before it and set again after it.
    wanted->lookup = v.base->lookup;
    wanted->textureUnitX = v.base->textureUnitX;
    wanted->textureUnitY = v.base->textureUnitY;
    const bool caster = current ? current->caster : true;
    wanted->use();
    wanted->setCaster(caster);
    *v.slot = wanted;
    return wanted;
}
