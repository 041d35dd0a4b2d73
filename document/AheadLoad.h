// The next panorama in the folder, made ready while the user looks at this
// one, so that stepping to it shows it at once: its decode (started on a
// thread by the application, see PanoramaPrefetch) is taken once it has
// ended, and its faces go up into the textures of a scene of their own a few
// milliseconds at a time, between the window's frames. The open of that file
// adopts the scene, or the load still filling it, instead of starting again.
// Everything here runs on the GL thread with the view's context current,
// its destruction too.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "panorama/decode/PanoramaDecode.h"
#include "panorama/decode/PanoramaPrefetch.h"
#include "platform/clock/Clock.h"
#include "scene/PanoramaLoad.h"
#include "scene/Scene.h"

namespace orv::document {

class AheadLoad {
public:
    // path: as the open will name it; the rest as the document loads with.
    AheadLoad(std::string path, uint32_t maxTextureSide, bool mipmaps, unsigned threads);
    ~AheadLoad();
    AheadLoad(const AheadLoad&) = delete;
    AheadLoad& operator=(const AheadLoad&) = delete;

    const std::string& Path() const { return m_path; }

    // Works ahead until the deadline: takes the decode from prefetch
    // once it has ended, then uploads. False once nothing is left to do
    // ahead: the faces are in, or the decode holds something that is not
    // worth uploading ahead (a whole strip, which goes up in one piece, or a
    // failure, which the open reports), or the load failed (then the open
    // decodes again and reports it).
    bool Continue(orv::panorama::PanoramaPrefetch& prefetch, const orv::clock::Deadline& until);

    // What the open takes, each once. The decode when it has been taken (its
    // faces moved out where they went into the scene).
    std::optional<orv::panorama::DecodedPanorama> TakeDecoded();
    // The scene when its faces are in or going in, else null; with the load
    // still filling it, when one is (take that first: it refers to the
    // scene's faces), and whether that load already has something to show.
    bool HasScene() const { return m_scene != nullptr; }
    std::unique_ptr<orv::scene::PanoramaLoad> TakeLoad() { return std::move(m_load); }
    std::unique_ptr<orv::scene::Scene> TakeScene() { return std::move(m_scene); }
    bool Shown() const { return m_shown; }

private:
    // Moves the decode's streamed faces into a load of the scene's faces;
    // false when they are not streamed.
    bool StartUpload();

    std::string m_path;
    uint32_t m_maxTextureSide;
    bool m_mipmaps;
    unsigned m_threads;
    std::optional<orv::panorama::DecodedPanorama> m_decoded;
    std::unique_ptr<orv::scene::Scene> m_scene;
    std::unique_ptr<orv::scene::PanoramaLoad> m_load;  // fills m_scene's faces; goes before it
    bool m_shown = false;
    bool m_over = false;
};

}  // namespace orv::document
