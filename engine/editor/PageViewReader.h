/*
 * Reuses the layout reader for page views: writing the options and creating the node are
 * overridden, while applying a table to a node is inherited.
 */
#pragma once

#include <string>

#include "editor/LayoutReader.h"

namespace studio {

class PageViewReader : public LayoutReader
{
public:
    KITE_EDITOR_READER_DECLARE(PageViewReader);

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

protected:
    PageViewReader() = default;
};

} // namespace studio
