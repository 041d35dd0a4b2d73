/*
 * Takes in the overlay, and deletes every GL object the scene owns while the context is current.
 */
#include "scene/Scene.h"

namespace orv::scene {

void Scene::SetOverlay(SceneOverlay overlay) {
    m_overlay = std::move(overlay);
    m_hasOverlay = true;
}

void Scene::ReleaseGl() {
    m_cube.Reset();
    m_faces.Release();
    m_overlay.list.Reset();
    m_overlay.texture.Reset();
    m_video.Release();
}

}  // namespace orv::scene
