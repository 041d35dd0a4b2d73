// The document template as the Qt shell uses it: how the frame window and
// the view that show a document are made.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appbase/DocTemplate.h"

class QWindow;

namespace orv::framework {

// The shell builds on the toolkit-free application base.
using appbase::Document;
using appbase::DocumentView;
using appbase::DocTemplate;

class FrameWindow;

struct ShellTemplate : DocTemplate {
    std::function<std::unique_ptr<FrameWindow>()> createFrame;
    // The view for a frame and a document: a window that is also a
    // DocumentView, owned by the frame once put into it; null when it cannot
    // be created (it has said why).
    std::function<QWindow*(FrameWindow&, Document&)> createView;
    // Further choices of the Open dialog after the document string's
    // filter, each "Name (*.a *.b)".
    std::vector<std::string> moreOpenFilters;
};

}  // namespace orv::framework
