#include "CMOrvalenDoc.h"

#include "platform/process/StartupTrace.h"
#include "appbase/UserMessages.h"

#include "document/FaceTextures.h"
#include "document/PanoramaLoad.h"
#include "document/PanoramaKind.h"
#include "document/PanoramaPrefetch.h"
#include "document/PanoramaView.h"
#include "document/SceneGeometry.h"
#include "document/SceneLists.h"
#include "document/TextureUpload.h"
#include "platform/image/Image.h"
#include "resources/Strings.h"

namespace orv::document {

CMOrvalenDoc::CMOrvalenDoc(orv::settings::SettingsSource& settings) : m_settings(settings) {}

CMOrvalenDoc::~CMOrvalenDoc() = default;

bool CMOrvalenDoc::OnOpenDocument(const std::string& path) {
    if (!Document::OnOpenDocument(path)) return false;  // the shell has said why
    // The wait cursor shows until the panorama does: a load that goes on
    // beside the window ends it when its faces can first be drawn.
    ShowWaitCursor(true);
    LoadPanorama(path);  // an ending that selects no loader leaves the scene as it was
    if (!Loading()) ShowWaitCursor(false);
    StartView();
    return true;
}

void CMOrvalenDoc::ShowWaitCursor(bool shown) {
    if (shown == m_waitCursorShown) return;
    m_waitCursorShown = shown;
    if (shown) Cursor().BeginWaitCursor();
    else Cursor().EndWaitCursor();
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
    if (m_load) {
        m_load->Release();
        m_load.reset();  // its workers stop here
    }
    m_loading = false;
    ShowWaitCursor(false);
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
    std::optional<DecodedPanorama> prefetched = m_prefetch ? m_prefetch->Take(path) : std::nullopt;
    DecodedPanorama decoded = prefetched ? std::move(*prefetched)
                              : m_faceSideLimit ? DecodePanorama(path, PanoramaDecodeOptions())
                                                : OpenPanorama(path, CurrentStreamSettings());
    orv::process::TracePhase("decoded");
    if (decoded.outcome.status == ResultStatus::Unsupported) return false;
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

StreamSettings CMOrvalenDoc::StreamSettingsOf(orv::settings::SettingsSource& preferences) {
    StreamSettings settings;
    settings.mipmaps = MipmapsPreferred(preferences);
    return settings;
}

void CMOrvalenDoc::BuildScene(DecodedPanorama& decoded, const std::string& path) {
    ReleaseScene();
    m_openingView = {};
    SetTitleNote("");
    m_loadFailure = decoded.outcome.Ok() ? std::string() : decoded.outcome.reason;
    if (decoded.outcome.status == ResultStatus::NotPanorama) {
        Messages().ShowWarning(orv::strings::Format(orv::strings::kNotAPanorama, path));
        return;
    }
    if (!decoded.outcome.Ok() || (!decoded.strip && !decoded.photo && !decoded.streamed)) {
        if (m_loadFailure.empty()) m_loadFailure = "not a panorama this program reads";
        // The overlay flag keeps its value; with no overlay list it draws
        // nothing.
        ReportLoadFailure(path);
        return;
    }
    m_openingView = decoded.opening;
    if (decoded.reducedBy > 1) SetTitleNote(orv::strings::Format(orv::strings::kReducedNote, "1/" + std::to_string(decoded.reducedBy)));
    if (decoded.photo) {
        m_hasOverlay = false;  // a photo carries none
        StartLoad(StreamPhotoFaces(std::move(decoded.photo), MipmapsPreferred(m_settings)), path);
        return;
    }
    if (decoded.streamed) {
        m_hasOverlay = decoded.overlay != nullptr;
        if (m_hasOverlay) BuildOverlay(*decoded.overlay, decoded.placement);
        StartLoad(std::move(decoded.streamed), path);
        return;
    }
    BuildCube(*decoded.strip);
    m_hasOverlay = decoded.overlay != nullptr;
    if (m_hasOverlay) BuildOverlay(*decoded.overlay, decoded.placement);
}

void CMOrvalenDoc::ReportLoadFailure(const std::string& path) {
    Messages().ShowWarning(orv::strings::Format(orv::strings::kPanoramaNotLoaded, path));
}

void CMOrvalenDoc::StartLoad(std::unique_ptr<StreamedFaces> faces, const std::string& path) {
    const uint32_t side = faces->FaceSide();
    m_load = std::make_unique<PanoramaLoad>(std::move(faces), MaxTextureSide());
    m_loading = true;
    m_loadPath = path;
    const FaceTiling& tiling = m_load->Tiling();
    const std::string placed = "faces " + std::to_string(side) + " tiles " + std::to_string(tiling.across) + "x" +
                               std::to_string(tiling.across);
    orv::process::TracePhase(placed.c_str());
    // A load that is over within moments is done here, as a whole decode's
    // would be; only a longer one goes on beside the window.
    if (m_loadWithinOpenMs > 0 && ContinueLoad(m_loadWithinOpenMs) == LoadStep::Done) return;
    if (auto* view = dynamic_cast<PanoramaView*>(FirstView())) view->LoadStarted();
}

CMOrvalenDoc::LoadStep CMOrvalenDoc::ContinueLoad(int milliseconds) {
    if (!Loading()) return LoadStep::Done;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    switch (m_load->Continue(m_faceTexture, until)) {
        case PanoramaLoad::Progress::Loading:
            return LoadStep::Loading;
        case PanoramaLoad::Progress::FirstLook:
            m_cubeList = m_load->CompileCube(m_faceTexture);
            ShowWaitCursor(false);
            return LoadStep::Shown;
        case PanoramaLoad::Progress::Complete:
            // What showed early may have been a first look's textures.
            if (m_cubeList != 0) glDeleteLists(m_cubeList, 1);
            m_cubeList = m_load->CompileCube(m_faceTexture);
            m_loading = false;
            ShowWaitCursor(false);
            return LoadStep::Done;
        case PanoramaLoad::Progress::Failed:
            break;
    }
    // Whatever was shown goes: the state of any failed load.
    m_loadFailure = m_load->Failure();
    ReleaseScene();
    m_openingView = {};
    ReportLoadFailure(m_loadPath);
    return LoadStep::Done;
}

void CMOrvalenDoc::FinishLoad() {
    while (ContinueLoad(100) != LoadStep::Done) {
    }
}

orv::image::DecodeOptions CMOrvalenDoc::PanoramaDecodeOptions() const {
    orv::image::DecodeOptions options;
    options.minHeight = m_faceSideLimit;
    return options;
}

void CMOrvalenDoc::BuildCube(orv::image::Image& panorama) {
    const std::string placed = "faces " + std::to_string(panorama.Height()) + " tiles 1x1";
    orv::process::TracePhase(placed.c_str());
    orv::image::Rect rects[6];
    StripFaceRects(panorama.Height(), rects);
    UploadFaces(panorama, rects, m_faceTexture, m_settings);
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
                  m_overlayTexture, m_settings);
    m_overlayList = CompileOverlayList(m_overlayTexture, OverlayAlpha(m_overlayOpacity));
}

}  // namespace orv::document
