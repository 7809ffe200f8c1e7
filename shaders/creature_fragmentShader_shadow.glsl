#version 110
// Explicit-level lookups where the driver has them, so that the shadow taps
// may sit inside the frustum branches; without them every tap is taken
// outside any branch (derivatives are defined only in uniform control flow).
#ifdef GL_ARB_shader_texture_lod
#extension GL_ARB_shader_texture_lod : enable
#define SHADOW_TAP(map, c) shadow2DProjLod(map, c, 0.0).r
#define SHADOW_TAP_AT(map, p) shadow2DLod(map, p, 0.0).r
#else
#define SHADOW_TAP(map, c) shadow2DProj(map, c).r
#endif

uniform sampler2D diffuseTexture;
uniform sampler2D specularTexture;
uniform sampler2D normalTexture;
uniform sampler2DShadow ShadowMap;
uniform sampler2DShadow BackShadowMap;
// The interface's kernel step: stands in only where the two below were not
// sent (a program used by hand); it is 1/ratio^2 texels, not one texel.
uniform vec2 textureUnitUniform;
// One texel of the shadow maps, in map coordinates (1 / map size).
uniform vec2 shadowTexelSize;
// Spacing of the filter taps, in map coordinates: 1.25 texels of a map of the
// window's own size, so the penumbra keeps its width at every ratio.
uniform vec2 shadowFilterStep;
// Where each map's casters can reach a lookup point through the filter (x0,
// y0, x1, y1 in map coordinates): past it the map holds only its cleared
// depth and every tap would read lit. All 0 when not known: anywhere.
uniform vec4 shadowCasterArea;
uniform vec4 backShadowCasterArea;
// The material's alphatest threshold (0: none; below 0: alpha must stay
// below its opposite) and the sign of its normal map's green (-1 for maps
// whose green points up the image).
uniform float alphaThreshold;
uniform float normalGreenSign;

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec3 eyeTangent;
varying vec4 frontShadowCoord;
varying vec4 backShadowCoord;

const float shininess = 24.0;

bool insideFrustum(vec4 coord)
{
    if (coord.w <= 0.0)
        return false;
    vec3 p = coord.xyz / coord.w;
    return all(greaterThanEqual(p, vec3(0.0))) && all(lessThanEqual(p, vec3(1.0)));
}

// Nine comparisons on a 3x3 grid, each already a 2x2 linear blend. No depth
// bias here: the lookup point is moved off the surface along its normal in the
// vertex shader (scene units), and the shadow pass adds a slope-scaled offset.
float filteredShadow(sampler2DShadow map, vec4 coord)
{
    vec2 s = (shadowFilterStep.y > 0.0 ? shadowFilterStep : textureUnitUniform) * coord.w;
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += SHADOW_TAP(map, coord + vec4(float(x) * s.x, float(y) * s.y, 0.0, 0.0));
    return sum / 9.0;
}

#ifdef GL_ARB_shader_texture_lod
vec2 filterStep()
{
    return shadowFilterStep.y > 0.0 ? shadowFilterStep : textureUnitUniform;
}

bool nearCasters(vec3 p, vec4 area)
{
    return area.z <= area.x || (all(greaterThanEqual(p.xy, area.xy)) && all(lessThanEqual(p.xy, area.zw)));
}

// The grid's tap i (0 to 8, row by row) around p, already divided by w.
float gridTap(sampler2DShadow map, vec3 p, vec2 s, int i)
{
    float row = floor(float(i) / 3.0);
    vec2 offset = vec2(float(i) - 3.0 * row - 1.0, row - 1.0) * s;
    return SHADOW_TAP_AT(map, vec3(p.xy + offset, p.z));
}

// The same nine taps, the four corners first: where they agree (wholly lit or
// wholly in shadow) the other five would agree too, and are not taken; away
// from the casters none is. The taps are loops whose count depends on the
// pixel, since a CPU rasteriser runs both sides of a branch for every pixel
// of a block but leaves a loop as soon as no pixel of the block needs
// another turn.
float firstLookShadow(sampler2DShadow map, vec4 coord, bool inside, vec4 area)
{
    vec3 p = coord.xyz / coord.w;
    vec2 s = filterStep();
    bool near = inside && nearCasters(p, area);
    int cornerTaps = near ? 4 : 0;
    float corners = 0.0;
    // Taps 0, 2, 6 and 8.
    for (int k = 0; k < cornerTaps; ++k)
        corners += gridTap(map, p, s, 2 * k + (k < 2 ? 0 : 2));
    int rest = near && corners > 0.0 && corners < 4.0 ? 5 : 0;
    float sum = corners;
    // The edges' middles and the centre: taps 1, 3, 4, 5 and 7.
    for (int k = 0; k < rest; ++k)
        sum += gridTap(map, p, s, k < 2 ? 2 * k + 1 : (k == 2 ? 4 : 2 * k - 1));
    return rest > 0 ? sum / 9.0 : (near ? corners * 0.25 : 1.0);
}

// All nine taps, for pixels inside the map near its casters only (a loop, as above).
float loopedShadow(sampler2DShadow map, vec4 coord, bool inside, vec4 area)
{
    vec3 p = coord.xyz / max(coord.w, 1.0e-30);
    vec2 s = filterStep();
    bool near = inside && nearCasters(p, area);
    int taps = near ? 9 : 0;
    float sum = 0.0;
    for (int i = 0; i < taps; ++i)
        sum += gridTap(map, p, s, i);
    return near ? sum / 9.0 : 1.0;
}
#endif

// The tangent frame from screen-space derivatives (taken by the caller, at
// the top of main): T along increasing u and B along increasing v, right for
// mirrored texture islands and for any sign of the tangent attribute. Where
// the texture has no area, the attribute's tangent (made orthogonal to N)
// stands in, or N alone.
vec3 mappedNormal(vec3 n, vec3 tangentMapped, vec3 dp1, vec3 dp2, vec2 duv1, vec2 duv2)
{
    float area = duv1.x * duv2.y - duv1.y * duv2.x;
    float spread = dot(duv1, duv1) + dot(duv2, duv2);
    vec3 t;
    vec3 b;
    if (abs(area) > 1.0e-3 * spread && spread > 0.0) {
        vec3 dp2perp = cross(dp2, n);
        vec3 dp1perp = cross(n, dp1);
        t = dp2perp * duv1.x + dp1perp * duv2.x;
        b = dp2perp * duv1.y + dp1perp * duv2.y;
        float size = max(dot(t, t), dot(b, b));
        if (size <= 0.0)
            return n;
        float scale = inversesqrt(size);
        t *= scale;
        b *= scale;
    } else {
        t = eyeTangent - n * dot(n, eyeTangent);
        float size = dot(t, t);
        if (size <= 1.0e-12)
            return n;
        t *= inversesqrt(size);
        b = cross(n, t);
    }
    vec3 mapped = t * tangentMapped.x + b * tangentMapped.y + n * tangentMapped.z;
    float size = dot(mapped, mapped);
    return size > 1.0e-12 ? mapped * inversesqrt(size) : n;
}

void main()
{
    // Every derivative and implicit-derivative lookup first, in uniform control flow.
    vec2 uv = gl_TexCoord[0].st;
    vec3 dp1 = dFdx(eyePosition);
    vec3 dp2 = dFdy(eyePosition);
    vec2 duv1 = dFdx(uv);
    vec2 duv2 = dFdy(uv);
#ifdef GLOSS_IN_BUMP_ALPHA
    // The frame's variant for a material whose specular grey it packed there.
    vec4 bumpAndGloss = texture2D(normalTexture, uv);
    vec3 bump = bumpAndGloss.rgb;
    vec3 gloss = vec3(bumpAndGloss.a);
#else
    vec3 bump = texture2D(normalTexture, uv).rgb;
    vec3 gloss = texture2D(specularTexture, uv).rgb;
#endif
    vec4 albedo = texture2D(diffuseTexture, uv);
    float lit = 1.0;
#if defined(NO_SHADOWS)
    // The frame's variant for what no caster's shadow can reach.
#elif defined(GL_ARB_shader_texture_lod) && !defined(SHADOW_NINE_TAPS) && defined(SHADOW_FRONT_MAP_ONLY)
    // The frame's variant while no creature casts into the back map, whose
    // receivers are then lit.
    bool inFront = insideFrustum(frontShadowCoord);
    float frontLit = firstLookShadow(ShadowMap, frontShadowCoord, inFront, shadowCasterArea);
    lit = inFront ? frontLit : 1.0;
#elif defined(GL_ARB_shader_texture_lod) && !defined(SHADOW_NINE_TAPS)
    bool inFront = insideFrustum(frontShadowCoord);
    bool inBack = insideFrustum(backShadowCoord);
    float frontLit = firstLookShadow(ShadowMap, frontShadowCoord, inFront, shadowCasterArea);
    float backLit = loopedShadow(BackShadowMap, backShadowCoord, inBack && !inFront, backShadowCasterArea);
    lit = inFront ? frontLit : (inBack ? backLit : 1.0);
#elif defined(GL_ARB_shader_texture_lod)
    // SHADOW_NINE_TAPS: every tap for every pixel, the reference the first
    // look is compared with.
    bool inFront = insideFrustum(frontShadowCoord);
    bool inBack = insideFrustum(backShadowCoord);
    if (inFront)
        lit = filteredShadow(ShadowMap, frontShadowCoord);
    else if (inBack)
        lit = filteredShadow(BackShadowMap, backShadowCoord);
#else
    bool inFront = insideFrustum(frontShadowCoord);
    bool inBack = insideFrustum(backShadowCoord);
    float frontLit = filteredShadow(ShadowMap, frontShadowCoord);
    float backLit = filteredShadow(BackShadowMap, backShadowCoord);
    lit = inFront ? frontLit : (inBack ? backLit : 1.0);
#endif

    vec3 n = eyeNormal;
    float normalSize = dot(n, n);
    n = normalSize > 1.0e-12 ? n * inversesqrt(normalSize) : vec3(0.0, 0.0, 1.0);
    // The frame culls GL's front faces: one that shows belongs to a two-sided
    // material and is seen from its back, so it is lit on that side.
    if (gl_FrontFacing)
        n = -n;
    vec3 geometric = n;

    // No normal map bound reads as black: keep the surface flat.
    if (dot(bump, bump) > 0.01) {
        vec3 tangentMapped = bump * 2.0 - 1.0;
        tangentMapped.y *= normalGreenSign;
        n = mappedNormal(n, tangentMapped, dp1, dp2, duv1, duv2);
    }

    vec4 lightPosition = gl_LightSource[0].position;
    vec3 toLight = lightPosition.w != 0.0 ? lightPosition.xyz / lightPosition.w - eyePosition
                                          : lightPosition.xyz;
    float distance = length(toLight);
    vec3 l = distance > 0.0 ? toLight / distance : vec3(0.0, 0.0, 1.0);
    float attenuation = 1.0;
    if (lightPosition.w != 0.0) {
        float d = gl_LightSource[0].constantAttenuation
                + gl_LightSource[0].linearAttenuation * distance
                + gl_LightSource[0].quadraticAttenuation * distance * distance;
        attenuation = d > 0.0 ? 1.0 / d : 1.0;
    }

    // The bumps may turn towards the light, but never past the face itself.
    float facing = clamp(dot(geometric, l) * 4.0, 0.0, 1.0);
    float diffuseTerm = max(dot(n, l), 0.0) * facing;
    vec3 v = normalize(-eyePosition);
    vec3 h = normalize(l + v);
    float specularTerm = diffuseTerm > 0.0 ? pow(max(dot(n, h), 0.0), shininess) : 0.0;

    float light = lit * attenuation;
    vec3 colour = albedo.rgb * (gl_LightSource[0].ambient.rgb
                                + gl_LightSource[0].diffuse.rgb * diffuseTerm * light)
                + gloss * gl_LightSource[0].specular.rgb * specularTerm * light;
    // Last, after every derivative: nothing below depends on the quad.
    if (alphaThreshold < 0.0 ? albedo.a >= -alphaThreshold : albedo.a < alphaThreshold)
        discard;
    gl_FragColor = vec4(colour, albedo.a);
}
