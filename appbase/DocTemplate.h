// What the shell knows of the program's one kind of document: the texts of
// its document string and how a document is made. The frame and the view
// that show it belong to the toolkit (ShellTemplate).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "appbase/Document.h"

namespace orv::appbase {

// The document string's seven fields, in the order the string holds them,
// separated by line breaks. A field the text does not reach is missing; an
// empty one is there.
struct DocStrings {
    std::optional<std::string> windowTitle;
    std::optional<std::string> documentName;
    std::optional<std::string> newName;
    std::optional<std::string> filterName;
    std::optional<std::string> filterExtension;  // ".orvp;.orvp2"
    std::optional<std::string> fileTypeId;
    std::optional<std::string> fileTypeName;
};

DocStrings ParseDocStrings(std::string_view text);

struct DocTemplate {
    DocStrings strings;
    std::function<std::unique_ptr<Document>()> createDocument;
};

}  // namespace orv::appbase
