// Owners of GL objects: a texture or a display list held by exactly one
// owner, deleted when that owner goes or is given another, never copied.
// They are destroyed on the thread whose context holds them, while it is
// current (the document releases its scene before the view's context goes;
// with no context current the GL ignores the call).
#pragma once

#include <GL/gl.h>

#include <utility>

namespace orv::scene {

template <typename Deleter>
class GlName {
public:
    GlName() = default;
    explicit GlName(GLuint id) : m_id(id) {}
    ~GlName() { Reset(); }
    GlName(GlName&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
    GlName& operator=(GlName&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_id, 0));
        return *this;
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;

    GLuint Id() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }
    // Deletes what is held and takes id instead.
    void Reset(GLuint id = 0) {
        if (m_id != 0) Deleter{}(m_id);
        m_id = id;
    }

private:
    GLuint m_id = 0;
};

struct DeleteTexture {
    void operator()(GLuint id) const { glDeleteTextures(1, &id); }
};
struct DeleteList {
    void operator()(GLuint id) const { glDeleteLists(id, 1); }
};
struct DeleteProgram {
    void operator()(GLuint id) const { glDeleteProgram(id); }
};

using GlTexture = GlName<DeleteTexture>;
using GlList = GlName<DeleteList>;
using GlProgram = GlName<DeleteProgram>;

// A new texture name, bound to target (a 2D texture unless told).
inline GlTexture NewBoundTexture(GLenum target = GL_TEXTURE_2D) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(target, id);
    return GlTexture(id);
}

}  // namespace orv::scene
