// A view that shows a panorama and can swing it in after an open.
#pragma once

#include "appbase/Document.h"

namespace orv::document {

class PanoramaView : public orv::appbase::DocumentView {
public:
    // Sets the camera to the opening animation's start values and starts the
    // animation timer.
    virtual void StartView() = 0;
    // Makes the view's rendering context current (it normally is).
    virtual void MakeContextCurrent() {}
    // A load has started that goes on beside the window: the view keeps
    // calling the document's ContinueLoad until it is over.
    virtual void LoadStarted() {}
    // The next file is being made ready ahead: the view keeps calling the
    // document's ContinueAhead, between its frames, until it returns false.
    virtual void AheadStarted() {}
    // A video has started: the view keeps calling the document's
    // ContinueVideo while the document has one.
    virtual void VideoStarted() {}
};

}  // namespace orv::document
