/*
 * Draws the panorama view on the GPU as one quad over the viewport. Its fragment program turns
 * each pixel's frame point into an eye direction, then into the source's coordinates, and samples
 * the faces' cube map, each face tile in turn, or a YUV video picture. Programs are compiled on
 * first need, one per projection kind and source, and cached with their uniform locations. For
 * video, once two frames share a VideoLookup, PrepareStillView writes each pixel's picture
 * position into m_positions between frames, and later frames with that lookup sample from those
 * positions. Units: 0 cube, 1 tile, 2 to 4 planes, 5 and 6 positions.
 */
#include "view/WideViewProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "panorama/geometry/SceneGeometry.h"
#include "panorama/video/SeenRegion.h"

namespace orv::view {

using orv::panorama::FaceTile;
using orv::panorama::FaceTiling;
using orv::panorama::FrameMapping;
using orv::panorama::VideoMapping;
using orv::panorama::VideoPlacement;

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
// perspective, 1 equisolid, 2 equidistant, 3 Pannini, 4 equirectangular) and "#define SOURCE s"
// (0 the faces' cube map, 1 a face's 2D tile, 2 a video's equirectangular
// picture, 3 a video's equi-angular cube map, 4 and 5 the positions in
// those two that 2 and 3 sample, written out, 6 a video's picture at the
// positions written, 7 a video of two fisheye lenses, 8 both lenses'
// positions and weights that 7 samples, written out, 9 such a video at
// those where they blend, 6 drawing it from one lens elsewhere): a program
// for each, so that none pays for another's branches.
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
// - equidistant: theta = r itself;
// - equirectangular: x and y are the longitude and the latitude.
// The cube map needs no unit vector: none is normalised.
constexpr const char* kFragmentShader = R"(
uniform float d;           // the general perspective's parameter
uniform float disc;        // the largest radius a direction reaches; 0: every radius
uniform mat3 eyeToCube;    // an eye direction to the cube map's lookup vector, or
                           // for a video to the direction in its own picture
#if SOURCE == 0
uniform samplerCube cube;
#elif SOURCE == 1
uniform sampler2D tile;
uniform vec3 faceS, faceT, faceM;  // the tile's face: s and t numerators, major axis
uniform vec4 tileRect;     // the tile's own part of its face: left, top, right, bottom
uniform vec4 tileTexture;  // its texture's left and top, width and height on the face
#else
uniform sampler2D planeY, planeCb, planeCr;
uniform vec4 eye;          // the eye shown: left, top, width, height, shares of the picture
uniform vec2 texel;        // a sample's width and height, shares of the picture
uniform vec4 sphere;       // equirectangular: the share of the sphere the eye starts at
                           // (left, top) and spans (width, height)
uniform float padding;     // cube map: a face's padding, in pixels of the picture
uniform vec2 pixels;       // the picture's width and height in pixels
uniform vec4 yuvOffset;    // samples less these (Y, Cb, Cr) ...
uniform vec4 yuvScale;     // ... times these are Y' from 0 to 1 and Cb, Cr around 0
uniform mat3 yuvToRgb;
#if SOURCE == 6 || SOURCE == 9
uniform sampler2D positions;  // a position or -1 for each pixel of the viewport
uniform vec2 origin;       // the viewport's lower left corner in the window
#endif
#if SOURCE == 9
uniform sampler2D others;  // the other lens's position and the first one's weight
#endif
#if SOURCE == 7 || SOURCE == 8
// The lens ahead and the lens behind (DualFisheye): centre x and y in the
// picture's pixels, pixels per radian, half the field in radians; and the
// turn from the picture's own directions to the lens's (x right, y up, z
// along its axis).
uniform vec4 lensAhead, lensBehind;
uniform mat3 turnAhead, turnBehind;

// Where the direction falls in the lens, in shares of the picture (never
// past its rim), and how far inside its field it lies, in radians.
vec3 InLens(vec3 p, vec4 lens, mat3 turn) {
    vec3 v = turn * p;
    float across = length(v.xy);
    float angle = atan(across, v.z);
    vec2 towards = across > 0.0 ? vec2(v.x, -v.y) / across : vec2(0.0);
    vec2 at = (lens.xy + towards * lens.z * min(angle, lens.w) + 0.5) / pixels;
    return vec3(clamp(at, 0.5 / pixels, 1.0 - 0.5 / pixels), lens.w - angle);
}
#endif

// Video sites' equi-angular cube map: left, front, right across the top,
// down, back, up across the bottom, the bottom ones turned; for each face
// its centre, the directions right and down in its square, and its cell.
const vec3 faceCentre[6] = vec3[6](vec3(-1, 0, 0), vec3(0, 0, -1), vec3(1, 0, 0),
                                   vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 1, 0));
const vec3 faceRight[6] = vec3[6](vec3(0, 0, -1), vec3(1, 0, 0), vec3(0, 0, 1),
                                  vec3(0, 0, 1), vec3(0, 1, 0), vec3(0, 0, -1));
const vec3 faceDown[6] = vec3[6](vec3(0, -1, 0), vec3(0, -1, 0), vec3(0, -1, 0),
                                 vec3(-1, 0, 0), vec3(-1, 0, 0), vec3(-1, 0, 0));

// Where a direction of the picture's own lies in its picture, in shares of
// the picture; outside the eye's picture (beyond a cut sphere's bounds),
// below 0.
vec2 PictureAt(vec3 p) {
#if SOURCE == 2 || SOURCE == 4
    p = normalize(p);
    vec2 share = vec2(atan(p.x, -p.z) / 6.28318531 + 0.5, 0.5 - asin(clamp(p.y, -1.0, 1.0)) / 3.14159265);
    vec2 uv = vec2(fract(share.x - sphere.x) / sphere.z, (share.y - sphere.y) / sphere.w);
    if (uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) return vec2(-1.0);
    // Kept half a sample inside the eye, so that nothing of the other eye
    // is filtered in.
    return clamp(eye.xy + uv * eye.zw, eye.xy + 0.5 * texel, eye.xy + eye.zw - 0.5 * texel);
#else
    vec3 a = abs(p);
    int f = a.x >= a.y && a.x >= a.z ? (p.x < 0.0 ? 0 : 2) : a.y >= a.z ? (p.y < 0.0 ? 3 : 5) : (p.z < 0.0 ? 1 : 4);
    float along = dot(p, faceCentre[f]);
    vec2 ab = atan(vec2(dot(p, faceRight[f]), dot(p, faceDown[f])) / along) * (4.0 / 3.14159265);
    vec2 cell = eye.zw * pixels / vec2(3.0, 2.0);
    vec2 corner = vec2(float(f - 3 * (f / 3)), float(f / 3)) * cell + padding;
    vec2 inFace = corner + (ab + 1.0) * 0.5 * (cell - 2.0 * padding);
    inFace = clamp(inFace, corner + 0.5, corner + cell - 2.0 * padding - 0.5);
    return eye.xy + inFace / pixels;
#endif
}

vec3 VideoColour(vec2 at) {
    vec3 yuv = (vec3(texture(planeY, at).r, texture(planeCb, at).r, texture(planeCr, at).r) - yuvOffset.xyz) *
               yuvScale.xyz;
    return clamp(yuvToRgb * yuv, 0.0, 1.0);
}

// Two lenses' colours at a and b, the first of weight w. llvmpipe samples
// every side of a branch wherever any pixel of its block may take it, so
// the lens that counts alone is sampled in one place chosen by its weight,
// and the other one only where they blend: six samples there, as a GPU
// takes them, against nine for a branch per lens. (The frames from kept
// positions sample both only in the tiles where they blend.)
vec3 LensesColour(vec2 a, vec2 b, float w) {
    vec3 alone = VideoColour(w > 0.0 ? a : b);
    if (w >= 1.0 || w <= 0.0) return alone;
    return mix(VideoColour(b), alone, w);
}
#endif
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
#elif KIND == 3
    return vec3(p, 0.25 * p.x * p.x - 1.0);
#else
    return vec3(cos(p.y) * sin(p.x), sin(p.y), -cos(p.y) * cos(p.x));
#endif
}

#if SOURCE == 6
void main() {
    vec2 at = texelFetch(positions, ivec2(gl_FragCoord.xy - origin), 0).xy;
    if (at.x < 0.0) discard;
    gl_FragColor = vec4(VideoColour(at), 1.0);
}
#elif SOURCE == 9
void main() {
    ivec2 pixel = ivec2(gl_FragCoord.xy - origin);
    vec2 at = texelFetch(positions, pixel, 0).xy;
    if (at.x < 0.0) discard;
    vec3 other = texelFetch(others, pixel, 0).xyz;
    gl_FragColor = vec4(LensesColour(at, other.xy, other.z), 1.0);
}
#else
void main() {
    float r2 = dot(point, point);
    vec3 lookup = eyeToCube * EyeDirection(point, r2);
    bool outside = disc > 0.0 && r2 > disc * disc;
#if SOURCE == 1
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
#elif SOURCE == 0
    vec3 colour = texture(cube, lookup).rgb;
    if (outside) discard;
#elif SOURCE == 7 || SOURCE == 8
    // Both lenses, each in proportion to how far the direction lies inside
    // its field, smoothed; beyond both fields the one whose rim is nearer.
    vec3 a = InLens(lookup, lensAhead, turnAhead), b = InLens(lookup, lensBehind, turnBehind);
    float w = a.z > 0.0 && b.z > 0.0 ? smoothstep(0.0, 1.0, a.z / (a.z + b.z)) : (a.z > 0.0 || a.z >= b.z ? 1.0 : 0.0);
#if SOURCE == 7
    if (outside) discard;
    vec3 colour = LensesColour(a.xy, b.xy, w);
#else
    // Written out for every pixel, as the positions of one picture are; a
    // pixel of the second lens alone takes it as its first, so that those
    // of either lens alone are drawn as one picture's (6).
    if (w <= 0.0) {
        a = b;
        w = 1.0;
    }
    gl_FragData[0] = outside ? vec4(-1.0) : vec4(a.xy, 0.0, 0.0);
    gl_FragData[1] = vec4(b.xy, w, 0.0);
#endif
#elif SOURCE <= 3
    vec2 at = PictureAt(lookup);
    if (outside || at.x < 0.0) discard;
    vec3 colour = VideoColour(at);
#else
    // The positions written out: every pixel, so that none keeps an earlier
    // view's.
    vec2 at = PictureAt(lookup);
    gl_FragColor = vec4(outside || at.x < 0.0 ? vec2(-1.0) : at, 0.0, 0.0);
#endif
#if SOURCE <= 3 || SOURCE == 7
    gl_FragColor = vec4(colour, 1.0);
#endif
}
#endif
)";

// Compiles one shader. On failure it prints the info log to stderr, at most 1023 characters (the
// buffer less its terminator), deletes the shader and returns 0, which Make takes as failure.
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
    // Each is a unit vector over x, y, z: the lookup's dot product with s and t gives the
    // numerators sc and tc, and with m the major-axis value ma, positive on that side, so that s =
    // (sc / ma + 1) / 2 and t likewise.
    float s[3], t[3], m[3];
};
// Indexed by GL side (+X, -X, +Y, -Y, +Z, -Z), not by the scene's face order; Draw maps a face
// through kCubeMapSide. For example, on +X the lookup (1, 0.5, -0.5) gives sc = 0.5, tc = -0.5 and
// ma = 1, so s = 0.75 and t = 0.25.
constexpr SideRule kSideRules[6] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}},   // +X
    {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},   // -X
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},     // +Y
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},   // -Y
    {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},    // +Z
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  // -Z
};

// Samples of bits bits to RGB: (sample - offset) * scale gives Y' from 0 to
// 1 and Cb, Cr from -0.5 to 0.5, which the matrix (row by row) turns into
// RGB. 10-bit samples sit in the low bits of 16-bit texels, so their scale
// takes a texel's 0-1 back to the sample's.
struct YuvConversion {
    // Offset and scale per channel (Y, Cb, Cr), applied to the texel values the shader reads;
    // toRgb is row-major and is uploaded transposed.
    float offset[3], scale[3], toRgb[9];
};

// For 8 bits, texels are samples: in limited range the Y offset is 16/255 and the scale 255/219.
// For 10 bits, a texel's 0 to 1 spans 65535 steps, so toSample = 65535/1023. The Y offset becomes
// 64/65535, the texel value of sample 64, and the Y scale 65535/876, so the texel 940/65535 gives
// (940 - 64)/876 = 1. Full range keeps Y's offset at 0 and its scale at 1, but Cb and Cr stay
// centred on 128 units.
YuvConversion ConversionOf(orv::video::YuvMatrix matrix, bool fullRange, int bits) {
    const double maxSample = double((1 << bits) - 1), texel = bits > 8 ? 65535.0 : 255.0;
    const double unit = double(1 << (bits - 8));  // an 8-bit step in these samples
    const double toSample = texel / maxSample;    // texel 0-1 to sample 0-1
    YuvConversion c{};
    const double yOffset = fullRange ? 0 : 16 * unit / maxSample, yScale = fullRange ? 1 : maxSample / (219 * unit);
    const double cOffset = 128 * unit / maxSample, cScale = fullRange ? 1 : maxSample / (224 * unit);
    c.offset[0] = float(yOffset / toSample);
    c.offset[1] = c.offset[2] = float(cOffset / toSample);
    c.scale[0] = float(yScale * toSample);
    c.scale[1] = c.scale[2] = float(cScale * toSample);
    // BT.709 coefficients, unless the matrix is BT.601 or BT.2020.
    double kr = 0.2126, kb = 0.0722;
    if (matrix == orv::video::YuvMatrix::Bt601) kr = 0.299, kb = 0.114;
    if (matrix == orv::video::YuvMatrix::Bt2020) kr = 0.2627, kb = 0.0593;
    const double kg = 1 - kr - kb;
    // The rows give R, G and B from (Y', Cb, Cr): R = Y' + 2(1 - kr) Cr, B = Y' + 2(1 - kb) Cb,
    // and G comes from the luma equation solved for it. With BT.709 the first row is R = Y' +
    // 1.5748 Cr.
    const double m[9] = {1, 0, 2 * (1 - kr),
                         1, -2 * (1 - kb) * kb / kg, -2 * (1 - kr) * kr / kg,
                         1, 2 * (1 - kb), 0};
    for (int i = 0; i < 9; ++i) c.toRgb[i] = float(m[i]);
    return c;
}

// The corners of clip space; the vertex shader scales each one by extent, so that interpolation
// gives each pixel its frame point.
void DrawViewportQuad() {
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
}

// The rectangles of a viewport of width x height pixels.
void DrawRects(const std::vector<PixelRect>& rects, int width, int height) {
    // Nothing is drawn for no rectangles or for an empty viewport; an empty viewport would also
    // divide by zero below.
    if (rects.empty() || width <= 0 || height <= 0) return;
    // Pixel edges go to clip space: with a width of 800, a left of 200 maps to -0.5 and a right of
    // 800 maps to 1.
    const float sx = 2.0f / float(width), sy = 2.0f / float(height);
    glBegin(GL_QUADS);
    for (const PixelRect& r : rects) {
        const float x0 = float(r.left) * sx - 1, x1 = float(r.right) * sx - 1;
        const float y0 = float(r.bottom) * sy - 1, y1 = float(r.top) * sy - 1;
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glVertex2f(x0, y1);
    }
    glEnd();
}

// While it lives, only the pixel at x, y of the framebuffer is drawn to.
class OnePixel {
public:
    // Saves whether the scissor test was on and its box, then limits drawing to one pixel. The
    // destructor puts both back, so the caller's scissor state is kept.
    OnePixel(GLint x, GLint y) : m_enabled(glIsEnabled(GL_SCISSOR_TEST)) {
        glGetIntegerv(GL_SCISSOR_BOX, m_box);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, 1, 1);
    }
    ~OnePixel() {
        glScissor(m_box[0], m_box[1], m_box[2], m_box[3]);
        if (!m_enabled) glDisable(GL_SCISSOR_TEST);
    }
    OnePixel(const OnePixel&) = delete;
    OnePixel& operator=(const OnePixel&) = delete;

private:
    GLboolean m_enabled;
    GLint m_box[4] = {};
};

}  // namespace

// One Variant per kind and source, at kind * kSources + source. A failed build is remembered in
// failed and never retried, so each later call for it returns null at once.
const WideViewProgram::Variant* WideViewProgram::Ready(int kind, Source source) {
    Variant& v = m_variants[size_t(kind * kSources + int(source))];
    if (!v.program && !v.failed) v.failed = !Make(kind, source, &v);
    return v.program ? &v : nullptr;
}

// #version must come first in a shader, so it is prepended here, ahead of the KIND and SOURCE
// defines that the shared text's #if branches test.
bool WideViewProgram::Make(int kind, Source source, Variant* variant) {
    const std::string fragmentSource = "#version 130\n#define KIND " + std::to_string(kind) + "\n#define SOURCE " +
                                       std::to_string(int(source)) + "\n" + kFragmentShader;
    // The vertex shader is the same for every variant, but it is compiled again for each program.
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource.c_str());
    // Either failure releases whichever shader did compile.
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
    // On a link failure the log is printed and false is returned; program is not moved into the
    // variant, so the variant keeps no program and Ready marks it failed.
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program.Id(), sizeof log, nullptr, log);
        std::fprintf(stderr, "orvalen: the wide view's shaders did not link: %s\n", log);
        return false;
    }
    const GLuint id = program.Id();
    // Every variant looks up every name. A uniform that its SOURCE or KIND leaves out, or that the
    // compiler drops as unused, gets -1, and GL ignores glUniform calls on -1, so the setters
    // below need not know which variant they are setting.
    variant->at = {glGetUniformLocation(id, "d"),         glGetUniformLocation(id, "disc"),
                   glGetUniformLocation(id, "extent"),    glGetUniformLocation(id, "eyeToCube"),
                   glGetUniformLocation(id, "cube"),      glGetUniformLocation(id, "tile"),
                   glGetUniformLocation(id, "faceS"),     glGetUniformLocation(id, "faceT"),
                   glGetUniformLocation(id, "faceM"),     glGetUniformLocation(id, "tileRect"),
                   glGetUniformLocation(id, "tileTexture"), glGetUniformLocation(id, "planeY"),
                   glGetUniformLocation(id, "planeCb"),   glGetUniformLocation(id, "planeCr"),
                   glGetUniformLocation(id, "eye"),       glGetUniformLocation(id, "texel"),
                   glGetUniformLocation(id, "sphere"),    glGetUniformLocation(id, "padding"),
                   glGetUniformLocation(id, "pixels"),    glGetUniformLocation(id, "yuvOffset"),
                   glGetUniformLocation(id, "yuvScale"),  glGetUniformLocation(id, "yuvToRgb"),
                   glGetUniformLocation(id, "positions"), glGetUniformLocation(id, "origin"),
                   glGetUniformLocation(id, "others"),
                   glGetUniformLocation(id, "lensAhead"), glGetUniformLocation(id, "lensBehind"),
                   glGetUniformLocation(id, "turnAhead"), glGetUniformLocation(id, "turnBehind")};
    variant->program = std::move(program);
    return true;
}

// extent is the frame's half-size in frame units: TopEdge upwards and TopEdge times the aspect
// across. For 800 x 600 with TopEdge 1, extent = (1.333, 1).
WideViewProgram::MappingUniforms WideViewProgram::MappingUniformsOf(const FrameMapping& mapping, double width,
                                                                    double height) {
    return {float(mapping.PerspectiveD()),
            float(mapping.DiscRadius()),
            {float(mapping.TopEdge() * width / height), float(mapping.TopEdge())}};
}

// eyeTo is uploaded without transposing, so its nine floats run column after column, and column c
// is what eye axis c becomes.
void WideViewProgram::SetMapping(const Variant& v, const MappingUniforms& m, const float (&eyeTo)[9]) {
    glUniform1f(v.at.d, m.d);
    glUniform1f(v.at.disc, m.disc);
    glUniform2fv(v.at.extent, 1, m.extent);
    glUniformMatrix3fv(v.at.eyeToCube, 1, GL_FALSE, eyeTo);
}

// Compares, as exact floats, every input that decides a pixel's position in the picture, the
// viewport included. Any change, even by a rounding, means the kept positions no longer match and
// are not used.
bool WideViewProgram::VideoLookup::operator==(const VideoLookup& o) const {
    auto same = [](const auto& a, const auto& b) { return std::equal(std::begin(a), std::end(a), std::begin(b)); };
    return kind == o.kind && source == o.source && same(viewport, o.viewport) && mapping.d == o.mapping.d &&
           mapping.disc == o.mapping.disc && same(mapping.extent, o.mapping.extent) &&
           same(eyeToPicture, o.eyeToPicture) && same(eye, o.eye) && same(texel, o.texel) && same(sphere, o.sphere) &&
           padding == o.padding && same(pixels, o.pixels) && same(lenses, o.lenses) && same(turns, o.turns);
}

// Sets what the positions depend on; DrawPicture sets the YUV conversion and the textures. The
// lens uniforms matter only for the fisheye source, whose turns are stored row by row and so are
// uploaded transposed.
void WideViewProgram::SetLookup(const Variant& v, const VideoLookup& l) {
    SetMapping(v, l.mapping, l.eyeToPicture);
    glUniform4fv(v.at.eye, 1, l.eye);
    glUniform2fv(v.at.texel, 1, l.texel);
    glUniform4fv(v.at.sphere, 1, l.sphere);
    glUniform1f(v.at.padding, l.padding);
    glUniform2fv(v.at.pixels, 1, l.pixels);
    if (l.source == Source::VideoFisheye) {
        glUniform4fv(v.at.lensAhead, 1, l.lenses);
        glUniform4fv(v.at.lensBehind, 1, l.lenses + 4);
        glUniformMatrix3fv(v.at.turnAhead, 1, GL_TRUE, l.turns);
        glUniformMatrix3fv(v.at.turnBehind, 1, GL_TRUE, l.turns + 9);
    }
}

// Gives the program that writes out the positions the given video source samples; any source other
// than equirectangular or cube gets the fisheye one.
WideViewProgram::Source WideViewProgram::PositionsOf(Source source) {
    return source == Source::VideoEquirect ? Source::EquirectPositions
           : source == Source::VideoCube   ? Source::CubePositions
                                           : Source::FisheyePositions;
}

// Renders each viewport pixel's picture position into m_positions, sized to the viewport, and
// records in m_positionsFor the lookup they belong to. It returns false without drawing when a
// program is missing or the target cannot begin.
bool WideViewProgram::FillPositions(const VideoLookup& lookup, bool onePixel) {
    const Variant* v = Ready(lookup.kind, PositionsOf(lookup.source));
    const PicturePositions::Layout layout = lookup.source == Source::VideoFisheye
                                                ? PicturePositions::Layout::TwoLenses
                                                : PicturePositions::Layout::OnePlace;
    // Two lenses' positions are only of use with the program that blends them.
    if (layout == PicturePositions::Layout::TwoLenses && !Ready(0, Source::FisheyeBlendAtPositions)) return false;
    if (!v || !m_positions.Begin(lookup.viewport[2], lookup.viewport[3], layout)) return false;
    glUseProgram(v->program.Id());
    SetLookup(*v, lookup);
    {
        // With onePixel, only pixel (0, 0) of the target is written.
        std::optional<OnePixel> pixel;
        if (onePixel) pixel.emplace(0, 0);
        DrawViewportQuad();
    }
    glUseProgram(0);
    m_positions.End();
    // The blending tiles belong to the positions just replaced, so they are dropped whichever way
    // this ends.
    m_blending.clear();
    if (onePixel) {
        m_positionsFor.reset();  // what they held, but for that pixel
        return true;
    }
    // For two lenses the weights are read back, and BlendingTiles finds the parts of the viewport
    // where both lenses contribute; only those parts get the second, blending draw.
    if (layout == PicturePositions::Layout::TwoLenses) {
        std::vector<float> weights;
        if (!m_positions.ReadWeights(&weights)) return false;
        m_blending = BlendingTiles(weights, lookup.viewport[2], lookup.viewport[3]);
    }
    // Set only after a full fill, so DrawVideo uses the kept positions only when all of them were
    // written for this lookup.
    m_positionsFor = lookup;
    return true;
}

// Gathers everything a video pixel's position depends on, as floats in the form they are uploaded,
// so that two frames' lookups can be compared with ==.
WideViewProgram::VideoLookup WideViewProgram::LookupOf(const orv::scene::VideoSurface& video,
                                                       const FrameMapping& mapping, const double (&eyeToPicture)[9],
                                                       double width, double height) {
    const VideoPlacement& place = video.Placement();
    const double W = video.Width(), H = video.Height();
    VideoLookup l;
    l.kind = mapping.ShaderKind();
    l.source = place.mapping == VideoMapping::Equirect         ? Source::VideoEquirect
               : place.mapping == VideoMapping::EquiAngularCube ? Source::VideoCube
                                                                : Source::VideoFisheye;
    // The current viewport is part of the lookup, so a resize or a move makes a different lookup.
    // Its width and height size the positions, and its corner is the origin the at-positions
    // programs subtract.
    glGetIntegerv(GL_VIEWPORT, l.viewport);
    l.mapping = MappingUniformsOf(mapping, width, height);
    for (int i = 0; i < 9; ++i) l.eyeToPicture[i] = float(eyeToPicture[i]);
    // The eye's rectangle in shares of the picture: an eye starting at y 1920 in a picture 3840
    // pixels high starts at 0.5.
    const float eye[4] = {float(place.eyeX / W), float(place.eyeY / H), float(place.eyeWidth / W),
                          float(place.eyeHeight / H)};
    const float sphere[4] = {float(place.left), float(place.top), float(place.width), float(place.height)};
    std::copy(std::begin(eye), std::end(eye), l.eye);
    std::copy(std::begin(sphere), std::end(sphere), l.sphere);
    // texel is one pixel's share of the picture; PictureAt keeps positions half a texel inside the
    // eye.
    l.texel[0] = float(1 / W);
    l.texel[1] = float(1 / H);
    l.padding = float(place.padding);
    l.pixels[0] = float(W);
    l.pixels[1] = float(H);
    if (place.mapping == VideoMapping::DualFisheye) {
        // DualFisheye gives each lens its centre, pixels per radian, half field and turn. The turn
        // goes into turns row by row, nine floats per lens.
        const orv::panorama::DualFisheye lenses(place.lenses[0], place.lenses[1]);
        for (int i = 0; i < 2; ++i) {
            const orv::panorama::DualFisheye::Lens& lens = lenses.LensMap(i);
            const float numbers[4] = {lens.centreX, lens.centreY, lens.pixelsPerRadian, lens.halfField};
            std::copy(std::begin(numbers), std::end(numbers), l.lenses + 4 * i);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) l.turns[9 * i + 3 * r + c] = lens.turn[r][c];
        }
    }
    return l;
}

// At most once per source variant and per bit-depth class (8 bits or fewer, or more), this fills
// positions for one pixel. It then draws that pixel, at the viewport's lower-left corner of the
// window buffer, with the at-positions program and, for two lenses, with the blending one as well.
void WideViewProgram::UsePositionPrograms(const orv::scene::VideoSurface& video, const VideoLookup& lookup) {
    bool& used = m_variants[size_t(lookup.kind * kSources + int(lookup.source))]
                     .positionsUsed[video.BitsPerSample() > 8 ? 1 : 0];
    if (used) return;
    used = true;
    const Variant* at = Ready(0, Source::VideoAtPositions);
    const Variant* band = lookup.source == Source::VideoFisheye ? Ready(0, Source::FisheyeBlendAtPositions) : nullptr;
    // The one-pixel fill leaves m_positionsFor empty, so no frame draws from these positions.
    if (!at || !FillPositions(lookup, true)) return;
    // Into the window's buffer, whose next frame clears it.
    OnePixel pixel(lookup.viewport[0], lookup.viewport[1]);
    DrawPicture(*at, video, lookup, true);
    if (band) DrawPicture(*band, video, lookup, true);
}

// Draws the video with v. From kept positions, only the origin and the two position textures are
// set, since those programs compute no directions; otherwise the whole lookup is set. When only is
// given, the draw covers just those viewport rectangles.
void WideViewProgram::DrawPicture(const Variant& v, const orv::scene::VideoSurface& video, const VideoLookup& lookup,
                                  bool fromPositions, const std::vector<PixelRect>* only) const {
    glUseProgram(v.program.Id());
    if (fromPositions) {
        glUniform2f(v.at.origin, float(lookup.viewport[0]), float(lookup.viewport[1]));
        glActiveTexture(GL_TEXTURE5);
        glBindTexture(GL_TEXTURE_2D, m_positions.Texture());
        glUniform1i(v.at.positions, 5);
        glActiveTexture(GL_TEXTURE6);
        glBindTexture(GL_TEXTURE_2D, m_positions.Others());
        glUniform1i(v.at.others, 6);
    } else {
        SetLookup(v, lookup);
    }
    // The conversion is set on every draw, from kept positions or not, because it depends on the
    // video and not on the view.
    const YuvConversion yuv = ConversionOf(video.Matrix(), video.FullRange(), video.BitsPerSample());
    glUniform4f(v.at.yuvOffset, yuv.offset[0], yuv.offset[1], yuv.offset[2], 0);
    glUniform4f(v.at.yuvScale, yuv.scale[0], yuv.scale[1], yuv.scale[2], 1);
    glUniformMatrix3fv(v.at.yuvToRgb, 1, GL_TRUE, yuv.toRgb);
    // The Y, Cb and Cr planes go on units 2, 3 and 4, apart from the cube and tile units that Draw
    // uses.
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GLenum(GL_TEXTURE2 + i));
        glBindTexture(GL_TEXTURE_2D, video.Plane(i));
    }
    glUniform1i(v.at.planeY, 2);
    glUniform1i(v.at.planeCb, 3);
    glUniform1i(v.at.planeCr, 4);
    if (only) DrawRects(*only, lookup.viewport[2], lookup.viewport[3]);
    else DrawViewportQuad();
    // Unbinds units 6 down to 2, the positions' textures included, and leaves unit 0 active.
    for (int i = 4; i >= 0; --i) {
        glActiveTexture(GLenum(GL_TEXTURE2 + i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
}

// Builds the 3 x 3 turn from eye directions to the picture's own directions, column by column.
// Each eye axis is taken into the world by the camera, then multiplied by the row-major
// world-to-picture matrix. The columns are stored one after another, the layout SetMapping uploads
// untransposed.
void WideViewProgram::EyeToPicture(const FrameCamera& camera, const VideoPlacement& place, double (&eyeToPicture)[9]) {
    // Column c: eye axis c in the world, then in the picture's own
    // directions (the pose undone).
    const EyeToWorld toWorld(camera);
    double toPicture[9];
    orv::panorama::WorldToPicture(place, toPicture);
    for (int c = 0; c < 3; ++c) {
        const double axis[3] = {c == 0 ? 1.0 : 0.0, c == 1 ? 1.0 : 0.0, c == 2 ? 1.0 : 0.0};
        double world[3];
        toWorld(axis, world);
        for (int r = 0; r < 3; ++r)
            eyeToPicture[c * 3 + r] =
                toPicture[r * 3] * world[0] + toPicture[r * 3 + 1] * world[1] + toPicture[r * 3 + 2] * world[2];
    }
}

// Hands the video the part of its picture that the current view can reach. SeenRegion works it out
// from the same mapping and eye-to-picture turn the draw uses, with the frame's aspect. Nothing
// happens for a video that is not ready or for a frame without area.
void WideViewProgram::UploadSeen(orv::scene::VideoSurface& video, const FrameCamera& camera, double width,
                                 double height) {
    if (!video.Ready() || width <= 0 || height <= 0) return;
    double eyeToPicture[9];
    EyeToPicture(camera, video.Placement(), eyeToPicture);
    video.Cover(orv::panorama::SeenRegion(MappingOf(camera), eyeToPicture, width / height, video.Placement(),
                                          video.Width(), video.Height()));
}

// Runs between frames and needs a lookup from a drawn frame. It runs UsePositionPrograms, then
// fills the positions for the whole viewport when the last two frames had the same view and the
// kept positions are not already for it.
void WideViewProgram::PrepareStillView(const orv::scene::VideoSurface& video) {
    if (!m_lastLookup || !video.Ready()) return;
    UsePositionPrograms(video, *m_lastLookup);
    if (m_lastStill && !(m_positionsFor && *m_positionsFor == *m_lastLookup)) FillPositions(*m_lastLookup, false);
}

bool WideViewProgram::DrawVideo(const orv::scene::VideoSurface& video, const FrameCamera& camera, double width,
                                double height) {
    // Cleared first, so that any early return reports a frame not drawn from positions.
    m_lastFromPositions = false;
    if (!video.Ready()) return false;
    const FrameMapping mapping = MappingOf(camera);
    double eyeToPicture[9];
    EyeToPicture(camera, video.Placement(), eyeToPicture);
    const VideoLookup lookup = LookupOf(video, mapping, eyeToPicture, width, height);

    // While the view moves, each frame works its positions out; once two
    // frames running have the same view (a video playing under a still
    // view), PrepareStillView writes them out between frames, and the
    // frames after read them.
    m_lastStill = m_lastLookup && *m_lastLookup == lookup;
    m_lastLookup = lookup;
    // Kept positions are used only on an exact match. Then the at-positions program replaces the
    // projection's own, built with kind 0 because it computes no direction.
    const bool fromPositions = m_positionsFor && *m_positionsFor == lookup;
    const Variant* found =
        Ready(fromPositions ? 0 : lookup.kind, fromPositions ? Source::VideoAtPositions : lookup.source);
    if (!found) return false;
    DrawPicture(*found, video, lookup, fromPositions);
    // Two lenses from kept positions: both where they blend, over what one
    // drew there.
    if (fromPositions && lookup.source == Source::VideoFisheye && !m_blending.empty()) {
        const Variant* band = Ready(0, Source::FisheyeBlendAtPositions);
        if (!band) return false;
        DrawPicture(*band, video, lookup, true, &m_blending);
    }
    m_lastFromPositions = fromPositions;
    return true;
}

// Draws the faces. With a cube texture it draws one quad through the cube map; otherwise it draws
// one quad per tile of every face, each pixel kept only where its direction falls on that face and
// inside that tile. It returns false when the program cannot be built.
bool WideViewProgram::Draw(const orv::scene::FaceTextures& faces, const FrameCamera& camera, double width,
                           double height) {
    const FrameMapping mapping = MappingOf(camera);
    const bool cubeMapped = faces.CubeTexture() != 0;
    const Variant* found = Ready(mapping.ShaderKind(), cubeMapped ? Source::CubeMap : Source::Tile);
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
    SetMapping(v, MappingUniformsOf(mapping, width, height), eyeToCube);
    // The two kinds of sampler on units of their own, as GLSL requires.
    glUniform1i(v.at.cube, 0);
    glUniform1i(v.at.tile, 1);

    const FaceTiling& tiling = faces.Tiling();
    if (cubeMapped) {
        // Seamless filtering blends across the cube's face edges instead of clamping at each
        // face's own edge; it stays enabled after the draw.
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
        glBindTexture(GL_TEXTURE_CUBE_MAP, faces.CubeTexture());
        DrawViewportQuad();
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    } else {
        glActiveTexture(GL_TEXTURE1);
        const float side = float(tiling.side);
        // f is the scene's face index, and kCubeMapSide gives its GL side. The shader uses that
        // side's rule both to compute the face coordinates and to reject directions whose major
        // axis is another one.
        for (int f = 0; f < 6; ++f) {
            const SideRule& rule = kSideRules[orv::panorama::kCubeMapSide[f]];
            glUniform3fv(v.at.faceS, 1, rule.s);
            glUniform3fv(v.at.faceT, 1, rule.t);
            glUniform3fv(v.at.faceM, 1, rule.m);
            const std::vector<orv::scene::GlTexture>& tiles = faces.Tiles(f);
            // Only as many tiles as both the face's textures and the tiling have.
            for (size_t i = 0; i < tiles.size() && i < tiling.tiles.size(); ++i) {
                const FaceTile& t = tiling.tiles[i];
                // In shares of the face's side: with a side of 1024, a tile from 512 to 1024
                // across gives 0.5 to 1. tileRect bounds what the tile keeps, and tileTexture
                // places its texture from the tiling's own texture rectangle, so the shader maps
                // st into that texture's 0 to 1.
                glUniform4f(v.at.tileRect, float(t.left) / side, float(t.top) / side, float(t.right) / side,
                            float(t.bottom) / side);
                glUniform4f(v.at.tileTexture, float(t.textureLeft) / side, float(t.textureTop) / side,
                            float(t.TextureWidth()) / side, float(t.TextureHeight()) / side);
                glBindTexture(GL_TEXTURE_2D, tiles[i].Id());
                // The whole viewport is drawn for each tile, and the shader discards every pixel
                // outside the tile. Its ranges are half-open, so a pixel on an edge that two tiles
                // share is drawn by one of them only.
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
