// The panorama document: opens a panorama by its path's ending and builds
// its scene (the face textures, the cube and an optional overlay, as GL
// objects in the view's rendering context) for the view to draw. Every load
// replaces the scene; nothing is ever written back to a file. All of it needs
// the view's rendering context current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "appbase/Document.h"
#include "document/DocumentPreferences.h"
#include "panorama/decode/PanoramaDecode.h"
#include "panorama/decode/PanoramaPrefetch.h"
#include "panorama/playback/VideoPlayer.h"
#include "platform/clock/Clock.h"
#include "platform/image/Image.h"
#include "platform/process/MachineLimits.h"
#include "scene/Scene.h"
#include "settings/CMSettingsStore.h"

namespace orv::scene {
class PanoramaLoad;
}  // namespace orv::scene

namespace orv::document {

class AheadLoad;

using orv::panorama::DecodedPanorama;
using orv::panorama::OpeningView;
using orv::panorama::StreamSettings;

class CMOrvalenDoc : public orv::appbase::Document {
public:
    // settings: where the preferences the loads follow are read; limits:
    // what the machine lets a load use, read by the program's main.
    CMOrvalenDoc(orv::settings::SettingsSource& settings, const orv::process::MachineLimits& limits);
    ~CMOrvalenDoc() override;

    // The shell's new-document step only: a loaded scene stays on screen.
    bool OnNewDocument() override { return Document::OnNewDocument(); }
    // Lets the shell check that the file opens, shows the wait cursor while
    // the loader that the path's ending selects runs, then restarts the view
    // with the opening animation. False only when the file cannot be opened
    // for reading; a loader reports its own failure.
    bool OnOpenDocument(const std::string& path) override;
    // Releases the scene while the view and its context still exist.
    void OnCloseDocument() override;
    // The opening animation in the document's first view, if it is a
    // panorama view.
    void StartView();

    // Deletes the scene's lists and textures, stopping a load that runs.
    // The overlay flag and placement stay as they are.
    void ReleaseScene();

    // What the view draws.
    const orv::scene::Scene& GetScene() const { return *m_scene; }
    orv::scene::Scene& GetScene() { return *m_scene; }

    // Opening in two steps: DecodePanorama (any thread, no GL), then the
    // build step here on the context's thread. It releases the old scene,
    // and either reports the failure (the overlay flag and placement keep
    // their values) or builds the overlay, when the file carries one, and
    // the faces by their kind: a strip decoded whole goes up at once, with
    // its cube; faces that stream (a large strip, a photo) go on loading
    // after it returns: see ContinueLoad.
    void BuildScene(DecodedPanorama& decoded, const std::string& path);

    // A load that goes on beside the window: its textures fill as the bands
    // arrive, ContinueLoad at a time. The view calls it while Loading(); a
    // program without a window, FinishLoad. A load that fails is reported
    // then, and its scene released.
    enum class LoadStep {
        Loading,  // more to come
        Shown,    // the faces can be drawn now (a first look, or all of it)
        Done,     // the load is over, at full size or failed
    };
    bool Loading() const { return m_load != nullptr && m_loading; }
    LoadStep ContinueLoad(int milliseconds);
    void FinishLoad();
    // How long the build step itself may go on uploading: a panorama that
    // loads in less than about this shows at once and whole, as a whole
    // decode's does. 0: the build step only starts the load.
    void SetLoadWithinOpen(int milliseconds) { m_loadWithinOpenMs = milliseconds; }
    // Why the last load failed, in English, for logs and the command-line
    // tools (the user is shown the program's own message); empty when it
    // did not.
    const std::string& LoadFailure() const { return m_loadFailure; }
    // How panoramas are streamed: the preferences and the machine's limits.
    StreamSettings CurrentStreamSettings() { return StreamSettingsOf(m_settings, m_limits); }
    // A test's or a benchmark's own limits from now on.
    void SetMachineLimits(const orv::process::MachineLimits& limits) { m_limits = limits; }
    // The clock that ends the slices of ContinueLoad and ContinueAhead and
    // that videos opened from now on play by: the steady clock, or a test's
    // (which must outlive the document).
    void SetClock(const orv::clock::Clock& clock) { m_clock = &clock; }

    // The video open, if one is: its pictures shown in the scene.
    orv::playback::VideoPlayer* Video() { return m_player.get(); }
    // Puts up the video's picture that is due now; true when the frame must
    // be drawn again. A video that breaks off is reported, its last picture
    // left on screen.
    bool ContinueVideo();
    // Whether videos start again at their end (the LoopVideo preference);
    // the video open follows at once.
    bool LoopingVideos() { return VideoLoopPreferred(m_settings); }
    void SetLoopingVideos(bool loop);

    // Where the view opens on the panorama shown, and where Home returns to.
    const OpeningView& Opening() const { return m_openingView; }
    // How the panorama shown was stitched, where it is a dual-lens camera's.
    const std::optional<orv::panorama::CameraStitch>& Camera() const { return m_camera; }

    // Both steps at once, with the loader the path's ending selects; false
    // when the ending selects none (and nothing changed). A load that fails
    // reports itself.
    bool LoadPanorama(const std::string& path);

    // The decode the application started for the command line's file, for
    // the open of that file to take (none by default).
    void SetPrefetch(orv::panorama::PanoramaPrefetch* prefetch) { m_prefetch = prefetch; }
    // The file the user will likely open next (the folder's neighbour),
    // whose decode the application has just started on the prefetch: once
    // that has ended, its faces go up into textures of their own, a slice at
    // a time from ContinueAhead, which the view calls while it returns true
    // (and the view's context is current). Its open then adopts them.
    // Whatever was made ready for another file goes.
    void PrepareAhead(const std::string& path);
    bool ContinueAhead(int milliseconds);

    // Both steps for a strip image file and a .orvp2 container, whatever the
    // path's ending.
    void LoadStripFile(const std::string& path);
    void LoadContainerPanorama(const std::string& path);
    void LoadContainerFrom(orv::panorama::ByteSource& source, const std::string& path);

private:
    // The start of every build: releases the old scene (replacing it by
    // made, a scene whose faces were made ahead, if given), reports a failed
    // decode and returns false, else takes the opening view and the title's
    // note and builds the overlay.
    bool BeginScene(DecodedPanorama& decoded, const std::string& path, std::unique_ptr<orv::scene::Scene> made);
    // The open of a file made ready ahead: its scene, and the load still
    // filling it, if one is, become the document's.
    void AdoptAhead(AheadLoad& ahead, const std::string& path);
    // Opens a video and shows its first picture, or reports why not.
    // file: the video looked at already (empty: opened ahead, or to be
    // opened here), read through its descriptor.
    void LoadVideo(const std::string& path, orv::panorama::KnownFile file);
    // Gives the video just opened its sound, where it has one and the
    // desktop has a sound server.
    void OpenSound();
    // Uploads the six faces of a decoded panorama and compiles the cube.
    void BuildCube(orv::image::Image& panorama);
    // Takes the overlay image's size and the placement, uploads the image and
    // compiles its list with the opacity.
    void BuildOverlay(orv::image::Image& overlay, const orv::panorama::OverlayDescription& placement);
    void ReportLoadFailure(const std::string& path);
    // Starts filling the faces' textures from the workers' bands.
    void StartLoad(std::unique_ptr<orv::panorama::StreamedFaces> faces, const std::string& path);
    void ShowWaitCursor(bool shown);

    orv::settings::SettingsSource& m_settings;
    orv::process::MachineLimits m_limits;
    const orv::clock::Clock* m_clock = &orv::clock::Steady();
    orv::panorama::PanoramaPrefetch* m_prefetch = nullptr;
    OpeningView m_openingView;
    std::optional<orv::panorama::CameraStitch> m_camera;
    // Held by pointer, so that a scene made ahead, and the load filling its
    // faces, can be taken over as they are.
    std::unique_ptr<orv::scene::Scene> m_scene;
    std::unique_ptr<orv::scene::PanoramaLoad> m_load;  // fills m_scene's faces; goes before it
    std::unique_ptr<AheadLoad> m_ahead;
    std::unique_ptr<orv::playback::VideoPlayer> m_player;  // its pictures go up into m_scene's video surface
    bool m_loading = false;
    std::string m_loadPath;
    bool m_waitCursorShown = false;
    int m_loadWithinOpenMs = 250;
    std::string m_loadFailure;
};

}  // namespace orv::document
