/*
 * Keeps the fixed table of sample materials and derives from it the texture file names and the
 * text of the material file. The material text and the code that writes the images both go through
 * the same four name helpers, so a changed suffix stays in step on both sides. The table's order
 * is also the order of the blocks in the text and of the image files written.
 */
#include "Materials.h"

#include "CreatureModel.h"
#include "TextOut.h"

const std::vector<MaterialDesign>& sampleMaterials()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // returned reference.
    static const std::vector<MaterialDesign> materials = {
        {kCreatureSkinMaterial, "creature_skin", "Scaled hide of the sample creature", Pattern::ScaledSkin},
        {kCreatureHeadMaterial, "creature_head", "Bony head plates of the sample creature",
            Pattern::BonyPlates},
        {"room/floor", "room_floor", "Glazed floor tiles in two tones", Pattern::FloorTiles},
        {"room/wall", "room_wall", "Stone blocks in running bond", Pattern::StoneBricks},
        {"room/ceiling", "room_ceiling", "Riveted ceiling panels", Pattern::CeilingPanels},
    };
    return materials;
}

std::string diffuseFile(const MaterialDesign& m)
{
    return m.fileBase + "_diffuse.tga";
}
std::string specularFile(const MaterialDesign& m)
{
    return m.fileBase + "_specular.tga";
}
std::string normalFile(const MaterialDesign& m)
{
    return m.fileBase + "_normal.tga";
}
std::string heightFile(const MaterialDesign& m)
{
    return m.fileBase + "_height.tga";
}

std::string writeMaterialFile(const std::vector<MaterialDesign>& materials)
{
    std::string out;
    out += "// Materials of the sample scene: the creature and the room around it.\n";
    out += "// Image names are relative to the model folder. The normal maps are\n";
    out += "// derived from the height maps beside them.\n\n";
    out += "table sampleFlicker { { 1, 0.96, 1, 0.92, 1, 0.98 } }\n\n";
    for (const MaterialDesign& m : materials) {
        appendf(out, "%s\n{\n", m.name.c_str());
        appendf(out, "\tdescription\t\"%s\"\n", m.description.c_str());
        appendf(out, "\tqer_editorimage\t%s\n\n", diffuseFile(m).c_str());
        appendf(out, "\tdiffusemap\t%s\n", diffuseFile(m).c_str());
        appendf(out, "\tspecularmap\t%s\n", specularFile(m).c_str());
        // For the base creature_skin this names creature_skin_normal.tga and
        // creature_skin_height.tga.
        appendf(out, "\tbumpmap\taddnormals( %s, heightmap( %s, 4 ) )\n", normalFile(m).c_str(),
            heightFile(m).c_str());
        out += "}\n\n";
    }
    return out;
}
