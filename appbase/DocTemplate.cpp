/*
 * Splits a document string on line breaks into its seven fields, in order.
 */
#include "DocTemplate.h"

namespace orv::appbase {

DocStrings ParseDocStrings(std::string_view text) {
    DocStrings strings;
    std::optional<std::string>* fields[] = {&strings.windowTitle, &strings.documentName, &strings.newName,
                                            &strings.filterName,  &strings.filterExtension, &strings.fileTypeId,
                                            &strings.fileTypeName};
    size_t start = 0;
    for (std::optional<std::string>* field : fields) {
        const size_t end = text.find('\n', start);
        *field = std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return strings;
}

}  // namespace orv::appbase
