#include "document/CMOrvalenDoc.h"

#include <variant>

#include "appbase/UserMessages.h"
#include "document/AheadLoad.h"
#include "document/PanoramaView.h"
#include "panorama/formats/PanoramaKind.h"
#include "panorama/geometry/SceneGeometry.h"
#include "platform/image/Image.h"
#include "platform/process/StartupTrace.h"
#include "resources/Strings.h"
#include "scene/PanoramaLoad.h"
#include "scene/SceneLists.h"
#include "scene/TextureUpload.h"

namespace orv::document {

using orv::scene::PanoramaLoad;

namespace {

// One visitor of several lambdas, a lambda for each kind of faces.
template <typename... Kinds>
struct Overloaded : Kinds... {
    using Kinds::operator()...;
};
template <typename... Kinds>
Overloaded(Kinds...) -> Overloaded<Kinds...>;

}  // namespace

CMOrvalenDoc::CMOrvalenDoc(orv::settings::SettingsSource& settings, const orv::process::MachineLimits& limits)
    : m_settings(settings), m_limits(limits), m_scene(std::make_unique<orv::scene::Scene>()) {}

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
    m_ahead.reset();
    ReleaseScene();
    Document::OnCloseDocument();
}

void CMOrvalenDoc::StartView() {
    if (auto* view = dynamic_cast<PanoramaView*>(FirstView())) view->StartView();
}

void CMOrvalenDoc::ReleaseScene() {
    m_camera.reset();
    m_player.reset();  // its decoder's thread stops here
    m_load.reset();  // its workers stop here, and a first look's textures go
    m_loading = false;
    ShowWaitCursor(false);
    m_scene->ReleaseGl();
}

bool CMOrvalenDoc::LoadPanorama(const std::string& path) {
    orv::process::TracePhase("open");
    // What was made ready ahead for another file goes; a decode started
    // ahead for this path (see PanoramaPrefetch) is used as it is, and faces
    // already uploaded ahead are adopted; otherwise the file is decoded now.
    std::unique_ptr<AheadLoad> ahead = std::move(m_ahead);
    if (ahead && ahead->Path() == path && ahead->HasScene()) {
        AdoptAhead(*ahead, path);
        orv::process::TracePhase("built");
        return true;
    }
    std::optional<DecodedPanorama> prefetched;
    if (ahead && ahead->Path() == path) prefetched = ahead->TakeDecoded();
    // What the file is, as the decode started ahead found it, else asked
    // now: once either way.
    orv::panorama::PanoramaKind kind = orv::panorama::PanoramaKind::None;
    if (!prefetched) {
        const std::optional<orv::panorama::PanoramaKind> known = m_prefetch ? m_prefetch->KindOf(path) : std::nullopt;
        orv::panorama::KnownFile file = known ? orv::panorama::KnownFile() : orv::panorama::KnownFile::Open(path);
        kind = known ? *known : file.Kind();
        if (kind == orv::panorama::PanoramaKind::Video) {
            LoadVideo(path, std::move(file));
            orv::process::TracePhase("built");
            return true;
        }
        if (m_prefetch) prefetched = m_prefetch->Take(path);
    }
    DecodedPanorama decoded =
        prefetched ? std::move(*prefetched)
                   : orv::panorama::DecodePanoramaOfKind(path, kind,
                                                        orv::panorama::DecodeRequest::Streamed(CurrentStreamSettings()));
    orv::process::TracePhase("decoded");
    if (decoded.outcome.status == orv::ResultStatus::Unsupported) return false;
    BuildScene(decoded, path);
    orv::process::TracePhase("built");
    return true;
}

void CMOrvalenDoc::PrepareAhead(const std::string& path) {
    // (A video's decode ahead holds its first picture, which its open takes:
    // nothing goes up ahead for it.)
    if (!m_prefetch) return;
    if (auto* view = dynamic_cast<PanoramaView*>(FirstView())) view->MakeContextCurrent();
    m_ahead = std::make_unique<AheadLoad>(path, orv::scene::MaxTextureSide(m_limits.maxTextureSide),
                                          MipmapsPreferred(m_settings), m_limits.threads);
    if (auto* view = dynamic_cast<PanoramaView*>(FirstView())) view->AheadStarted();
}

bool CMOrvalenDoc::ContinueAhead(int milliseconds) {
    if (!m_ahead || !m_prefetch) return false;
    if (Loading()) return true;  // the panorama shown comes first
    return m_ahead->Continue(*m_prefetch, orv::clock::Deadline::In(*m_clock, milliseconds / 1000.0));
}

void CMOrvalenDoc::AdoptAhead(AheadLoad& ahead, const std::string& path) {
    std::unique_ptr<PanoramaLoad> load = ahead.TakeLoad();
    std::optional<DecodedPanorama> decoded = ahead.TakeDecoded();  // held with every scene made ahead
    if (!decoded || !BeginScene(*decoded, path, ahead.TakeScene())) return;
    if (!load) return;  // the faces are in, and the cube compiled
    m_load = std::move(load);
    m_loading = true;
    m_loadPath = path;
    if (ahead.Shown()) {
        m_scene->SetCube(m_load->CompileCube());
        ShowWaitCursor(false);
    }
    if (auto* view = dynamic_cast<PanoramaView*>(FirstView())) view->LoadStarted();
}

void CMOrvalenDoc::LoadVideo(const std::string& path, orv::panorama::KnownFile file) {
    ReleaseScene();
    m_openingView = {};
    SetTitleNote("");
    m_loadFailure.clear();
    m_loadPath = path;
    m_scene->SetHasOverlay(false);  // a video carries none
    // Opened ahead, with its first picture decoded, when it was the
    // command line's file or the folder's neighbour.
    std::optional<orv::panorama::PrefetchedVideo> ahead;
    if (m_prefetch) ahead = m_prefetch->TakeVideo(path);
    if (!ahead) {
        ahead.emplace();
        const orv::panorama::LensNudges nudges = LensNudgesPreferred(m_settings);
        ahead->outcome = file.Path() == path
                             ? orv::panorama::OpenVideo(std::move(file), m_limits.threads, &ahead->video, true, &nudges)
                             : orv::panorama::OpenVideo(path, m_limits.threads, &ahead->video, true, &nudges);
    }
    Result opened = ahead->outcome;
    orv::process::TracePhase("decoded");
    if (opened) {
        m_camera = ahead->video.camera;
        m_scene->Video().SetPlacement(ahead->video.placement);
        m_player = std::make_unique<orv::playback::VideoPlayer>(std::move(ahead->video), *m_clock);
        m_player->SetLooping(LoopingVideos());
        if (m_player->Info().hasAudio) OpenSound();
        // The first picture shows with the open, as a panorama's faces do.
        orv::video::VideoFrame first;
        if (m_player->Start(std::chrono::seconds(10), std::move(ahead->first), &first)) {
            m_scene->Video().Show(std::move(first));
            if (auto* view = dynamic_cast<PanoramaView*>(FirstView())) view->VideoStarted();
            return;
        }
        opened = m_player->Failure();
        ReleaseScene();
    }
    m_loadFailure = opened.reason;
    if (opened.status == orv::ResultStatus::NotPanorama)
        Messages().ShowWarning(Texts().Format(orv::strings::kNotAPanorama, path));
    else
        ReportLoadFailure(path);
}

void CMOrvalenDoc::OpenSound() {
    // Without a sound server (or with a sound that cannot be decoded) the
    // video plays silent, by the system's clock: a desktop without sound is
    // no reason not to show the pictures.
    if (Result opened = m_player->OpenSound(); !opened) {
        orv::process::TracePhase(("sound-missing " + opened.reason).c_str());
        return;
    }
    orv::process::TracePhase("sound-opened");
}

bool CMOrvalenDoc::ContinueVideo() {
    if (!m_player) return false;
    using Step = orv::playback::VideoPlayer::Step;
    orv::video::VideoFrame picture;
    switch (m_player->Advance(&picture)) {
        case Step::Same: return false;
        case Step::Picture:
            m_scene->Video().Show(std::move(picture));
            return true;
        case Step::Ended: return true;
        case Step::Failed: break;
    }
    // A file that broke off or vanished while it played: its last picture
    // stays, and the user is told once.
    m_loadFailure = m_player->Failure().reason;
    ReportLoadFailure(m_loadPath);
    return true;
}

void CMOrvalenDoc::SetLoopingVideos(bool loop) {
    SetVideoLoopPreferred(m_settings, loop);
    if (m_player) m_player->SetLooping(loop);
}

void CMOrvalenDoc::LoadStripFile(const std::string& path) {
    DecodedPanorama decoded = orv::panorama::DecodeStripFile(path);
    BuildScene(decoded, path);
}

void CMOrvalenDoc::LoadContainerPanorama(const std::string& path) {
    DecodedPanorama decoded = orv::panorama::DecodeContainerFile(path);
    BuildScene(decoded, path);
}

void CMOrvalenDoc::LoadContainerFrom(orv::panorama::ByteSource& source, const std::string& path) {
    DecodedPanorama decoded = orv::panorama::DecodeContainer(source);
    BuildScene(decoded, path);
}

bool CMOrvalenDoc::BeginScene(DecodedPanorama& decoded, const std::string& path,
                              std::unique_ptr<orv::scene::Scene> made) {
    ReleaseScene();
    const bool facesMade = made != nullptr;
    if (facesMade) m_scene = std::move(made);
    m_openingView = {};
    SetTitleNote("");
    m_loadFailure = decoded.outcome.Ok() ? std::string() : decoded.outcome.reason;
    if (decoded.outcome.status == orv::ResultStatus::NotPanorama) {
        Messages().ShowWarning(Texts().Format(orv::strings::kNotAPanorama, path));
        return false;
    }
    if (!decoded.outcome.Ok() || (!facesMade && std::holds_alternative<std::monostate>(decoded.faces))) {
        if (m_loadFailure.empty()) m_loadFailure = "not a panorama this program reads";
        // The overlay flag keeps its value; with no overlay list it draws
        // nothing.
        ReportLoadFailure(path);
        return false;
    }
    m_openingView = decoded.opening;
    m_camera = decoded.camera;
    if (decoded.reducedBy > 1) SetTitleNote(Texts().Format(orv::strings::kReducedNote, "1/" + std::to_string(decoded.reducedBy)));
    // A photo carries no overlay; a strip its own, or none.
    if (decoded.overlay) BuildOverlay(*decoded.overlay, decoded.placement);
    else m_scene->SetHasOverlay(false);
    return true;
}

void CMOrvalenDoc::BuildScene(DecodedPanorama& decoded, const std::string& path) {
    if (!BeginScene(decoded, path, nullptr)) return;
    // The faces: a strip decoded whole goes up at once; a photo's faces and
    // a streamed strip's fill the textures band by band, beside the window.
    std::visit(Overloaded{
                   [](std::monostate) {},
                   [&](orv::panorama::WholeStrip& strip) { BuildCube(*strip); },
                   [&](orv::panorama::PhotoToMake& photo) {
                       StartLoad(orv::panorama::StreamPhotoFaces(std::move(photo), MipmapsPreferred(m_settings),
                                                                 m_limits.threads),
                                 path);
                   },
                   [&](orv::panorama::FacesStreaming& faces) { StartLoad(std::move(faces), path); },
               },
               decoded.faces);
}

void CMOrvalenDoc::ReportLoadFailure(const std::string& path) {
    Messages().ShowWarning(Texts().Format(orv::strings::kPanoramaNotLoaded, path));
}

void CMOrvalenDoc::StartLoad(std::unique_ptr<orv::panorama::StreamedFaces> faces, const std::string& path) {
    const uint32_t side = faces->FaceSide();
    m_load = std::make_unique<PanoramaLoad>(std::move(faces), orv::scene::MaxTextureSide(m_limits.maxTextureSide),
                                            m_scene->Faces());
    m_loading = true;
    m_loadPath = path;
    const orv::panorama::FaceTiling& tiling = m_load->Tiling();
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
    switch (m_load->Continue(orv::clock::Deadline::In(*m_clock, milliseconds / 1000.0))) {
        case PanoramaLoad::Progress::Loading:
            return LoadStep::Loading;
        case PanoramaLoad::Progress::Shown:
            m_scene->SetCube(m_load->CompileCube());
            ShowWaitCursor(false);
            return LoadStep::Shown;
        case PanoramaLoad::Progress::Complete:
            // What showed early may have been a first look's textures.
            m_scene->SetCube(m_load->CompileCube());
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

void CMOrvalenDoc::BuildCube(orv::image::Image& panorama) {
    const std::string placed = "faces " + std::to_string(panorama.Height()) + " tiles 1x1";
    orv::process::TracePhase(placed.c_str());
    orv::image::Rect rects[6];
    orv::panorama::StripFaceRects(panorama.Height(), rects);
    const bool mipmaps = MipmapsPreferred(m_settings);
    if (orv::scene::FaceTextures::CubeMapFits(panorama.Height())) {
        unsigned present = 0;
        orv::scene::GlTexture cube = orv::scene::UploadFaces(panorama, rects, mipmaps, &present);
        m_scene->Faces().Adopt(panorama.Height(), present, std::move(cube));
    } else {
        for (int f = 0; f < 6; ++f) {
            orv::scene::GlTexture face = orv::scene::UploadTexture(panorama, rects[f], mipmaps, m_limits.threads);
            if (face) m_scene->Faces().AdoptFace(f, panorama.Height(), std::move(face));
        }
    }
    m_scene->SetCube(m_scene->Faces().CompileCube());
}

void CMOrvalenDoc::BuildOverlay(orv::image::Image& overlay, const orv::panorama::OverlayDescription& placement) {
    orv::scene::SceneOverlay built;
    built.imageWidth = overlay.Width();
    built.imageHeight = overlay.Height();
    built.placement = placement;
    built.texture = orv::scene::UploadTexture(
        overlay, {0, 0, static_cast<int32_t>(overlay.Width()), static_cast<int32_t>(overlay.Height())},
        MipmapsPreferred(m_settings), m_limits.threads);
    built.list = orv::scene::CompileOverlayList(built.texture.Id(), orv::panorama::OverlayAlpha(placement.opacity));
    m_scene->SetOverlay(std::move(built));
}

}  // namespace orv::document
