#include "CMOrvalenDoc.h"

#include "platform/process/StartupTrace.h"
#include "appbase/UserMessages.h"

#include "document/FaceTextures.h"
#include "document/PanoramaKind.h"
#include "document/PanoramaPrefetch.h"
#include "document/PanoramaView.h"
#include "document/SceneGeometry.h"
#include "document/SceneLists.h"
#include "document/TextureUpload.h"
#include "platform/image/Image.h"
#include "resources/Strings.h"

namespace orv::document {

bool CMOrvalenDoc::OnOpenDocument(const std::string& path) {
    if (!Document::OnOpenDocument(path)) return false;  // the shell has said why
    Cursor().BeginWaitCursor();
    LoadPanorama(path);  // an ending that selects no loader leaves the scene as it was
    Cursor().EndWaitCursor();
    StartView();
    return true;
}

void CMOrvalenDoc::OnCloseDocument() {
    // The scene's objects live in the view's context.
    if (auto* view = dynamic_cast<PanoramaView*>(FirstView())) view->MakeContextCurrent();
    ReleaseScene();
    Document::OnCloseDocument();
}

void CMOrvalenDoc::StartView() {
    if (auto* view = dynamic_cast<PanoramaView*>(FirstView())) view->StartView();
}

void CMOrvalenDoc::ReleaseScene() {
    if (m_cubeList != 0) {
        glDeleteLists(m_cubeList, 1);
        m_cubeList = 0;
    }
    for (GLuint& texture : m_faceTexture) {
        if (texture != 0) {
            glDeleteTextures(1, &texture);
            texture = 0;
        }
    }
    if (m_overlayList != 0) {
        glDeleteLists(m_overlayList, 1);
        m_overlayList = 0;
    }
    if (m_overlayTexture != 0) {
        glDeleteTextures(1, &m_overlayTexture);
        m_overlayTexture = 0;
    }
}

bool CMOrvalenDoc::LoadPanorama(const std::string& path) {
    // A decode started ahead for this path (see PanoramaPrefetch) is used
    // as it is; otherwise the file is decoded now.
    std::optional<DecodedPanorama> prefetched = PanoramaPrefetch::Take(path);
    DecodedPanorama decoded = prefetched ? std::move(*prefetched) : DecodePanorama(path, PanoramaDecodeOptions());
    orv::process::TracePhase("decoded");
    if (decoded.status == DecodedPanorama::Status::NoLoader) return false;
    BuildScene(decoded, path);
    orv::process::TracePhase("built");
    return true;
}

void CMOrvalenDoc::LoadStripFile(const std::string& path) {
    DecodedPanorama decoded = DecodeStripFile(path, PanoramaDecodeOptions());
    BuildScene(decoded, path);
}

void CMOrvalenDoc::LoadContainerPanorama(const std::string& path) {
    DecodedPanorama decoded = DecodeContainerFile(path, PanoramaDecodeOptions());
    BuildScene(decoded, path);
}

void CMOrvalenDoc::LoadContainerFrom(ByteSource& source, const std::string& path) {
    DecodedPanorama decoded = DecodeContainer(source, PanoramaDecodeOptions());
    BuildScene(decoded, path);
}

void CMOrvalenDoc::BuildScene(DecodedPanorama& decoded, const std::string& path) {
    ReleaseScene();
    m_openingView = {};
    if (decoded.status == DecodedPanorama::Status::NotPanorama) {
        Messages().ShowWarning(orv::strings::Format(orv::strings::kNotAPanorama, path));
        return;
    }
    if (decoded.status != DecodedPanorama::Status::Decoded || (!decoded.strip && !decoded.photo)) {
        // The overlay flag keeps its value; with no overlay list it draws
        // nothing.
        ReportLoadFailure(path);
        return;
    }
    m_openingView = decoded.opening;
    if (decoded.photo) {
        BuildPhotoCube(std::move(decoded.photo));
        m_hasOverlay = false;  // a photo carries none
        return;
    }
    BuildCube(*decoded.strip);
    m_hasOverlay = decoded.overlay != nullptr;
    if (m_hasOverlay) BuildOverlay(*decoded.overlay, decoded.placement);
}

void CMOrvalenDoc::ReportLoadFailure(const std::string& path) {
    Messages().ShowWarning(orv::strings::Format(orv::strings::kPanoramaNotLoaded, path));
}

void CMOrvalenDoc::BuildPhotoCube(std::unique_ptr<PreparedPhoto> photo) {
    const std::unique_ptr<FaceStream> faces = MakePhotoFaceStream(std::move(photo), MipmapsPreferred());
    UploadFaceStream(*faces, m_faceTexture);
    m_cubeList = CompileCubeList(m_faceTexture);
}

orv::image::DecodeOptions CMOrvalenDoc::PanoramaDecodeOptions() const {
    orv::image::DecodeOptions options;
    options.minHeight = m_faceSideLimit;
    return options;
}

void CMOrvalenDoc::BuildCube(orv::image::Image& panorama) {
    orv::image::Rect rects[6];
    StripFaceRects(panorama.Height(), rects);
    UploadFaces(panorama, rects, m_faceTexture);
    m_cubeList = CompileCubeList(m_faceTexture);
}

void CMOrvalenDoc::BuildOverlay(orv::image::Image& overlay, const OverlayDescription& placement) {
    m_overlayImageWidth = overlay.Width();
    m_overlayImageHeight = overlay.Height();
    m_overlayPosX = placement.posX;
    m_overlayPosY = placement.posY;
    m_overlaySize = placement.size;
    m_overlayAnchor = placement.anchor;
    m_overlayOpacity = placement.opacity;
    UploadTexture(overlay,
                  {0, 0, static_cast<int32_t>(overlay.Width()), static_cast<int32_t>(overlay.Height())},
                  m_overlayTexture);
    m_overlayList = CompileOverlayList(m_overlayTexture, OverlayAlpha(m_overlayOpacity));
}

}  // namespace orv::document
