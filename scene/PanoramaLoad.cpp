#include "scene/PanoramaLoad.h"

#include <algorithm>

namespace orv::scene {

using orv::panorama::FaceBand;
using orv::panorama::FaceStream;
using orv::panorama::TileFace;

namespace {

// The level a first look brings: an eighth of the full size.
constexpr int kFirstLookLevel = 3;

// How long a step waits for a band of the full size: while a first look
// comes, both queues are looked at in turn.
constexpr std::chrono::milliseconds kFullSizeWait(5), kBesideFirstLookWait(1);

}  // namespace

uint32_t MaxTextureSide(uint32_t cap) {
    // Whole faces are the sides of a cube map, tiles 2D textures.
    GLint largest = 0, largestCube = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &largestCube);
    largest = std::min(largest, largestCube);
    const uint32_t side = largest > 0 ? uint32_t(largest) : 2048;
    return cap ? std::min(side, cap) : side;
}

PanoramaLoad::PanoramaLoad(std::unique_ptr<orv::panorama::StreamedFaces> faces, uint32_t maxTextureSide,
                           FaceTextures& target)
    : m_faces(std::move(faces)), m_textures(target) {
    const uint32_t side = m_faces->FaceSide();
    if (FaceStream* look = m_faces->FirstLook()) {
        // A sixty-fourth of the full size's memory: made at once.
        m_look.Create(TileFace(side >> kFirstLookLevel, maxTextureSide), m_faces->Faces(), look->Mipmaps(),
                      kFirstLookLevel);
        m_stage = Stage::FirstLook;
    } else if (m_faces->OpeningRows(&m_openingRowsFrom, &m_openingRowsTo)) {
        m_stage = Stage::OpeningRows;
    }
    m_textures.Begin(TileFace(side, maxTextureSide), m_faces->Faces(), m_faces->Full().Mipmaps(), 0);
}

PanoramaLoad::~PanoramaLoad() = default;

PanoramaLoad::Progress PanoramaLoad::Continue(const orv::clock::Deadline& until) {
    for (;;) {
        if (m_faces->Failed()) return Fail();
        Said said;
        switch (m_stage) {
            case Stage::FirstLook:
                said = TakeFirstLook(until);
                break;
            case Stage::OpeningRows:
                said = TakeOpeningRows(until);
                break;
            case Stage::Rest:
                said = TakeRest(until);
                break;
            case Stage::Over:
                return m_failure.empty() ? Progress::Complete : Progress::Failed;
        }
        if (said) return *said;
        if (until.Passed()) return Progress::Loading;
    }
}

PanoramaLoad::Said PanoramaLoad::TakeFirstLook(const orv::clock::Deadline& until) {
    FaceStream& look = *m_faces->FirstLook();
    FaceBand band;
    while (look.Next(&band, std::chrono::milliseconds(0))) {
        m_look.Upload(band);
        look.Recycle(std::move(band));
    }
    if (look.Done()) {
        if (look.Failed()) return Fail();
        m_lookShows = true;
        m_stage = Stage::Rest;
        return Progress::Shown;
    }
    AdvanceFullSize(until, kBesideFirstLookWait);
    return std::nullopt;
}

PanoramaLoad::Said PanoramaLoad::TakeOpeningRows(const orv::clock::Deadline& until) {
    if (AdvanceFullSize(until, kFullSizeWait)) return std::nullopt;
    if (m_faces->Full().Done()) {
        m_stage = Stage::Rest;  // the last band came before the opening rows were counted in
        return TakeRest(until);
    }
    if (m_openingRowsIn < m_openingRowsTo - m_openingRowsFrom) return std::nullopt;
    m_stage = Stage::Rest;
    return Progress::Shown;
}

PanoramaLoad::Said PanoramaLoad::TakeRest(const orv::clock::Deadline& until) {
    if (AdvanceFullSize(until, kFullSizeWait)) return std::nullopt;
    FaceStream& full = m_faces->Full();
    if (!full.Done()) return std::nullopt;
    if (full.Failed()) return Fail();
    m_lookShows = false;  // the cube is compiled anew, of the full size's textures
    m_look.Release();
    m_faces.reset();  // the workers and their memory go now
    m_stage = Stage::Over;
    return Progress::Complete;
}

bool PanoramaLoad::AdvanceFullSize(const orv::clock::Deadline& until, std::chrono::milliseconds longest) {
    // The full size's textures a face at a time; its workers wait meanwhile.
    if (m_textures.MakeNext()) return true;
    const auto left = std::chrono::milliseconds(int64_t(std::clamp(until.Left(), 0.0, 3600.0) * 1000));
    FaceStream& full = m_faces->Full();
    FaceBand band;
    if (!full.Next(&band, std::min(left, longest))) return false;
    m_textures.Upload(band);
    // Every face's rows come together: one face's level 0 counts them.
    for (const orv::panorama::FaceBandLevel& l : band.levels) {
        if (l.level != 0) continue;
        const uint32_t from = std::max(l.firstRow, m_openingRowsFrom);
        const uint32_t to = std::min(l.firstRow + l.rows, m_openingRowsTo);
        if (to > from) m_openingRowsIn += to - from;
        break;
    }
    full.Recycle(std::move(band));
    return false;
}

PanoramaLoad::Progress PanoramaLoad::Fail() {
    m_failure = m_faces->Failure();
    m_stage = Stage::Over;
    return Progress::Failed;
}

GlList PanoramaLoad::CompileCube() const { return m_lookShows ? m_look.CompileCube() : m_textures.CompileCube(); }

}  // namespace orv::scene
