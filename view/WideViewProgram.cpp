#include "view/WideViewProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "panorama/geometry/SceneGeometry.h"

namespace orv::view {

using orv::panorama::FaceTile;
using orv::panorama::FaceTiling;
using orv::panorama::FrameMapping;

namespace {

// The quad covers the viewport; each pixel finds its point of the frame.
constexpr const char* kVertexShader = R"(#version 130
uniform vec2 extent;       // frame units from the centre to the right and top edges
out vec2 point;
void main() {
    point = gl_Vertex.xy * extent;
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
}
)";

// After "#version 130" and the lines "#define KIND k" (0 general
// perspective, 1 equisolid, 2 equidistant, 3 Pannini) and "#define TILED t":
// a program for each, so that none pays for another's branches.
//
// Each pixel's direction, in the closed forms that need no inverse
// trigonometry (the CPU frame's FrameMapping::DirectionAt solves the same
// formulas by their angles, and the tests hold the two together):
// - general perspective: the ray from (0, 0, d) through (x, y, -1) meets the
//   unit sphere at mu (x, y, -1 - d) + (0, 0, d); d = 0 is the flat view,
//   d = 1 the stereographic one;
// - equisolid: sin(theta) = r sqrt(1 - r^2 / 4), cos(theta) = 1 - r^2 / 2;
// - Pannini: (x, y, x^2 / 4 - 1), from tan(phi / 2) = x / 2 and
//   tan(lambda) = y / (1 + x^2 / 4);
// - equidistant: theta = r itself.
// The cube map needs no unit vector: none is normalised.
constexpr const char* kFragmentShader = R"(
uniform float d;           // the general perspective's parameter
uniform float disc;        // the largest radius a direction reaches; 0: every radius
uniform mat3 eyeToCube;    // an eye direction to the cube map's lookup vector
uniform samplerCube cube;
uniform sampler2D tile;
uniform vec3 faceS, faceT, faceM;  // the tile's face: s and t numerators, major axis
uniform vec4 tileRect;     // the tile's own part of its face: left, top, right, bottom
uniform vec4 tileTexture;  // its texture's left and top, width and height on the face
in vec2 point;

vec3 EyeDirection(vec2 p, float r2) {
#if KIND == 0
    float a = 1.0 + d;
    float mu = (d * a + sqrt(max(d * d * a * a - (r2 + a * a) * (d * d - 1.0), 0.0))) / (r2 + a * a);
    return vec3(mu * p, d - mu * a);
#elif KIND == 1
    return vec3(p * sqrt(clamp(1.0 - 0.25 * r2, 0.0, 1.0)), 0.5 * r2 - 1.0);
#elif KIND == 2
    float r = sqrt(r2);
    float theta = min(r, 3.14159265);
    return vec3(r > 0.0 ? p * (sin(theta) / r) : vec2(0.0), -cos(theta));
#else
    return vec3(p, 0.25 * p.x * p.x - 1.0);
#endif
}

void main() {
    float r2 = dot(point, point);
    vec3 lookup = eyeToCube * EyeDirection(point, r2);
    bool outside = disc > 0.0 && r2 > disc * disc;
#if TILED
    // A tile: the face's texture coordinates by the cube-map rules, and their
    // steps to the neighbouring pixels from the direction's own (continuous
    // across the faces' edges, unlike those of the coordinates).
    float ma = dot(faceM, lookup);
    vec2 sc = vec2(dot(faceS, lookup), dot(faceT, lookup));
    vec2 st = (sc / ma + 1.0) * 0.5;
    vec3 dx = dFdx(lookup), dy = dFdy(lookup);
    vec2 stdx = (vec2(dot(faceS, dx), dot(faceT, dx)) * ma - sc * dot(faceM, dx)) / (2.0 * ma * ma);
    vec2 stdy = (vec2(dot(faceS, dy), dot(faceT, dy)) * ma - sc * dot(faceM, dy)) / (2.0 * ma * ma);
    vec3 colour = textureGrad(tile, (st - tileTexture.xy) / tileTexture.zw, stdx / tileTexture.zw,
                              stdy / tileTexture.zw).rgb;
    vec3 a = abs(lookup);
    bool onFace = ma > 0.0 && ma >= max(a.x, max(a.y, a.z));
    bool inTile = st.x >= tileRect.x && st.x < tileRect.z && st.y >= tileRect.y && st.y < tileRect.w;
    if (outside || !onFace || !inTile) discard;
#else
    vec3 colour = texture(cube, lookup).rgb;
    if (outside) discard;
#endif
    gl_FragColor = vec4(colour, 1.0);
}
)";

GLuint Compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "orvalen: the wide view's shader did not compile: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The cube-map rules for a side in GL's order: the lookup vector's
// components that give s and t before the division, and the major axis.
struct SideRule {
    float s[3], t[3], m[3];
};
constexpr SideRule kSideRules[6] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}},   // +X
    {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},   // -X
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},     // +Y
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},   // -Y
    {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},    // +Z
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  // -Z
};

void DrawViewportQuad() {
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
}

}  // namespace

const WideViewProgram::Variant* WideViewProgram::Ready(int kind, bool tiled) {
    Variant& v = m_variants[size_t(kind * 2 + (tiled ? 1 : 0))];
    if (!v.program && !v.failed) v.failed = !Make(kind, tiled, &v);
    return v.program ? &v : nullptr;
}

bool WideViewProgram::Make(int kind, bool tiled, Variant* variant) {
    const std::string fragmentSource = "#version 130\n#define KIND " + std::to_string(kind) + "\n#define TILED " +
                                       (tiled ? "1" : "0") + "\n" + kFragmentShader;
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource.c_str());
    if (!vertex || !fragment) {
        if (vertex) glDeleteShader(vertex);
        if (fragment) glDeleteShader(fragment);
        return false;
    }
    orv::scene::GlProgram program(glCreateProgram());
    glAttachShader(program.Id(), vertex);
    glAttachShader(program.Id(), fragment);
    glLinkProgram(program.Id());
    glDeleteShader(vertex);  // kept by the program while it is attached
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program.Id(), GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program.Id(), sizeof log, nullptr, log);
        std::fprintf(stderr, "orvalen: the wide view's shaders did not link: %s\n", log);
        return false;
    }
    const GLuint id = program.Id();
    variant->at = {glGetUniformLocation(id, "d"),         glGetUniformLocation(id, "disc"),
                   glGetUniformLocation(id, "extent"),    glGetUniformLocation(id, "eyeToCube"),
                   glGetUniformLocation(id, "cube"),      glGetUniformLocation(id, "tile"),
                   glGetUniformLocation(id, "faceS"),     glGetUniformLocation(id, "faceT"),
                   glGetUniformLocation(id, "faceM"),     glGetUniformLocation(id, "tileRect"),
                   glGetUniformLocation(id, "tileTexture")};
    variant->program = std::move(program);
    return true;
}

bool WideViewProgram::Draw(const orv::scene::FaceTextures& faces, const FrameCamera& camera, double width,
                           double height) {
    const FrameMapping mapping = MappingOf(camera);
    const bool cubeMapped = faces.CubeTexture() != 0;
    const Variant* found = Ready(mapping.ShaderKind(), !cubeMapped);
    if (!found) return false;
    const Variant& v = *found;
    // The eye's axes in the world, then as the cube map looks them up:
    // (z, y, x). Column c of the matrix is the lookup of eye axis c.
    const EyeToWorld toWorld(camera);
    float eyeToCube[9];
    for (int c = 0; c < 3; ++c) {
        const double axis[3] = {c == 0 ? 1.0 : 0.0, c == 1 ? 1.0 : 0.0, c == 2 ? 1.0 : 0.0};
        double world[3];
        toWorld(axis, world);
        eyeToCube[c * 3 + 0] = float(world[2]);
        eyeToCube[c * 3 + 1] = float(world[1]);
        eyeToCube[c * 3 + 2] = float(world[0]);
    }
    glUseProgram(v.program.Id());
    glUniform1f(v.at.d, float(mapping.PerspectiveD()));
    glUniform1f(v.at.disc, float(mapping.DiscRadius()));
    glUniform2f(v.at.extent, float(mapping.TopEdge() * width / height), float(mapping.TopEdge()));
    glUniformMatrix3fv(v.at.eyeToCube, 1, GL_FALSE, eyeToCube);
    // The two kinds of sampler on units of their own, as GLSL requires.
    glUniform1i(v.at.cube, 0);
    glUniform1i(v.at.tile, 1);

    const FaceTiling& tiling = faces.Tiling();
    if (cubeMapped) {
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
        glBindTexture(GL_TEXTURE_CUBE_MAP, faces.CubeTexture());
        DrawViewportQuad();
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    } else {
        glActiveTexture(GL_TEXTURE1);
        const float side = float(tiling.side);
        for (int f = 0; f < 6; ++f) {
            const SideRule& rule = kSideRules[orv::panorama::kCubeMapSide[f]];
            glUniform3fv(v.at.faceS, 1, rule.s);
            glUniform3fv(v.at.faceT, 1, rule.t);
            glUniform3fv(v.at.faceM, 1, rule.m);
            const std::vector<orv::scene::GlTexture>& tiles = faces.Tiles(f);
            for (size_t i = 0; i < tiles.size() && i < tiling.tiles.size(); ++i) {
                const FaceTile& t = tiling.tiles[i];
                glUniform4f(v.at.tileRect, float(t.left) / side, float(t.top) / side, float(t.right) / side,
                            float(t.bottom) / side);
                glUniform4f(v.at.tileTexture, float(t.textureLeft) / side, float(t.textureTop) / side,
                            float(t.TextureWidth()) / side, float(t.TextureHeight()) / side);
                glBindTexture(GL_TEXTURE_2D, tiles[i].Id());
                DrawViewportQuad();
            }
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    glUseProgram(0);
    return true;
}

}  // namespace orv::view
