#include "PanoramaLoad.h"

#include <algorithm>
#include <cstdlib>

#include "document/SceneLists.h"

namespace orv::document {
namespace {

using Clock = std::chrono::steady_clock;

// The level a first look brings: an eighth of the full size.
constexpr int kFirstLookLevel = 3;

}  // namespace

uint32_t MaxTextureSide() {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    uint32_t side = largest > 0 ? uint32_t(largest) : 2048;
    if (const char* given = std::getenv("ORVALEN_MAX_TEXTURE_SIDE"); given && *given) {
        const unsigned long value = std::strtoul(given, nullptr, 10);
        if (value >= 64) side = std::min<uint32_t>(side, uint32_t(value));
    }
    return side;
}

PanoramaLoad::PanoramaLoad(std::unique_ptr<StreamedFaces> faces, uint32_t maxTextureSide)
    : m_faces(std::move(faces)) {
    m_firstRowsShown = !m_faces->FirstRows(&m_firstRowsFrom, &m_firstRowsTo);
    const uint32_t side = m_faces->FaceSide();
    if (FaceStream* look = m_faces->FirstLook()) {
        // A sixty-fourth of the full size's memory: made at once.
        m_firstLookPending = true;
        m_look.Create(TileFace(side >> kFirstLookLevel, maxTextureSide), m_faces->Faces(), look->Mipmaps(),
                      kFirstLookLevel, m_lookIds);
    }
    m_textures.Begin(TileFace(side, maxTextureSide), m_faces->Faces(), m_faces->Full().Mipmaps(), 0);
}

PanoramaLoad::~PanoramaLoad() = default;

void PanoramaLoad::Release() {
    m_textures.Release();
    ReleaseFirstLook();
}

void PanoramaLoad::ReleaseFirstLook() {
    m_look.Release();
    for (GLuint& id : m_lookIds) {
        if (id != 0) glDeleteTextures(1, &id);
        id = 0;
    }
    m_firstLookShown = false;
}

void PanoramaLoad::Upload(FaceStream& stream, FaceBand& band, GLuint (&faceIds)[6]) {
    if (&stream != &m_faces->Full()) {
        m_look.Upload(band, m_lookIds);
        stream.Recycle(std::move(band));
        return;
    }
    m_textures.Upload(band, faceIds);
    // Every face's rows come together: one face's level 0 counts them.
    for (const FaceBandLevel& l : band.levels) {
        if (l.level != 0) continue;
        const uint32_t from = std::max(l.firstRow, m_firstRowsFrom), to = std::min(l.firstRow + l.rows, m_firstRowsTo);
        if (to > from) m_firstRowsIn += to - from;
        break;
    }
    stream.Recycle(std::move(band));
}

PanoramaLoad::Progress PanoramaLoad::Continue(GLuint (&faceIds)[6], Clock::time_point until) {
    FaceStream& full = m_faces->Full();
    for (;;) {
        if (m_faces->Failed()) {
            m_failure = m_faces->Failure();
            return Progress::Failed;
        }
        FaceBand band;
        if (FaceStream* look = m_faces->FirstLook(); m_firstLookPending && look) {
            while (look->Next(&band, std::chrono::milliseconds(0))) Upload(*look, band, faceIds);
            if (look->Done()) {
                if (look->Failed()) continue;  // said at the top
                m_firstLookPending = false;
                m_firstLookShown = true;
                return Progress::FirstLook;
            }
        }
        if (m_textures.MakeNext(faceIds)) {
            // The full size's textures a face at a time, between the first
            // look's bands; its workers wait meanwhile.
            if (Clock::now() >= until) return Progress::Loading;
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // While a first look comes, both queues are looked at in turn.
        const auto wait = std::clamp(left, std::chrono::milliseconds(0),
                                     std::chrono::milliseconds(m_firstLookPending ? 1 : 5));
        if (full.Next(&band, wait)) Upload(full, band, faceIds);
        if (!m_firstRowsShown && m_firstRowsIn >= m_firstRowsTo - m_firstRowsFrom && !full.Done()) {
            m_firstRowsShown = true;
            return Progress::FirstLook;
        }
        if (full.Done() && !m_firstLookPending) {
            if (full.Failed()) continue;
            ReleaseFirstLook();  // the cube is compiled anew, of the full size's textures
            m_faces.reset();     // the workers and their memory go now
            return Progress::Complete;
        }
        if (Clock::now() >= until) return Progress::Loading;
    }
}

GLuint PanoramaLoad::CompileCube(const GLuint (&faceIds)[6]) const {
    if (m_firstLookShown) return m_look.Tiling().Whole() ? CompileCubeList(m_lookIds) : m_look.CompileTiledCube();
    return m_textures.Tiling().Whole() ? CompileCubeList(faceIds) : m_textures.CompileTiledCube();
}

}  // namespace orv::document
