/*
 * Takes one panorama's decode from the prefetch once it has ended and moves its streamed faces
 * into a PanoramaLoad that fills a scene of its own, a deadline's slice per Continue call. The
 * open then takes the load, the decode and the scene, and m_over stops all further work.
 */
#include "document/AheadLoad.h"

#include <variant>

#include "panorama/photo/PhotoFaces.h"

namespace orv::document {

using orv::scene::PanoramaLoad;

AheadLoad::AheadLoad(std::string path, uint32_t maxTextureSide, bool mipmaps, unsigned threads)
    : m_path(std::move(path)), m_maxTextureSide(maxTextureSide), m_mipmaps(mipmaps), m_threads(threads) {}

AheadLoad::~AheadLoad() {
    // The load goes first because it refers to the scene's faces; the scene's GL objects go after
    // it.
    m_load.reset();  // its workers stop, and it lets go of the scene's faces
    if (m_scene) m_scene->ReleaseGl();
}

bool AheadLoad::Continue(orv::panorama::PanoramaPrefetch& prefetch, const orv::clock::Deadline& until) {
    if (m_over) return false;
    if (!m_decoded) {
        // Waiting never blocks the window: the decode is looked at again on
        // the next turn.
        if (!prefetch.Ended(m_path)) return true;
        m_decoded = prefetch.Take(m_path);
        // Non-streamed faces end the work ahead, but m_decoded stays for the open to take.
        if (!m_decoded || !StartUpload()) {
            m_over = true;
            return false;
        }
    }
    // A load already taken by the open leaves nothing to continue here.
    if (!m_load) return false;
    switch (m_load->Continue(until)) {
        case PanoramaLoad::Progress::Loading:
            return true;
        case PanoramaLoad::Progress::Shown:
            m_shown = true;
            return true;
        case PanoramaLoad::Progress::Complete:
            m_scene->SetCube(m_load->CompileCube());
            m_load.reset();
            m_over = true;
            return false;
        case PanoramaLoad::Progress::Failed:
            break;
    }
    // The open decodes the file again and reports what is wrong with it.
    m_load.reset();
    // With all three gone, HasScene is false and TakeDecoded is empty, so the open decodes the
    // file itself.
    m_scene.reset();
    m_decoded.reset();
    m_over = true;
    return false;
}

bool AheadLoad::StartUpload() {
    if (!m_decoded->outcome.Ok()) return false;
    std::unique_ptr<orv::panorama::StreamedFaces> faces;
    auto& kinds = m_decoded->faces;
    if (auto* photo = std::get_if<orv::panorama::PhotoToMake>(&kinds)) {
        faces = orv::panorama::StreamPhotoFaces(std::move(*photo), m_mipmaps, m_threads);
    } else if (auto* streamed = std::get_if<orv::panorama::FacesStreaming>(&kinds)) {
        faces = std::move(*streamed);
    }
    if (!faces) return false;
    // The faces have moved into the load; the decode kept holds none.
    kinds = std::monostate{};
    m_scene = std::make_unique<orv::scene::Scene>();
    m_load = std::make_unique<PanoramaLoad>(std::move(faces), m_maxTextureSide, m_scene->Faces());
    return true;
}

std::optional<orv::panorama::DecodedPanorama> AheadLoad::TakeDecoded() {
    std::optional<orv::panorama::DecodedPanorama> taken = std::move(m_decoded);
    // A moved-from optional still holds a value, so it is emptied to make a second take return
    // nullopt.
    m_decoded.reset();
    return taken;
}

}  // namespace orv::document
