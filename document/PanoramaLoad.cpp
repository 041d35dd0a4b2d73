#include "PanoramaLoad.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/SceneLists.h"

namespace orv::document {
namespace {

using Clock = std::chrono::steady_clock;

// The level a first look brings: an eighth of the full size.
constexpr int kFirstLookLevel = 3;

// The band's levels from level on, copied: the rest of the band goes up and
// its memory back to the workers.
FaceBand KeepLevelsFrom(const FaceBand& band, int level) {
    FaceBand kept;
    size_t bytes = 0;
    for (const FaceBandLevel& l : band.levels) {
        if (l.level >= level) bytes += size_t(l.width) * l.rows * 4;
    }
    if (!kept.storage.Allocate(bytes ? bytes : 1)) return kept;  // without it, the coarse rows stay a moment longer
    uint8_t* out = kept.storage.get();
    for (const FaceBandLevel& l : band.levels) {
        if (l.level < level) continue;
        FaceBandLevel copy = l;
        copy.pixels = out;
        copy.stride = size_t(l.width) * 4;
        for (uint32_t r = 0; r < l.rows; ++r) std::memcpy(out + r * copy.stride, l.pixels + r * l.stride, copy.stride);
        out += copy.stride * l.rows;
        kept.levels.push_back(copy);
    }
    return kept;
}

// The band's levels above level, in place.
FaceBand LevelsAbove(const FaceBand& band, int level) {
    FaceBand above;
    for (const FaceBandLevel& l : band.levels) {
        if (l.level < level) above.levels.push_back(l);
    }
    return above;
}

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

PanoramaLoad::PanoramaLoad(std::unique_ptr<StreamedFaces> faces, uint32_t maxTextureSide, GLuint (&faceIds)[6])
    : m_faces(std::move(faces)) {
    m_firstLookPending = m_faces->FirstLook() != nullptr;
    m_firstRowsShown = !m_faces->FirstRows(&m_firstRowsFrom, &m_firstRowsTo);
    const int firstShown = m_firstLookPending ? kFirstLookLevel : 0;
    m_textures.Create(TileFace(m_faces->FaceSide(), maxTextureSide), m_faces->Faces(), m_faces->Full().Mipmaps(),
                      firstShown, firstShown, faceIds);
}

PanoramaLoad::~PanoramaLoad() = default;

void PanoramaLoad::Upload(FaceStream& stream, FaceBand& band, GLuint (&faceIds)[6]) {
    if (m_firstLookPending && &stream == &m_faces->Full()) {
        m_textures.Upload(LevelsAbove(band, kFirstLookLevel), faceIds);
        FaceBand kept = KeepLevelsFrom(band, kFirstLookLevel);
        if (!kept.levels.empty()) m_held.push_back(std::move(kept));
    } else {
        m_textures.Upload(band, faceIds);
    }
    // Every face's rows come together: one face's level 0 counts them.
    for (const FaceBandLevel& l : band.levels) {
        if (l.level != 0 || &stream != &m_faces->Full()) continue;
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
                // All of the first look is in: what the full size has made of
                // the same levels replaces it now.
                for (FaceBand& held : m_held) m_textures.Upload(held, faceIds);
                m_held.clear();
                m_firstLookPending = false;
                return Progress::FirstLook;
            }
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
            if (m_faces->FirstLook()) m_textures.ShowFrom(0, faceIds);
            m_faces.reset();  // the workers and their memory go now
            return Progress::Complete;
        }
        if (Clock::now() >= until) return Progress::Loading;
    }
}

GLuint PanoramaLoad::CompileCube(const GLuint (&faceIds)[6]) const {
    return m_textures.Tiling().Whole() ? CompileCubeList(faceIds) : m_textures.CompileTiledCube();
}

}  // namespace orv::document
