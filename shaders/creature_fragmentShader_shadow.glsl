#version 110

uniform sampler2D diffuseTexture;
uniform sampler2D specularTexture;
uniform sampler2D normalTexture;
uniform sampler2DShadow ShadowMap;
uniform sampler2DShadow BackShadowMap;
// One step of the filter kernel, in shadow-map coordinates.
uniform vec2 textureUnitUniform;

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec3 eyeTangent;
varying vec4 frontShadowCoord;
varying vec4 backShadowCoord;

const float shininess = 24.0;
// Keeps lit faces from comparing against their own depth.
const float depthBias = 0.00004;

bool insideFrustum(vec4 coord)
{
    if (coord.w <= 0.0)
        return false;
    vec3 p = coord.xyz / coord.w;
    return all(greaterThanEqual(p, vec3(0.0))) && all(lessThanEqual(p, vec3(1.0)));
}

// Four comparisons, each already a 2x2 linear blend, half a step apart: a
// 4x4-texel percentage-closer filter for soft edges at the cost of four
// fetches.
float filteredShadow(sampler2DShadow map, vec4 coord)
{
    vec4 c = coord;
    c.z -= depthBias * c.w;
    vec2 offset = 0.25 * textureUnitUniform * c.w;
    return 0.25 * (shadow2DProj(map, c + vec4(-offset.x, -offset.y, 0.0, 0.0)).r
                 + shadow2DProj(map, c + vec4(offset.x, -offset.y, 0.0, 0.0)).r
                 + shadow2DProj(map, c + vec4(-offset.x, offset.y, 0.0, 0.0)).r
                 + shadow2DProj(map, c + vec4(offset.x, offset.y, 0.0, 0.0)).r);
}

// The tangent frame from screen-space derivatives: T along increasing u and
// B along increasing v, right for mirrored texture islands and for any sign
// of the tangent attribute. Where the texture has no area, the attribute's
// tangent (made orthogonal to N) stands in, or N alone.
vec3 mappedNormal(vec3 n, vec3 tangentMapped)
{
    vec3 dp1 = dFdx(eyePosition);
    vec3 dp2 = dFdy(eyePosition);
    vec2 duv1 = dFdx(gl_TexCoord[0].st);
    vec2 duv2 = dFdy(gl_TexCoord[0].st);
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
    vec2 uv = gl_TexCoord[0].st;
    vec3 n = eyeNormal;
    float normalSize = dot(n, n);
    n = normalSize > 1.0e-12 ? n * inversesqrt(normalSize) : vec3(0.0, 0.0, 1.0);
    vec3 geometric = n;

    vec3 bump = texture2D(normalTexture, uv).rgb;
    // No normal map bound reads as black: keep the surface flat.
    if (dot(bump, bump) > 0.01)
        n = mappedNormal(n, bump * 2.0 - 1.0);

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

    float lit = 1.0;
    if (insideFrustum(frontShadowCoord))
        lit = filteredShadow(ShadowMap, frontShadowCoord);
    else if (insideFrustum(backShadowCoord))
        lit = filteredShadow(BackShadowMap, backShadowCoord);

    // The bumps may turn towards the light, but never past the face itself.
    float facing = clamp(dot(geometric, l) * 4.0, 0.0, 1.0);
    float diffuseTerm = max(dot(n, l), 0.0) * facing;
    vec3 v = normalize(-eyePosition);
    vec3 h = normalize(l + v);
    float specularTerm = diffuseTerm > 0.0 ? pow(max(dot(n, h), 0.0), shininess) : 0.0;

    vec4 albedo = texture2D(diffuseTexture, uv);
    vec3 gloss = texture2D(specularTexture, uv).rgb;
    float light = lit * attenuation;
    vec3 colour = albedo.rgb * (gl_LightSource[0].ambient.rgb
                                + gl_LightSource[0].diffuse.rgb * diffuseTerm * light)
                + gloss * gl_LightSource[0].specular.rgb * specularTerm * light;
    gl_FragColor = vec4(colour, albedo.a);
}
