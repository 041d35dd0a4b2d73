// The upload side of a streamed load, on the GL thread: makes the faces'
// textures (whole, or in tiles where a face is larger than a texture may
// be), takes the bands as the workers finish them and sends them up, a few
// milliseconds at a time so that the window stays responsive meanwhile. The
// textures are made a face at a time too: the driver clears each one's
// memory, a good part of a second for six large faces.
//
// A long load shows before it is complete, one of two ways:
// - most can be drawn once the rows the opening view needs are in (decoded
//   first where the strip has restart markers, else in file order), the
//   rest black until it arrives;
// - others bring a first look (an eighth of the size) into small textures
//   of the load's own, made at once, which show until the full size is in;
//   the full size's textures are made while the first look decodes, so the
//   first frame does not wait for the driver to clear them.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "panorama/stream/StreamedFaces.h"
#include "platform/clock/Clock.h"
#include "scene/FaceTextures.h"
#include "scene/GlObjects.h"

namespace orv::scene {

class PanoramaLoad {
public:
    // The faces go into target (the scene's), cut into tiles for textures of
    // at most maxTextureSide pixels; target must outlive the load.
    PanoramaLoad(std::unique_ptr<orv::panorama::StreamedFaces> faces, uint32_t maxTextureSide, FaceTextures& target);
    ~PanoramaLoad();  // stops the workers and deletes a first look's textures
    PanoramaLoad(const PanoramaLoad&) = delete;
    PanoramaLoad& operator=(const PanoramaLoad&) = delete;

    enum class Progress {
        Loading,   // more to come
        Shown,     // every face can be drawn now, coarse or in part: this once
        Complete,  // every face at its full size: the load is over
        Failed,    // a stream stopped on broken data (Failure says why)
    };
    // Uploads the bands that arrive until the deadline. Not to be called
    // again once the load is complete or has failed.
    Progress Continue(const orv::clock::Deadline& until);

    // The cube of what shows: the first look's textures while they do, else
    // the full size's.
    GlList CompileCube() const;
    const orv::panorama::FaceTiling& Tiling() const { return m_textures.Tiling(); }
    const std::string& Failure() const { return m_failure; }

private:
    // Where the load stands; each stage takes what it needs in turn until
    // it has something to say.
    enum class Stage {
        FirstLook,    // a first look's bands first, the full size's between them
        OpeningRows,  // the full size's bands until the opening view's rows are in
        Rest,         // the full size's bands until the last
        Over,         // complete or failed
    };
    using Said = std::optional<Progress>;
    Said TakeFirstLook(const orv::clock::Deadline& until);
    Said TakeOpeningRows(const orv::clock::Deadline& until);
    Said TakeRest(const orv::clock::Deadline& until);
    // One step of the full size: a face's textures made, else a band taken
    // (waiting up to longest for it) and uploaded. True when it made textures.
    bool AdvanceFullSize(const orv::clock::Deadline& until, std::chrono::milliseconds longest);
    Progress Fail();

    std::unique_ptr<orv::panorama::StreamedFaces> m_faces;
    FaceTextures& m_textures;  // made a face at a time
    FaceTextures m_look;       // the first look's, at an eighth of the size
    bool m_lookShows = false;
    Stage m_stage = Stage::Rest;
    // The rows that let the opening view be drawn early, and how many are in.
    uint32_t m_openingRowsFrom = 0, m_openingRowsTo = 0, m_openingRowsIn = 0;
    std::string m_failure;
};

// The largest texture side the GL takes, lowered to cap where that is
// given (0: none; MachineLimits keeps it to 64 or more).
uint32_t MaxTextureSide(uint32_t cap);

}  // namespace orv::scene
