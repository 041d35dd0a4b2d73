// The panorama document: the open panorama as OpenGL objects in the view's
// rendering context (six face textures, the cube display list, and an
// optional overlay with its texture, display list and placement). Every load
// replaces the scene; nothing is ever written back to a file. All of it needs
// the view's rendering context current.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>

#include "document/OverlayDescription.h"
#include "document/PanoramaDecode.h"
#include "appbase/Document.h"
#include "platform/image/Image.h"

namespace orv::document {

class ByteSource;

class CMOrvalenDoc : public orv::appbase::Document {
public:
    CMOrvalenDoc() = default;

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

    // Deletes the scene's lists and textures and sets their ids to 0. The
    // overlay flag and placement stay as they are.
    void ReleaseScene();

    // Opening in two steps: DecodePanorama (any thread, no GL), then the
    // build step here on the context's thread. It releases the old scene,
    // and either reports the failure (the overlay flag and placement keep
    // their values) or uploads the faces, compiles the cube and, when the
    // file carries one, the overlay.
    void BuildScene(DecodedPanorama& decoded, const std::string& path);

    // Where the view opens on the panorama shown, and where Home returns to.
    const OpeningView& Opening() const { return m_openingView; }

    // Both steps at once, with the loader the path's ending selects; false
    // when the ending selects none (and nothing changed). A load that fails
    // reports itself.
    bool LoadPanorama(const std::string& path);

    // For previews: faces need be no larger than this many pixels, and the
    // panorama image is decoded reduced to about that height (see
    // DecodeOptions). 0 (the default) keeps the full resolution.
    void SetFaceSideLimit(uint32_t pixels) { m_faceSideLimit = pixels; }
    // How a panorama's image is to be decoded: reduced when faces are limited.
    orv::image::DecodeOptions PanoramaDecodeOptions() const;

    // Both steps for a strip image file and a .orvp2 container, whatever the
    // path's ending.
    void LoadStripFile(const std::string& path);
    void LoadContainerPanorama(const std::string& path);
    void LoadContainerFrom(ByteSource& source, const std::string& path);

    GLuint m_cubeList = 0;
    GLuint m_faceTexture[6] = {0, 0, 0, 0, 0, 0};
    GLuint m_overlayList = 0;
    GLuint m_overlayTexture = 0;
    double m_overlayPosX = 0.0;         // percent
    double m_overlayPosY = 0.0;         // percent
    double m_overlaySize = 0.0;         // percent of a fifth of the view's area
    double m_overlayImageWidth = 0.0;   // pixels
    double m_overlayImageHeight = 0.0;  // pixels
    int32_t m_overlayAnchor = 0;        // 0 by percent, 1 to 4 the corners
    double m_overlayOpacity = 0.0;      // percent
    bool m_hasOverlay = false;

private:
    // Uploads the six faces of a decoded panorama and compiles the cube.
    void BuildCube(orv::image::Image& panorama);
    // Takes the overlay image's size and the placement, uploads the image and
    // compiles its list with the opacity.
    void BuildOverlay(orv::image::Image& overlay, const OverlayDescription& placement);
    void ReportLoadFailure(const std::string& path);
    // Makes the faces of a 360° photo and sends them to their textures as
    // they are made, then compiles the cube.
    void BuildPhotoCube(std::unique_ptr<PreparedPhoto> photo);

    uint32_t m_faceSideLimit = 0;
    OpeningView m_openingView;
};

}  // namespace orv::document
