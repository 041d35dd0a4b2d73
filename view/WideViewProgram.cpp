#include "view/WideViewProgram.h"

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
out vec2 ndc;
void main() {
    ndc = gl_Vertex.xy;
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
}
)";

// The same mapping as FrameMapping::DirectionAt, in single precision.
constexpr const char* kFragmentShader = R"(#version 130
uniform int kind;          // 0 general perspective, 1 equisolid, 2 equidistant, 3 Pannini
uniform float d;           // the general perspective's parameter
uniform float disc;        // the largest radius a direction reaches; 0: every radius
uniform vec2 extent;       // frame units from the centre to the right and top edges
uniform mat3 eyeToCube;    // an eye direction to the cube map's lookup vector
uniform samplerCube cube;
uniform sampler2D tile;
uniform int tiled;         // 0: the cube map; 1: one 2D tile of one face
uniform vec3 faceS, faceT, faceM;  // the tile's face: s and t numerators, major axis
uniform vec4 tileRect;     // the tile's own part of its face: left, top, right, bottom
uniform vec4 tileTexture;  // its texture's left and top, width and height on the face
in vec2 ndc;

vec3 EyeDirection(vec2 p, out bool inside) {
    inside = true;
    if (kind == 3) {
        float phi = 2.0 * atan(p.x * 0.5);
        float lambda = atan(p.y * (1.0 + cos(phi)) * 0.5);
        return vec3(cos(lambda) * sin(phi), sin(lambda), -cos(lambda) * cos(phi));
    }
    float r = length(p);
    if (disc > 0.0 && r > disc) inside = false;
    float theta;
    if (kind == 0) {
        float a = 1.0 + d;
        theta = atan(r, a) + asin(clamp(r * d / sqrt(a * a + r * r), -1.0, 1.0));
    } else if (kind == 1) {
        theta = 2.0 * asin(clamp(r * 0.5, 0.0, 1.0));
    } else {
        theta = min(r, 3.14159265);
    }
    vec2 across = r > 0.0 ? p / r : vec2(0.0);
    return vec3(sin(theta) * across, -cos(theta));
}

void main() {
    bool inside;
    vec3 lookup = eyeToCube * EyeDirection(ndc * extent, inside);
    if (tiled == 0) {
        vec3 colour = texture(cube, lookup).rgb;
        if (!inside) discard;
        gl_FragColor = vec4(colour, 1.0);
        return;
    }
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
    if (!inside || !onFace || !inTile) discard;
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

bool WideViewProgram::Ready() {
    if (m_program) return true;
    if (m_failed) return false;
    m_failed = true;
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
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
    m_at = {glGetUniformLocation(id, "kind"),     glGetUniformLocation(id, "d"),
            glGetUniformLocation(id, "disc"),     glGetUniformLocation(id, "extent"),
            glGetUniformLocation(id, "eyeToCube"), glGetUniformLocation(id, "cube"),
            glGetUniformLocation(id, "tile"),     glGetUniformLocation(id, "tiled"),
            glGetUniformLocation(id, "faceS"),    glGetUniformLocation(id, "faceT"),
            glGetUniformLocation(id, "faceM"),    glGetUniformLocation(id, "tileRect"),
            glGetUniformLocation(id, "tileTexture")};
    m_program = std::move(program);
    m_failed = false;
    return true;
}

bool WideViewProgram::Draw(const orv::scene::FaceTextures& faces, const FrameCamera& camera, double width,
                           double height) {
    if (!Ready()) return false;
    const FrameMapping mapping = MappingOf(camera);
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
    glUseProgram(m_program.Id());
    glUniform1i(m_at.kind, mapping.ShaderKind());
    glUniform1f(m_at.d, float(mapping.PerspectiveD()));
    glUniform1f(m_at.disc, float(mapping.DiscRadius()));
    glUniform2f(m_at.extent, float(mapping.TopEdge() * width / height), float(mapping.TopEdge()));
    glUniformMatrix3fv(m_at.eyeToCube, 1, GL_FALSE, eyeToCube);
    // The two kinds of sampler on units of their own, as GLSL requires.
    glUniform1i(m_at.cube, 0);
    glUniform1i(m_at.tile, 1);

    const FaceTiling& tiling = faces.Tiling();
    if (faces.CubeTexture()) {
        glUniform1i(m_at.tiled, 0);
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
        glBindTexture(GL_TEXTURE_CUBE_MAP, faces.CubeTexture());
        DrawViewportQuad();
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    } else {
        glUniform1i(m_at.tiled, 1);
        glActiveTexture(GL_TEXTURE1);
        const float side = float(tiling.side);
        for (int f = 0; f < 6; ++f) {
            const SideRule& rule = kSideRules[orv::panorama::kCubeMapSide[f]];
            glUniform3fv(m_at.faceS, 1, rule.s);
            glUniform3fv(m_at.faceT, 1, rule.t);
            glUniform3fv(m_at.faceM, 1, rule.m);
            const std::vector<orv::scene::GlTexture>& tiles = faces.Tiles(f);
            for (size_t i = 0; i < tiles.size() && i < tiling.tiles.size(); ++i) {
                const FaceTile& t = tiling.tiles[i];
                glUniform4f(m_at.tileRect, float(t.left) / side, float(t.top) / side, float(t.right) / side,
                            float(t.bottom) / side);
                glUniform4f(m_at.tileTexture, float(t.textureLeft) / side, float(t.textureTop) / side,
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
